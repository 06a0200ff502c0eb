// What a companion killed at the worst moment leaves in a folder, and the next writer there
// dealing with it inside its turn: a rename killed between its link and its unlink (where
// renameat2 cannot refuse a replacement) leaves one song under two names, which the next
// rename or write finishes; a write killed while it fills a fresh temporary file leaves that
// file, which the next write removes. The companion is stopped at the very system call by a
// seccomp supervisor and killed there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
const std::string kSong = SampleVqf("Night Train", std::size_t{1} << 20);

struct NextCommand {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::vector<std::string> namesAfter;
};

void PrintTo(const NextCommand& next, std::ostream* out) { *out << next.name; }

class InterruptedRenameTest : public ::testing::TestWithParam<NextCommand> {};

TEST_P(InterruptedRenameTest, TheNextWriterOfTheFolderFinishesIt) {
  if (!CanFailDirectorySyncs()) GTEST_SKIP() << "this kernel cannot stop a child at a system call";
  TempDir dir;
  dir.Write("a.vqf", kSong);
  dir.Write("b.vqf", SampleVqf("Other"));
  ProcessOptions options;
  options.cwd = dir.Path();
  options.lacksRenameNoReplace = true;
  options.onSystemCall.number = SYS_unlinkat;
  options.onSystemCall.then = [] {};
  options.onSystemCall.killThere = true;

  const ProcessResult killed = RunProcess(kCli, {"rename", "--to=%{title}", "a.vqf"}, options);

  ASSERT_EQ(killed.exitCode, 128 + 9) << killed.err;
  ASSERT_EQ(Names(dir.Path()),
            (std::vector<std::string>{"Night Train.vqf", "a.vqf", "b.vqf", "~temporary-1.rename"}));

  ProcessOptions next;
  next.cwd = dir.Path();
  next.lacksRenameNoReplace = true;
  const ProcessResult finished = RunProcess(kCli, GetParam().args, next);

  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(finished.out, GetParam().out);
  EXPECT_EQ(Names(dir.Path()), GetParam().namesAfter);
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("Night Train.vqf").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(Next, InterruptedRenameTest,
                         ::testing::Values(NextCommand{"RenameOfAnotherFile",
                                                       {"rename", "--to=%{title}", "b.vqf"},
                                                       "renamed b.vqf -> Other.vqf\n",
                                                       {"Night Train.vqf", "Other.vqf"}},
                                           NextCommand{"WriteOfTheFile",
                                                       {"write", "--author=Someone", "Night Train.vqf"},
                                                       "",
                                                       {"Night Train.vqf", "b.vqf"}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ~temporary.vqf taken by a link, the write goes through ~temporary-1.vqf, and is killed at its
// first copy into it. The next write, in its turn, finds no live writer holding it.
TEST(InterruptedWriteTest, TheNextWriteRemovesTheFreshTemporaryFileAKilledOneLeft) {
  if (!CanFailDirectorySyncs()) GTEST_SKIP() << "this kernel cannot stop a child at a system call";
  TempDir dir;
  dir.Write("a.vqf", kSong);
  dir.Write("b.vqf", kSong);
  ASSERT_EQ(::symlink("elsewhere.vqf", dir.File("~temporary.vqf").c_str()), 0);
  ProcessOptions options;
  options.cwd = dir.Path();
  options.onSystemCall.number = SYS_copy_file_range;
  options.onSystemCall.then = [] {};
  options.onSystemCall.killThere = true;

  const ProcessResult killed = RunProcess(kCli, {"write", "--title=New", "a.vqf"}, options);

  ASSERT_EQ(killed.exitCode, 128 + 9) << killed.err;
  ASSERT_EQ(Names(dir.Path()),
            (std::vector<std::string>{"a.vqf", "b.vqf", "~temporary-1.vqf", "~temporary.vqf"}));

  ProcessOptions inFolder;
  inFolder.cwd = dir.Path();
  const ProcessResult next = RunProcess(kCli, {"write", "--title=New", "b.vqf"}, inFolder);

  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", "~temporary.vqf"}));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), kSong);
}

}  // namespace
}  // namespace belvane::testing
