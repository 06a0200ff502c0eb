// The replacement of one file on its own: the order of its steps around the rename, what it
// keeps of the old file (mode, ACL, attributes), what it refuses, and that a failure leaves
// the folder as it was.
#include "io/SafeReplacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "io/IoError.h"
#include "tests/support/CaseFoldingFileSystem.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/HeldTurn.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/Batch.h"

namespace belvane::testing {
namespace {

// Runs a replacement on real files in a temporary folder and judges it by the text of the error,
// the bytes left in the target and the names left in the folder. The Replace helper turns an
// exception into its message, so success and refusal are compared in the same way. Wrappers around
// the real file system log the calls, make chosen ones fail, refuse locks or fold the case of
// names. The parameterised suites at the end vary mode, owner and spelling. Tests that need root,
// ACL tools, user attributes or a view of waiting locks skip themselves where these are missing.
const std::string kOld = "the old version";
const std::string kNew = "the new version, longer than the old one";

// Leaves the source unread, so the result is the 40 bytes of kNew whatever the old file held.
// Since kOld has 15 bytes, a mix of the two versions would show in the comparison.
void WriteNew(File&, File& temp) { temp.WriteExact(kNew.data(), kNew.size()); }

// The error's message, or "" when the replacement went through.
std::string Replace(FileSystem& fileSystem, const std::string& target,
                    const SafeReplacement::Writer& write = WriteNew, ReplacementOptions options = {}) {
  // An exception that does not derive from std::exception passes through and fails the test.
  // Callers therefore compare with "" for success, or with the full text for a particular refusal.
  try {
    SafeReplacement(fileSystem, target, nullptr, std::move(options)).Replace(write);
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

// The mask keeps the set-id and sticky bits along with the nine permission bits and drops the file
// type. A failed stat is reported as a test failure and yields 0, since a function that returns a
// value cannot use ASSERT.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string AttributeOf(const std::string& path, const std::string& name) {
  std::string value(256, '\0');
  const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (got < 0) return "<none>";
  value.resize(static_cast<std::size_t>(got));
  return value;
}

// Skips the test where the folder's file system keeps no user attributes.
bool SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
  // Flags of 0 create the attribute or replace an existing one. The result only says whether it
  // worked; the caller decides to skip on false.
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

const char* const kSetfacl = "/usr/bin/setfacl";
const char* const kGetfacl = "/usr/bin/getfacl";

// Both tools are needed: one prepares the access list, the other reads it back for the comparison.
bool HaveAclTools() { return ::access(kSetfacl, X_OK) == 0 && ::access(kGetfacl, X_OK) == 0; }

// With -m the entries are merged into the list that is there, so the owner, group and other
// entries of the mode stay. An entry that starts with "d:" goes into a folder's default list
// instead.
bool SetAcl(const std::string& path, const std::string& entries) {
  return RunProcess(kSetfacl, {"-m", entries, path}).exitCode == 0;
}

// The header would name the file, its owner and its group, so it is left out and only the entries
// are compared. Numeric ids keep the text independent of the user names known to the machine,
// which lets a test look for "user:1000:rw-".
std::string AclOf(const std::string& path) {
  return RunProcess(kGetfacl, {"--omit-header", "--absolute-names", "--numeric", path}).out;
}

// The steps after the rename on each kind of file system, the folder's sync perhaps left to
// the caller.
struct AfterRenameCase {
  const char* name;
  RenameSafety safety;
  bool syncFolderLater;
  std::vector<std::string> steps;  // from the rename on
};

void PrintTo(const AfterRenameCase& afterRename, std::ostream* out) { *out << afterRename.name; }

class AfterRenameTest : public ::testing::TestWithParam<AfterRenameCase> {};

TEST_P(AfterRenameTest, MakesTheNewVersionDurableInTheStepsItsFileSystemNeeds) {
  const AfterRenameCase& afterRename = GetParam();
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  if (!SetAttribute(path, "user.xdg.tags", "kept"))
    GTEST_SKIP() << "this file system keeps no user attributes";
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.PretendRenameSafety(afterRename.safety);
  ReplacementOptions options;
  options.SyncFolderLater = afterRename.syncFolderLater;
  SafeReplacement replacement(fileSystem, path, nullptr, options);

  replacement.Replace(WriteNew);

  const std::vector<std::string>& log = fileSystem.Log();
  // The turn on the temporary file comes before the source is read; the mode before the
  // attributes (the ACL's mask stands); the file is synced before the rename.
  const std::vector<std::string> order{
      "File::LockExclusive", "OpenReadWrite", "File::WriteExact", "File::SetPermissions",
      "File::SetAttribute",  "File::Sync",    "RenameSafetyIn",   "Rename"};
  auto at = log.begin();
  for (const auto& step : order) {
    at = std::find(at, log.end(), step);
    ASSERT_NE(at, log.end()) << step << " missing or out of order";
  }
  EXPECT_EQ(std::vector<std::string>(at, log.end()), afterRename.steps);
  EXPECT_EQ(replacement.FolderSyncLeft(),
            afterRename.syncFolderLater && afterRename.safety == RenameSafety::Journaled);
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(AttributeOf(path, "user.xdg.tags"), "kept");
}

// On FAT the old version is closed (its clusters freed) only once the folder no longer lists
// the temporary file and the file's entry points at the new version; elsewhere it is closed
// before the rename.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AfterRenameTest,
    ::testing::Values(
        AfterRenameCase{
            "Journaled", RenameSafety::Journaled, false, {"Rename", "File::Close", "SyncDirectory"}},
        AfterRenameCase{"JournaledFolderSyncLeft", RenameSafety::Journaled, true, {"Rename", "File::Close"}},
        AfterRenameCase{"JournaledFolderSyncLeftElsewhereIgnored",
                        RenameSafety::Plain,
                        true,
                        {"Rename", "File::Sync", "File::Close", "SyncDirectory"}},
        AfterRenameCase{
            "Plain", RenameSafety::Plain, false, {"Rename", "File::Sync", "File::Close", "SyncDirectory"}},
        AfterRenameCase{
            "NotAtomic",
            RenameSafety::NotAtomic,
            false,
            {"Rename", "SyncDirectory", "File::Sync", "File::Close", "File::Close", "SyncDirectory"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class FailureAfterRenameTest : public ::testing::TestWithParam<RenameSafety> {};

TEST_P(FailureAfterRenameTest, AFailureAtTheRenameOrAfterItIsReported) {
  TempDir counting;
  FailingFileSystem clean(RealFileSystem(), 0);
  clean.PretendRenameSafety(GetParam());
  ASSERT_EQ(Replace(clean, counting.Write("a.vqf", kOld)), "");
  const auto& log = clean.Log();
  const int rename = static_cast<int>(std::find(log.begin(), log.end(), "Rename") - log.begin()) + 1;

  for (int failAt = rename; failAt <= static_cast<int>(log.size()); ++failAt) {
    TempDir dir;
    const std::string path = dir.Write("a.vqf", kOld);
    FailingFileSystem fileSystem(RealFileSystem(), failAt);
    fileSystem.PretendRenameSafety(GetParam());
    SCOPED_TRACE(log[failAt - 1]);

    EXPECT_EQ(Replace(fileSystem, path),
              failAt == rename ? "I/O error 5" : "I/O error 5 after the new version took the file's place");

    EXPECT_EQ(ReadWholeFile(path), failAt == rename ? kOld : kNew);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureAfterRenameTest,
                         ::testing::Values(RenameSafety::Journaled, RenameSafety::Plain,
                                           RenameSafety::NotAtomic));

TEST(SafeReplacementTest, AFailedWriteLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);

  EXPECT_EQ(Replace(RealFileSystem(), path,
                    [](File&, File& temp) {
                      // Ten of the 40 bytes are written before the throw, so there is a partly
                      // written temporary file to clear away.
                      temp.WriteExact(kNew.data(), 10);
                      ThrowReadBeyondEnd();
                    }),
            messages::kReadBeyondEnd);

  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

TEST(SafeReplacementTest, SaysSoWhenTheTemporaryFileCannotBeRemoved) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  // Removal of the temporary file fails on top of the writer's own error. The message must keep
  // the first error in front and add the second, so neither hides the other.
  fileSystem.AlwaysFail("Delete", EACCES);

  EXPECT_EQ(Replace(fileSystem, path, [](File&, File&) { ThrowDiskFull(); }),
            "Disk full; ~temporary.vqf could not be removed: File access denied");

  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", kTemporaryName}));
}

TEST(SafeReplacementTest, RemovesALeftoverOfAKilledWriter) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  dir.Write(kTemporaryName, std::string(5000, 'x'));

  EXPECT_EQ(Replace(RealFileSystem(), path), "");

  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

TEST(SafeReplacementTest, WaitsWhileAnotherWriterHasItsTurn) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  const std::string temp = dir.Write(kTemporaryName, "another writer's");
  HeldTurn other(dir.Path());

  // Both flags are set by the writer's thread and read by this one while it runs, so they are
  // atomic. The message is a plain string and may only be read after join.
  std::atomic<bool> wrote{false};
  std::atomic<bool> done{false};
  std::string message;
  std::thread writer([&] {
    message = Replace(RealFileSystem(), path, [&](File& source, File& tempFile) {
      wrote = true;
      WriteNew(source, tempFile);
    });
    done = true;
  });
  while (!done && !other.SomeoneWaits()) std::this_thread::yield();

  EXPECT_FALSE(done) << "the write went on while another writer had its turn";
  EXPECT_FALSE(wrote);
  EXPECT_EQ(ReadWholeFile(temp), "another writer's");
  // The other writer is done with the name: it renames its file away, then lets go.
  ASSERT_EQ(::rename(temp.c_str(), dir.File("b.vqf").c_str()), 0);
  // The rename has to come before this. The waiting writer then gets its lock on a file that is
  // now called b.vqf, and must notice that and start a new temporary file; writing on would
  // destroy the other writer's bytes, which the check of b.vqf would show.
  other.Release();
  writer.join();

  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), "another writer's");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

TEST(SafeReplacementTest, GoesOnWhereTheFileSystemHasNoLocks) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  // A file system without locks is no reason to refuse: the replacement goes through without a
  // turn.
  fileSystem.RefuseLocks();

  EXPECT_EQ(Replace(fileSystem, path), "");

  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// The last moment a caller may stop is just before the rename: the file is then as it was.
TEST(SafeReplacementTest, ACallerThatStopsBeforeTheRenameChangesNothing) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  bool written = false;
  ReplacementOptions options;
  // Answers false until the writer has finished and true from then on, so the stop can only take
  // effect between the write and the rename. The lambda refers to the local flag, so the copy of
  // the options passed on sees the change too.
  options.Waiting.Cancelled = [&] { return written; };

  EXPECT_EQ(Replace(
                RealFileSystem(), path,
                [&](File& source, File& temp) {
                  WriteNew(source, temp);
                  written = true;
                },
                options),
            messages::kCancelled);

  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

struct timespec ModifiedAt(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mtim;
}

TEST(SafeReplacementTest, GivesTheNewVersionTheOldModificationTimeWhenAsked) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    TempDir dir;
    const std::string path = dir.Write("a.vqf", kOld);
    // 2001-02-03 04:05:06.123456789 UTC
    const struct timespec old[2] = {{981173106, 0}, {981173106, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    ReplacementOptions options;
    options.KeepModificationTime = keep;

    EXPECT_EQ(Replace(RealFileSystem(), path, WriteNew, options), "");

    EXPECT_EQ(ReadWholeFile(path), kNew);
    const struct timespec now = ModifiedAt(path);
    if (keep) {
      EXPECT_EQ(now.tv_sec, 981173106);
      EXPECT_EQ(now.tv_nsec, 123456789);
    } else {
      // Without the option the new version carries the time of its writing, which is later than
      // 2001 on any sensibly set clock.
      EXPECT_GT(now.tv_sec, 981173106);
    }
  }
}

TEST(SafeReplacementTest, RefusesAFileWhoseModificationTimeCannotBeKept) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  // Once the caller has asked for the old time, failing to set it refuses the whole replacement
  // before the rename, so the old version stays in place.
  fileSystem.AlwaysFail("File::SetModificationTime", EPERM);
  ReplacementOptions options;
  options.KeepModificationTime = true;

  EXPECT_EQ(Replace(fileSystem, path, WriteNew, options), messages::kCannotKeepModificationTime);

  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// A file system that cannot take a mode (vfat shows the mount's mode on every file) is
// tolerated only when the new version shows no more permission than the old one.
struct ModeCase {
  const char* name;
  unsigned sourceMode;
  // The errno with which every File::SetPermissions call fails in this case.
  int error;
  std::string message;  // empty: written
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of the raw bytes of the struct.
void PrintTo(const ModeCase& modeCase, std::ostream* out) { *out << modeCase.name; }

class SafeReplacementModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SafeReplacementModeTest, ToleratesAModeItCannotSetOnlyWhenNothingWidens) {
  const ModeCase& modeCase = GetParam();
  // The outcome depends on the mode a new file gets, so the umask is fixed for the run. It belongs
  // to the whole process and is put back right after the replacement.
  const mode_t previous = ::umask(022);
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chmod(path.c_str(), modeCase.sourceMode), 0);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.AlwaysFail("File::SetPermissions", modeCase.error);

  const std::string message = Replace(fileSystem, path);
  ::umask(previous);

  EXPECT_EQ(message, modeCase.message);
  EXPECT_EQ(ReadWholeFile(path), modeCase.message.empty() ? kNew : kOld);
  if (modeCase.message.empty()) {
    // No bit may be set that the old mode lacked. With 0666 the temporary file's 0644 adds nothing
    // and is accepted; with 0600 it would add 0044 and with 0640 it would add 0004, so those are
    // refused. EIO is reported even where the modes agree, since it does not mean that modes are
    // unsupported.
    EXPECT_EQ(ModeOf(path) & ~modeCase.sourceMode, 0u);
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// The temporary file is created 0600, whatever the umask: only a file that grants its owner
// less than that, such as a write-only one, would be widened.
INSTANTIATE_TEST_SUITE_P(Cases, SafeReplacementModeTest,
                         ::testing::Values(ModeCase{"RefusedButTheSame", 0600, EPERM, ""},
                                           ModeCase{"NotImplementedButNarrower", 0666, ENOSYS, ""},
                                           ModeCase{"NotSupportedButNarrower", 0664, EOPNOTSUPP, ""},
                                           ModeCase{"RefusedAndWider", 0200, EPERM, "File access denied"},
                                           ModeCase{"NotImplementedAndWider", 0220, ENOSYS, "I/O error 38"},
                                           ModeCase{"AnyOtherFailure", 0644, EIO, "I/O error 5"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The new version takes the old one's owner and group, or the file is refused as it stands:
// its writer never takes it over. The writer here is root, whose new files are root's.
struct OwnerCase {
  const char* name;
  unsigned owner;
  unsigned group;
  int error;            // how giving the new version that owner fails; 0: it does not
  std::string message;  // empty: written
};

void PrintTo(const OwnerCase& ownerCase, std::ostream* out) { *out << ownerCase.name; }

class SafeReplacementOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(SafeReplacementOwnerTest, KeepsTheOwnerOrRefusesTheFile) {
  if (::geteuid() != 0 || ::getegid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const OwnerCase& ownerCase = GetParam();
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chown(path.c_str(), ownerCase.owner, ownerCase.group), 0);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  // Without an error the real chown runs, which is why the test needs root.
  if (ownerCase.error != 0) fileSystem.AlwaysFail("File::SetOwner", ownerCase.error);

  EXPECT_EQ(Replace(fileSystem, path), ownerCase.message);

  EXPECT_EQ(ReadWholeFile(path), ownerCase.message.empty() ? kNew : kOld);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Holds for written and refused cases alike: a new version has been given the old owner and
  // group, and a refused file was never touched.
  EXPECT_EQ(info.st_uid, ownerCase.owner);
  EXPECT_EQ(info.st_gid, ownerCase.group);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeReplacementOwnerTest,
    ::testing::Values(OwnerCase{"GivenAway", 4321, 8765, 0, ""},
                      OwnerCase{"OwnerRefused", 4321, 8765, EPERM, "Cannot keep the file's owner"},
                      OwnerCase{"GroupRefused", 0, 8765, EPERM, "Cannot keep the file's group"},
                      OwnerCase{"NoOwnersToChange", 4321, 8765, ENOSYS, "Cannot keep the file's owner"},
                      OwnerCase{"NotSupported", 4321, 0, EOPNOTSUPP, "Cannot keep the file's owner"},
                      // Every file of a vfat stick shows the mount's owner: nothing to change.
                      OwnerCase{"AlreadyTheSame", 0, 0, EPERM, ""},
                      OwnerCase{"AnyOtherFailure", 4321, 8765, EIO, "I/O error 5"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SafeReplacementTest, KeepsTheAccessListTheAttributesAndTheMode) {
  if (!HaveAclTools()) GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  if (!SetAcl(path, "u:1000:rw") || !SetAttribute(path, "user.xdg.tags", "loud,old") ||
      !SetAttribute(path, "user.xdg.origin.url", "https://example.invalid/a")) {
    GTEST_SKIP() << "this file system keeps no ACL or user attributes";
  }
  const std::string acl = AclOf(path);
  // Read after the list is set, not assumed to be 0600: with an ACL the group bits of the mode
  // show its mask, so adding rw for user 1000 turns 0600 into 0660.
  const unsigned mode = ModeOf(path);
  ASSERT_NE(acl.find("user:1000:rw-"), std::string::npos) << acl;

  EXPECT_EQ(Replace(RealFileSystem(), path), "");

  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(ModeOf(path), mode);
  EXPECT_EQ(AttributeOf(path, "user.xdg.tags"), "loud,old");
  EXPECT_EQ(AttributeOf(path, "user.xdg.origin.url"), "https://example.invalid/a");
}

TEST(SafeReplacementTest, RefusesAFileWhoseAccessListCannotBeKept) {
  if (!HaveAclTools()) GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  if (!SetAcl(path, "u:1000:rw")) GTEST_SKIP() << "this file system keeps no ACL";
  const std::string acl = AclOf(path);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  // The file has an access list but no user attributes set by the test, so the failure hits the
  // copying of the list. Writing on without it would change who may open the file, hence the
  // refusal.
  fileSystem.AlwaysFail("File::SetAttribute", EOPNOTSUPP);

  EXPECT_EQ(Replace(fileSystem, path), messages::kCannotKeepAccessList);

  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// A leftover made for another file, or a new file that takes the folder's default ACL,
// must not pass that access on.
TEST(SafeReplacementTest, GivesTheNewVersionNoAccessTheOldOneLacked) {
  if (!HaveAclTools()) GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // Three things could leak into the new version: the leftover's entry for user 1000, its
  // attribute, and the folder's default entry for user 1001. The target has none of them, so its
  // list, its mode of 0600 and the missing attribute must come out unchanged.
  const std::string leftover = dir.Write(kTemporaryName, "left from another file");
  if (!SetAcl(leftover, "u:1000:rwx") || !SetAttribute(leftover, "user.stale", "other file") ||
      !SetAcl(dir.Path(), "d:u:1001:rw")) {
    GTEST_SKIP() << "this file system keeps no ACL or user attributes";
  }
  const std::string acl = AclOf(path);

  EXPECT_EQ(Replace(RealFileSystem(), path), "");

  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(AttributeOf(path, "user.stale"), "<none>");
}

// Where the folder ignores case, a song stored as "~Temporary.vqf" is what the temporary
// name finds: it must keep its bytes whether it is written or not.
struct FoldCase {
  const char* name;
  // The names as handed to the batch, in the order of writing. Their case may differ from the
  // stored name, which the folding file system has to bridge.
  std::vector<std::string> entries;
  std::string songAfter;
};

void PrintTo(const FoldCase& foldCase, std::ostream* out) { *out << foldCase.name; }

class SafeReplacementCaseFoldingTest : public ::testing::TestWithParam<FoldCase> {};

const std::string kSong = SampleVqf("Song", 3000);

TEST_P(SafeReplacementCaseFoldingTest, NeverTakesASongForTheTemporaryFile) {
  TempDir dir;
  dir.Write("a.vqf", SampleVqf("Title"));
  dir.Write("~Temporary.vqf", kSong);
  CaseFoldingFileSystem fileSystem(RealFileSystem());
  TagEdits edits;
  edits.Title = {true, "New"};

  BatchOptions options;
  options.Directory = dir.Path();
  EXPECT_EQ(WriteBatch(EntriesWith(GetParam().entries, edits), {}, options, fileSystem), 0);

  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), SampleVqf("New"));
  EXPECT_EQ(ReadWholeFile(dir.File("~Temporary.vqf")), GetParam().songAfter);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "~Temporary.vqf"}));
}

// The song is left out of the batch, written after a.vqf, or written before it. Where it is an
// entry its title changes to "New"; otherwise it must stay equal to kSong.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeReplacementCaseFoldingTest,
    ::testing::Values(FoldCase{"SongNotWritten", {"a.vqf"}, kSong},
                      FoldCase{
                          "SongWrittenUnderAnotherCase", {"a.vqf", "~TEMPORARY.VQF"}, SampleVqf("New", 3000)},
                      FoldCase{"SongWrittenFirst", {"~temporary.VQF", "a.vqf"}, SampleVqf("New", 3000)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The target itself under the temporary name, with nobody to say it is an entry.
TEST(SafeReplacementTest, WritesASongStoredUnderAFoldedTemporaryName) {
  TempDir dir;
  const std::string song = dir.Write("~Temporary.vqf", kOld);
  CaseFoldingFileSystem fileSystem(RealFileSystem());

  // Three spellings meet in one file: the stored "~Temporary.vqf", the target as given here, and
  // the temporary name "~temporary.vqf". Treating the file found under the temporary name as a
  // leftover would empty the very source that is to be replaced.
  EXPECT_EQ(Replace(fileSystem, dir.File("~TEMPORARY.VQF")), "");

  EXPECT_EQ(ReadWholeFile(song), kNew);
  // The stored spelling survives, although the target was given in capitals.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"~Temporary.vqf"});
}

// What another user could reach of the temporary file while it is filled: with the widest
// umask and a default ACL granting a user everything, it is 0600, the writer's own, with no
// access ACL, when the first byte goes in; it gets the file's owner and mode only after.
TEST(SafeReplacementTest, TheTemporaryFileIsItsCreatorsAloneWhileItIsFilled) {
  if (!HaveAclTools()) GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give the new version to the file's owner";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  if (!SetAcl(dir.Path(), "d:u:1000:rwx,d:g:1000:rwx,d:o::rw"))
    GTEST_SKIP() << "this file system keeps no ACL";
  const mode_t previous = ::umask(0);
  struct stat whileFilled {};
  std::string aclWhileFilled;
  const std::string message = Replace(RealFileSystem(), path, [&](File& source, File& temp) {
    ::lstat(dir.File(kTemporaryName).c_str(), &whileFilled);
    aclWhileFilled = AttributeOf(dir.File(kTemporaryName), "system.posix_acl_access");
    WriteNew(source, temp);
  });
  ::umask(previous);

  EXPECT_EQ(message, "");
  EXPECT_EQ(whileFilled.st_mode & 07777, 0600u);
  EXPECT_EQ(whileFilled.st_uid, 0u);
  EXPECT_EQ(aclWhileFilled, "<none>");
  EXPECT_EQ(ReadWholeFile(path), kNew);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), "<none>");
}

// A writer that may not give the file to its owner is refused before it copies anything.
TEST(SafeReplacementTest, RefusesAFileWhoseOwnerCannotBeKeptBeforeCopyingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file of another owner";
  TempDir dir;
  const std::string path = dir.Write("a.vqf", kOld);
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.RefuseOwnerChanges();
  bool wrote = false;

  EXPECT_EQ(Replace(fileSystem, path,
                    [&](File& source, File& temp) {
                      wrote = true;
                      WriteNew(source, temp);
                    }),
            messages::kCannotKeepOwner);

  EXPECT_FALSE(wrote);
  EXPECT_EQ(ReadWholeFile(path), kOld);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// Where the turn is the lock of "~temporary.vqf" (a network file system), that file stays the
// lock and keeps whatever it holds: the new version goes through a fresh name.
TEST(SafeReplacementTest, WhereTheTurnIsTheTemporaryFilesLockTheNewVersionGoesThroughAFreshName) {
  for (const bool leftover : {false, true}) {
    SCOPED_TRACE(leftover ? "a leftover there" : "nothing there");
    TempDir dir;
    const std::string path = dir.Write("a.vqf", kOld);
    if (leftover) dir.Write(kTemporaryName, "another user's");
    FailingFileSystem fileSystem(RealFileSystem(), 0);
    fileSystem.RefuseFolderLocks();
    std::vector<std::string> namesWhileFilled;

    EXPECT_EQ(Replace(fileSystem, path,
                      [&](File& source, File& temp) {
                        namesWhileFilled = Names(dir.Path());
                        WriteNew(source, temp);
                      }),
              "");

    EXPECT_EQ(namesWhileFilled, (std::vector<std::string>{"a.vqf", FreshTemporaryName(1), kTemporaryName}));
    EXPECT_EQ(ReadWholeFile(path), kNew);
    if (leftover) {
      EXPECT_EQ(ReadWholeFile(dir.File(kTemporaryName)), "another user's");
      EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", kTemporaryName}));
    } else {
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
    }
  }
}

}  // namespace
}  // namespace belvane::testing
