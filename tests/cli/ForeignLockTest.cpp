// A folder's lock held by a process of another user, as anyone who may open the folder can
// take it: one whose user may not write there holds no writer back, however many writers
// meet meanwhile; one whose user may write there (by owning the folder, through its group or
// through its ACL) is waited for, and the notice names its process and its user.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/HeldTurn.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

// No user of this number need exist: the kernel's checks want the number alone.
constexpr unsigned kHolder = 2001;
constexpr const char* kSetfacl = "/usr/bin/setfacl";
// Only a writer that waited wrongly would ever come near it.
constexpr const char* kBoundedWait = "--wait=60";

const std::string kOld = FileWith({});
const std::string kNew = FileWith(With([](Tags& tags) { tags.title = "New"; }));

ProcessResult Cli(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options;
  options.cwd = dir.Path();
  return RunProcess(BELVANE_CLI_PATH, args, options);
}

// How the notice names the holder's user: by name where this machine has one.
std::string UserShown(unsigned user) {
  const passwd* entry = ::getpwuid(user);
  return entry ? entry->pw_name : std::to_string(user);
}

// A folder under /tmp that the holder may open, shared as a test says.
class ForeignLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = ForeignHolder::WhyNot()) GTEST_SKIP() << *why;
  }

  void Share(unsigned mode, unsigned owner = 0, unsigned group = 0) {
    ASSERT_EQ(::chown(dir_.Path().c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(dir_.Path().c_str(), mode), 0);
  }

  TempDir dir_{"/tmp"};
};

TEST_F(ForeignLockTest, AReaderHoldingItsLockHoldsNoWriterBack) {
  Share(0755);
  dir_.Write("a.vqf", kOld);
  ForeignHolder holder(dir_.Path(), kHolder);

  const ProcessResult result = Cli(dir_, {"write", kBoundedWait, "--title=New", "a.vqf"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(ReadWholeFile(dir_.File("a.vqf")) == kNew);
  EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"a.vqf"});
}

// Without the turn, each writer writes through a fresh name of its own: none ever takes
// another's temporary file, and none is left behind.
TEST_F(ForeignLockTest, WritersThatMeetWhileAReaderHoldsItsLockEachWriteTheirOwnFile) {
  Share(0755);
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back(dir_.Write("song" + std::to_string(i) + ".vqf", kOld));
  ForeignHolder holder(dir_.Path(), kHolder);

  std::vector<pid_t> writers;
  for (const std::string& name : names) {
    ProcessOptions options;
    options.cwd = dir_.Path();
    writers.push_back(StartProcess(BELVANE_CLI_PATH, {"write", kBoundedWait, "--title=New", name}, options));
  }
  for (std::size_t i = 0; i < writers.size(); ++i) EXPECT_EQ(WaitForProcess(writers[i]), 0) << names[i];

  for (const std::string& name : names) EXPECT_TRUE(ReadWholeFile(name) == kNew) << name;
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) expected.push_back("song" + std::to_string(i) + ".vqf");
  EXPECT_EQ(Names(dir_.Path()), expected);
}

// How the holder's user comes to be one who may write in the folder.
struct WriterCase {
  const char* name;
  unsigned mode;
  unsigned group;
  unsigned owner;
  // setfacl -m entries, or none.
  const char* acl;
};

void PrintTo(const WriterCase& writerCase, std::ostream* out) { *out << writerCase.name; }

class WritingHolderTest : public ForeignLockTest, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WritingHolderTest, IsWaitedForAndNamedWithItsUser) {
  const WriterCase& writerCase = GetParam();
  Share(writerCase.mode, writerCase.owner, writerCase.group);
  if (writerCase.acl) {
    if (::access(kSetfacl, X_OK) != 0) GTEST_SKIP() << "setfacl is not installed (package acl)";
    ASSERT_EQ(RunProcess(kSetfacl, {"-m", writerCase.acl, dir_.Path()}).exitCode, 0);
  }
  dir_.Write("a.vqf", kOld);
  ForeignHolder holder(dir_.Path(), kHolder);

  const ProcessResult result = Cli(dir_, {"write", "--wait=1.5", "--title=New", "a.vqf"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "belvane-cli: " + dir_.Path() +
                            ": waiting for another writer of this folder (process " +
                            std::to_string(holder.Pid()) + " of user " + UserShown(kHolder) +
                            ")\nbelvane-cli: a.vqf: Timed out waiting for another writer\n");
  EXPECT_EQ(ReadWholeFile(dir_.File("a.vqf")), kOld);
  EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WritingHolderTest,
                         ::testing::Values(WriterCase{"ByOwningTheFolder", 0755, 0, kHolder, nullptr},
                                           WriterCase{"ThroughItsGroup", 0775, kHolder, 0, nullptr},
                                           WriterCase{"ThroughTheAcl", 0755, 0, 0, "u:2001:rwx"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
