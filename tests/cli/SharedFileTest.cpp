// `belvane-cli write` run by a user who may write a file without owning it, through an access
// list or the file's group, in a folder shared with the file's owner: the file must stay its
// owner's, whatever that costs the write, and the dry run says beforehand what the write
// then says. Only root may set such files up and run the companion as another user;
// elsewhere the test skips.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
constexpr const char* kSetfacl = "/usr/bin/setfacl";
constexpr const char* kGetfacl = "/usr/bin/getfacl";

// The file's owner, and the writer, whose group the shared folder has.
constexpr unsigned kOwner = 1000;
constexpr unsigned kWriter = 1001;

const std::string kOld = SampleVqf("Title");
const std::string kNew = SampleVqf("New");

struct SharedCase {
  const char* name;
  unsigned owner;
  unsigned group;
  unsigned mode;
  // Entries for setfacl -m, or none.
  std::optional<std::string> acl;
  // Why the write refuses the file; empty when it writes it.
  std::string refusal;
};

void PrintTo(const SharedCase& sharedCase, std::ostream* out) { *out << sharedCase.name; }

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

std::string AclOf(const std::string& path) {
  return RunProcess(kGetfacl, {"--omit-header", "--absolute-names", "--numeric", path}).out;
}

class SharedFileTest : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedFileTest, TheFileStaysItsOwners) {
  const SharedCase& sharedCase = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run the companion as another user";
  if (sharedCase.acl && (::access(kSetfacl, X_OK) != 0 || ::access(kGetfacl, X_OK) != 0))
    GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  TempDir scratch("/tmp");
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  // The writer may make files in the folder through its group, as in a family's music folder.
  const std::string folder = scratch.File("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), kOwner, kWriter), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  const std::string path = folder + "/a.vqf";
  WriteWholeFile(path, kOld);
  ASSERT_EQ(::chown(path.c_str(), sharedCase.owner, sharedCase.group), 0);
  ASSERT_EQ(::chmod(path.c_str(), sharedCase.mode), 0);
  if (sharedCase.acl && RunProcess(kSetfacl, {"-m", *sharedCase.acl, path}).exitCode != 0)
    GTEST_SKIP() << "this file system keeps no ACL";
  const struct stat before = StatOf(path);
  const std::string acl = AclOf(path);
  ProcessOptions options;
  options.cwd = folder;
  options.user = static_cast<int>(kWriter);

  const ProcessResult dryRun = RunProcess(kCli, {"write", "--dry-run", "--title=New", "a.vqf"}, options);
  const ProcessResult result = RunProcess(kCli, {"write", "--title=New", "a.vqf"}, options);

  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"a.vqf"});
  EXPECT_EQ(dryRun.err, result.err);
  EXPECT_EQ(dryRun.exitCode, result.exitCode);
  if (sharedCase.refusal.empty()) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(path), kNew);
  } else {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "belvane-cli: a.vqf: " + sharedCase.refusal + "\n");
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFileTest,
    ::testing::Values(
        SharedCase{"ThroughAnAccessList", kOwner, kOwner, 0640, "u:" + std::to_string(kWriter) + ":rw",
                   "Cannot keep the file's owner"},
        SharedCase{"ThroughTheGroup", kOwner, kWriter, 0664, std::nullopt, "Cannot keep the file's owner"},
        // The writer's own file, of a group the writer is no member of.
        SharedCase{"OfAnotherGroup", kWriter, kOwner, 0644, std::nullopt, "Cannot keep the file's group"},
        // The writer's new file has the writer's owner and group already.
        SharedCase{"TheWritersOwnFile", kWriter, kWriter, 0644, std::nullopt, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
