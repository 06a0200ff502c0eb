// A batch with its N-th file operation failing, for N = 1, 2, ... until the batch runs
// clean, for each setup of its entries and each kind of failure a person can meet. Each run
// must leave every file old or new, whole, report each failure once, naming the failing file
// with the right message, and leave nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "io/SafeReplacement.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/Batch.h"

namespace belvane::testing {
namespace {

using testing::Names;

TagEdits NewTitle() {
  TagEdits edits;
  edits.Title = {true, "New"};
  return edits;
}

TagEdits NewTitleWithoutFileName() {
  TagEdits edits;
  edits.Title = {true, "The new title"};
  edits.FileName = {true, false, {}};
  return edits;
}

std::string OldBytes(const std::string& entry) { return SampleVqf("Old " + entry, 25000); }

// The header changes length, so the stream moves and a half-done copy cannot pass for either.
const std::string kLongerHeader = VqfBuilder()
                                      .Comm(1, 96, 44)
                                      .Add("NAME", "The new title")
                                      .Add("AUTH", "Author")
                                      .Add("(c) ", "Copyright")
                                      .Add("COMT", "Line one\r\nLine two")
                                      .Data(PatternBytes(25000), 25000)
                                      .Build();

void Symlink(const TempDir& dir, const std::string& target, const std::string& name) {
  ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0);
}

// A file the batch touches: `entry` as the batch is given it, `name` where its bytes are.
struct SweptFile {
  std::string entry;
  std::string name;
  std::string before;
  std::string after;
};

struct Setup {
  const char* name;
  std::function<void(const TempDir&)> setUp;
  std::vector<std::string> entries;
  std::function<TagEdits()> edits;
  std::vector<SweptFile> files;
  std::vector<std::string> namesAfterSuccess;
  bool hasTemporaryEntry = false;
  // The turn on the temporary file, as on a network file system, rather than on the folder.
  bool folderLocksRefused = false;
  bool keepModificationTime = false;
  // The folder synced once after its last file (BatchOptions::OneFolderSyncPerRun).
  bool oneFolderSync = false;
  // What the folder's renames are taken to be; its own file system's kind when empty.
  std::optional<RenameSafety> safety = std::nullopt;
};

struct FailureKind {
  const char* name;
  int error;
  bool shortWrites;
  const char* message;
};

// a.vqf and b.vqf, each given a longer header.
Setup TwoFiles(const char* name, bool oneFolderSync = false,
               std::optional<RenameSafety> safety = std::nullopt) {
  return {name,
          [](const TempDir& dir) {
            for (const char* entry : {"a.vqf", "b.vqf"}) dir.Write(entry, OldBytes(entry));
          },
          {"a.vqf", "b.vqf"},
          NewTitleWithoutFileName,
          {{"a.vqf", "a.vqf", OldBytes("a.vqf"), kLongerHeader},
           {"b.vqf", "b.vqf", OldBytes("b.vqf"), kLongerHeader}},
          {"a.vqf", "b.vqf"},
          false,
          false,
          false,
          oneFolderSync,
          safety};
}

const Setup kSetups[] = {
    TwoFiles("TwoFiles"),
    TwoFiles("TwoFilesOneFolderSync", true),
    TwoFiles("TwoFilesOnFat", false, RenameSafety::NotAtomic),
    {"OneFile",
     [](const TempDir& dir) { dir.Write("a.vqf", SampleVqf("Title")); },
     {"a.vqf"},
     NewTitle,
     {{"a.vqf", "a.vqf", SampleVqf("Title"), SampleVqf("New")}},
     {"a.vqf"}},
    {"TemporaryFileAsAnEntry",
     [](const TempDir& dir) {
       dir.Write("a.vqf", SampleVqf("Title"));
       dir.Write(kTemporaryName, SampleVqf("Left", 777));
     },
     {"a.vqf", kTemporaryName},
     NewTitle,
     {{"a.vqf", "a.vqf", SampleVqf("Title"), SampleVqf("New")},
      {kTemporaryName, kTemporaryName, SampleVqf("Left", 777), SampleVqf("New", 777)}},
     {"a.vqf", kTemporaryName},
     true},
    {"Symlink",
     [](const TempDir& dir) {
       dir.Write("real.vqf", SampleVqf("Title"));
       Symlink(dir, "real.vqf", "link.vqf");
     },
     {"link.vqf"},
     NewTitle,
     {{"link.vqf", "real.vqf", SampleVqf("Title"), SampleVqf("New")}},
     {"link.vqf", "real.vqf"}},
    {"TurnOnTheTemporaryFile",
     [](const TempDir& dir) {
       dir.Write("a.vqf", SampleVqf("Title"));
       dir.Write(kTemporaryName, SampleVqf("Left", 777));
     },
     {kTemporaryName, "a.vqf"},
     NewTitle,
     {{"a.vqf", "a.vqf", SampleVqf("Title"), SampleVqf("New")},
      {kTemporaryName, kTemporaryName, SampleVqf("Left", 777), SampleVqf("New", 777)}},
     {"a.vqf", kTemporaryName},
     true,
     true},
    {"KeepingTheModificationTime",
     [](const TempDir& dir) { dir.Write("a.vqf", SampleVqf("Title")); },
     {"a.vqf"},
     NewTitle,
     {{"a.vqf", "a.vqf", SampleVqf("Title"), SampleVqf("New")}},
     {"a.vqf"},
     false,
     false,
     true},
};

const FailureKind kKinds[] = {
    {"InputOutput", EIO, false, "I/O error 5"},
    {"AccessDenied", EACCES, false, "File access denied"},
    {"TooManyOpenFiles", EMFILE, false, "Too many open files"},
    {"NotFound", ENOENT, false, "File not found"},
    {"NoSpace", ENOSPC, false, "Disk full"},
    {"ShortWrite", ENOSPC, true, "Disk full"},
};

void PrintTo(const Setup& setup, std::ostream* out) { *out << setup.name; }
void PrintTo(const FailureKind& kind, std::ostream* out) { *out << kind.name; }

struct BatchRun {
  int failed = 0;
  std::vector<std::string> failures;
  std::vector<FileAfterFailure> kinds;
  std::vector<std::string> finished;
  // The operations the batch had asked for when it took up its first entry.
  int operationsBeforeFirstEntry = -1;
};

BatchRun RunBatch(const TempDir& dir, const Setup& setup, FailingFileSystem& fileSystem) {
  BatchRun run;
  BatchCallbacks callbacks;
  callbacks.FileStarted = [&](const std::string&) {
    if (run.operationsBeforeFirstEntry < 0) run.operationsBeforeFirstEntry = fileSystem.Operations();
  };
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure kind) {
    run.failures.push_back(FailureMessage(name, reason));
    run.kinds.push_back(kind);
  };
  callbacks.FileFinished = [&](const std::string& name) { run.finished.push_back(name); };
  BatchOptions options;
  options.Directory = dir.Path();
  options.KeepModificationTime = setup.keepModificationTime;
  options.OneFolderSyncPerRun = setup.oneFolderSync;
  run.failed = WriteBatch(EntriesWith(setup.entries, setup.edits()), callbacks, options, fileSystem);
  return run;
}

std::string Version(const std::string& bytes, const SweptFile& file) {
  if (bytes == file.before) return "old";
  if (bytes == file.after) return "new";
  return "damaged";
}

// A time the file system refuses to set is the file's refusal, whatever the refusal was.
std::string MessageFor(const FailureKind& kind, const std::string& failed) {
  if (failed == "File::SetModificationTime" && (kind.error == EACCES || kind.error == EPERM))
    return "Cannot keep the file's modification time";
  return kind.message;
}

class FailAtEveryStep : public ::testing::TestWithParam<std::tuple<Setup, FailureKind>> {};

TEST_P(FailAtEveryStep, LeavesEveryFileWholeAndReportsEveryFailure) {
  const auto& [setup, kind] = GetParam();
  for (int failAt = 1;; ++failAt) {
    TempDir dir;
    setup.setUp(dir);
    FailingFileSystem fileSystem(RealFileSystem(), failAt, kind.error);
    if (kind.shortWrites) fileSystem.FailWritesShort();
    if (setup.folderLocksRefused) fileSystem.RefuseFolderLocks();
    if (setup.safety) fileSystem.PretendRenameSafety(*setup.safety);

    const BatchRun run = RunBatch(dir, setup, fileSystem);

    const std::string failed = fileSystem.FailedOperation();
    SCOPED_TRACE("operation " + std::to_string(failAt) + " failed: " + (failed.empty() ? "none" : failed));
    EXPECT_EQ(run.finished, setup.entries);
    // The first look at the entries (their resolved names and identities) only decides where
    // temporary files go; it may fail quietly. A failure in a file's write is reported once.
    const bool failedInWrite = !failed.empty() && failAt > run.operationsBeforeFirstEntry;
    // A file the first look is told is missing counts as absent, so an entry named like the
    // temporary file is then taken for a leftover: no real file system says that of a file
    // that is there.
    if (!failed.empty() && !failedInWrite && kind.error == ENOENT && setup.hasTemporaryEntry) continue;
    // A failure after the rename (making the new version durable) says that the file holds
    // its new version; any other leaves the file exactly as it was. The folder's sync comes once
    // after its last file (its renames are journaled here): its failure leaves every file of it
    // holding a new version that may not be durable.
    const bool afterRename = fileSystem.FailedAfterRename();
    const bool foldersSync = setup.oneFolderSync && failed == "SyncDirectory" && afterRename;
    ASSERT_EQ(run.failed, foldersSync ? static_cast<int>(setup.entries.size()) : failedInWrite ? 1 : 0);
    ASSERT_EQ(run.failures.size(), static_cast<std::size_t>(run.failed));
    const std::string message =
        MessageFor(kind, failed) + (afterRename ? " after the new version took the file's place" : "");
    for (std::size_t i = 0; i < run.failures.size(); ++i) {
      const bool namesAnEntry = std::any_of(
          setup.entries.begin(), setup.entries.end(),
          [&](const std::string& entry) { return run.failures[i] == "Error in " + entry + " - " + message; });
      EXPECT_TRUE(namesAnEntry) << run.failures[i];
      EXPECT_EQ(run.kinds[i], afterRename ? FileAfterFailure::Replaced : FileAfterFailure::Kept);
    }
    for (const auto& file : setup.files) {
      const std::string version = Version(ReadWholeFile(dir.File(file.name)), file);
      const bool ownFailure = std::find(run.failures.begin(), run.failures.end(),
                                        "Error in " + file.entry + " - " + message) != run.failures.end();
      EXPECT_EQ(version, ownFailure && !afterRename ? "old" : "new") << file.name;
    }
    // A failed write leaves the folder as it found it, bar a lock call that itself failed:
    // then the turn is not known to be ours, and the empty file may be another writer's.
    if (failed != "File::LockExclusive") {
      EXPECT_EQ(Names(dir.Path()), setup.namesAfterSuccess);
    }
    if (failed.empty()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(SetupsAndKinds, FailAtEveryStep,
                         ::testing::Combine(::testing::ValuesIn(kSetups), ::testing::ValuesIn(kKinds)),
                         [](const auto& testInfo) {
                           return std::string(std::get<0>(testInfo.param).name) + "_" +
                                  std::get<1>(testInfo.param).name;
                         });

}  // namespace
}  // namespace belvane::testing
