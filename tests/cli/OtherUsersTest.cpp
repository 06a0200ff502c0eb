// What another user of a shared folder can do to a write: plant a ~temporary.vqf and keep it
// open, or open the temporary file while it is filled. The companion runs as root or as the
// file's owner, the other user is a process of its own under a plain numeric uid, and the
// folder is a group's (setgid) or sticky one, or has a default ACL. Only root may set this
// up; elsewhere the test skips.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/TemporaryName.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
constexpr const char* kSetfacl = "/usr/bin/setfacl";
constexpr const char* kGetfacl = "/usr/bin/getfacl";

// The folder's group, the other user (a member of it), and the file's owner.
constexpr unsigned kGroup = 2000;
constexpr unsigned kOther = 2001;
constexpr unsigned kOwner = 2002;

const std::string kOld = SampleVqf("Title");
const std::string kNew = SampleVqf("New");
const std::string kPlanted = "the other user's";
const std::string kIntrusion = "written later through the descriptor kept";

// Becomes `uid` with `gid` as its only group, in a child that was just forked.
void BecomeUser(unsigned uid, unsigned gid) {
  if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
}

// Opens `path` as `uid`:`gid`; 0, or the errno the open failed with.
int OpenAs(unsigned uid, unsigned gid, const std::string& path, int flags) {
  const pid_t child = ::fork();
  if (child == 0) {
    BecomeUser(uid, gid);
    const int descriptor = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK);
    ::_exit(descriptor >= 0 ? 0 : errno);
  }
  return WaitForProcess(child);
}

// Another user's process that creates `path` (0666, whatever the umask), writes kPlanted into
// it, and keeps it open for writing until WriteThrough, when it writes kIntrusion at its
// start through that descriptor and ends.
class DescriptorKeeper {
 public:
  DescriptorKeeper(const std::string& path, unsigned uid, unsigned gid) {
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      BecomeUser(uid, gid);
      ::umask(0);
      const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
      const bool planted = descriptor >= 0 && ::pwrite(descriptor, kPlanted.data(), kPlanted.size(), 0) ==
                                                  static_cast<ssize_t>(kPlanted.size());
      const char answer = planted ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1 || !planted) ::_exit(1);
      char command = 0;
      if (::read(go[0], &command, 1) != 1) ::_exit(1);
      const bool wrote = ::pwrite(descriptor, kIntrusion.data(), kIntrusion.size(), 0) ==
                         static_cast<ssize_t>(kIntrusion.size());
      ::_exit(wrote ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char answer = 0;
    planted_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~DescriptorKeeper() {
    if (go_ >= 0) WriteThrough();
  }
  DescriptorKeeper(const DescriptorKeeper&) = delete;
  DescriptorKeeper& operator=(const DescriptorKeeper&) = delete;

  bool Planted() const { return planted_; }
  // Whether the write through the kept descriptor went through (into whatever file it is).
  bool WriteThrough() {
    const char command = 'w';
    const bool sent = ::write(go_, &command, 1) == 1;
    ::close(go_);
    go_ = -1;
    return WaitForProcess(pid_) == 0 && sent;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool planted_ = false;
};

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// A folder of `mode` owned by root and the group, with the owner's 0600 b.vqf of `fileGroup`
// in it.
std::string SharedFolder(const TempDir& scratch, unsigned mode, unsigned fileGroup = kGroup) {
  const std::string folder = scratch.File("shared");
  EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
  EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
  const std::string path = folder + "/b.vqf";
  WriteWholeFile(path, kOld);
  EXPECT_EQ(::chown(path.c_str(), kOwner, fileGroup), 0);
  EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
  return folder;
}

struct PlantedCase {
  const char* name;
  unsigned folderMode;
  // The companion's user, whose group is its own; -1 for root.
  int writer;
  unsigned fileGroup;
  std::vector<std::string> namesAfter;
};

void PrintTo(const PlantedCase& planted, std::ostream* out) { *out << planted.name; }

class PlantedTemporaryTest : public ::testing::TestWithParam<PlantedCase> {};

// The other user's file is never written into: root removes it, and the file's owner, who
// may not remove it from a sticky folder, writes through a fresh name beside it.
TEST_P(PlantedTemporaryTest, NeverFillsTheOtherUsersFile) {
  const PlantedCase& planted = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run processes as other users";
  TempDir scratch("/tmp");
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  const std::string folder = SharedFolder(scratch, planted.folderMode, planted.fileGroup);
  const std::string path = folder + "/b.vqf";
  DescriptorKeeper keeper(folder + "/" + kTemporaryName, kOther, kGroup);
  ASSERT_TRUE(keeper.Planted());
  ProcessOptions options;
  options.cwd = folder;
  options.user = planted.writer;

  const ProcessResult result = RunProcess(RunnableByAnyone(kCli), {"write", "--title=New", "b.vqf"}, options);
  const struct stat written = StatOf(path);
  const bool intruded = keeper.WriteThrough();

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(intruded);
  EXPECT_TRUE(ReadWholeFile(path) == kNew) << "the new version was not kept whole";
  EXPECT_EQ(written.st_uid, kOwner);
  EXPECT_EQ(written.st_mode & 07777, 0600u);
  EXPECT_EQ(Names(folder), planted.namesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedTemporaryTest,
    ::testing::Values(PlantedCase{"GroupFolderWrittenByRoot", 02775, -1, kGroup, {"b.vqf"}},
                      PlantedCase{"StickyFolderWrittenByTheOwner",
                                  01777,
                                  static_cast<int>(kOwner),
                                  kOwner,
                                  {"b.vqf", kTemporaryName}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// While root fills the temporary file with the owner's 0600 song, the other user may not
// open it, whether the folder is the group's and the umask lets the group write, or the
// folder's default ACL grants that user everything.
struct WhileFilledCase {
  const char* name;
  unsigned folderMode;
  mode_t umask;
  const char* defaultAcl;
};

void PrintTo(const WhileFilledCase& filled, std::ostream* out) { *out << filled.name; }

class WhileFilledTest : public ::testing::TestWithParam<WhileFilledCase> {};

TEST_P(WhileFilledTest, NobodyElseMayOpenTheTemporaryFile) {
  const WhileFilledCase& filled = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run processes as other users";
  if (!CanFailDirectorySyncs()) GTEST_SKIP() << "no seccomp supervisor for this machine's system calls";
  if (filled.defaultAcl && (::access(kSetfacl, X_OK) != 0 || ::access(kGetfacl, X_OK) != 0))
    GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  TempDir scratch("/tmp");
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  const std::string folder = SharedFolder(scratch, filled.folderMode);
  if (filled.defaultAcl && RunProcess(kSetfacl, {"-d", "-m", filled.defaultAcl, folder}).exitCode != 0)
    GTEST_SKIP() << "this file system keeps no ACL";
  const std::string path = folder + "/b.vqf";
  const std::string temporary = folder + "/" + kTemporaryName;
  ProcessOptions options;
  options.cwd = folder;
  options.onSystemCall.number = SYS_copy_file_range;
  int readOpen = -1;
  int writeOpen = -1;
  std::string aclWhileFilled;
  struct stat whileFilled {};
  options.onSystemCall.then = [&] {
    whileFilled = StatOf(temporary);
    aclWhileFilled = RunProcess(kGetfacl, {"--omit-header", "--numeric", "--skip-base", temporary}).out;
    readOpen = OpenAs(kOther, kGroup, temporary, O_RDONLY);
    writeOpen = OpenAs(kOther, kGroup, temporary, O_WRONLY);
  };
  const mode_t previous = ::umask(filled.umask);

  const ProcessResult result = RunProcess(kCli, {"write", "--title=New", "b.vqf"}, options);
  ::umask(previous);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(whileFilled.st_mode & 07777, 0600u);
  EXPECT_EQ(whileFilled.st_uid, 0u);
  EXPECT_EQ(aclWhileFilled, "");
  EXPECT_EQ(readOpen, EACCES);
  EXPECT_EQ(writeOpen, EACCES);
  EXPECT_TRUE(ReadWholeFile(path) == kNew) << "the new version was not written whole";
  EXPECT_EQ(StatOf(path).st_uid, kOwner);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"b.vqf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WhileFilledTest,
                         ::testing::Values(WhileFilledCase{"GroupFolderUmask002", 02775, 002, nullptr},
                                           WhileFilledCase{"DefaultAclForTheOtherUser", 0777, 077,
                                                           "u:2001:rwx,g:2000:rwx,o::rwx"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
