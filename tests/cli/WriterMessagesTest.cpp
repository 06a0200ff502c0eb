// The writers say what stops them in the words show and the system use: a folder named to
// be written is "Not a regular file", and a read-only file system "Read-only file system",
// in the real run and the dry run alike, nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/HungMount.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

struct MessageCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string err;
  // Run with the folder mounted read-only over itself, in a mount namespace of its own.
  bool readOnly = false;
};

void PrintTo(const MessageCase& message, std::ostream* out) { *out << message.name; }

class WriterMessagesTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WriterMessagesTest, SayWhatStopsThem) {
  const MessageCase& c = GetParam();
  if (c.readOnly && WhyNoPrivateMounts())
    GTEST_SKIP() << "only root may mount the folder read-only in a namespace of its own (unshare)";
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = c.input;
  const std::string here = "'" + dir.Path() + "'";
  const std::string readOnly =
      "mount --bind " + here + " " + here + " && mount -o remount,bind,ro " + here + " && cd " + here;

  const ProcessResult result = c.readOnly ? RunAfterMounting(readOnly, BELVANE_CLI_PATH, c.args, options)
                                          : RunProcess(BELVANE_CLI_PATH, c.args, options);

  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "sub"}));
}

const std::string kTitled = R"([{"file": "a.vqf", "title": "New"}])";
const std::string kReadOnly = "belvane-cli: a.vqf: Read-only file system\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterMessagesTest,
    ::testing::Values(
        MessageCase{"AFolder", {"write", "--title=New", "sub"}, "", "belvane-cli: sub: Not a regular file\n"},
        MessageCase{"AFolderInADryRun",
                    {"write", "--dry-run", "--title=New", "sub"},
                    "",
                    "belvane-cli: sub: Not a regular file\n"},
        MessageCase{"AReadOnlyFileSystem", {"write", "--title=New", "a.vqf"}, "", kReadOnly, true},
        MessageCase{"AReadOnlyFileSystemInADryRun",
                    {"write", "--dry-run", "--title=New", "a.vqf"},
                    "",
                    kReadOnly,
                    true},
        MessageCase{"AReadOnlyFileSystemToApply", {"apply"}, kTitled, kReadOnly, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
