// A batch of two files with its N-th file operation failing, for N = 1, 2, ... until the
// batch runs clean, and for each kind of failure a person can meet. Each run must leave
// every file old or new, whole, name the failing file with the right message, and leave
// nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tags/Batch.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

using testing::Names;

const std::vector<std::string> kEntries{"a.vqf", "b.vqf"};

std::string OldBytes(const std::string& entry) { return SampleVqf("Old " + entry, 25000); }

// The header changes length, so the stream moves and a half-done copy cannot pass for either.
const std::string kNewBytes = VqfBuilder()
                                  .Comm(1, 96, 44)
                                  .Add("NAME", "The new title")
                                  .Add("AUTH", "Author")
                                  .Add("(c) ", "Copyright")
                                  .Add("COMT", "Line one\r\nLine two")
                                  .Data(PatternBytes(25000), 25000)
                                  .Build();

TagEdits Edits() {
  TagEdits edits;
  edits.Title = {true, "The new title"};
  edits.FileName = {true, false, {}};
  return edits;
}

struct FailureKind {
  const char* name;
  int error;
  bool shortWrites;
  const char* message;
};

void PrintTo(const FailureKind& kind, std::ostream* out) { *out << kind.name; }

struct BatchRun {
  std::vector<std::string> failures;
  std::vector<std::string> finished;
};

BatchRun RunBatch(const TempDir& dir, FileSystem& fileSystem) {
  BatchRun run;
  BatchCallbacks callbacks;
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason) {
    run.failures.push_back(FailureMessage(name, reason));
  };
  callbacks.FileFinished = [&](const std::string& name) { run.finished.push_back(name); };
  WriteBatch(dir.Path(), kEntries, Edits(), callbacks, fileSystem);
  return run;
}

class FailAtEveryStep : public ::testing::TestWithParam<FailureKind> {};

TEST_P(FailAtEveryStep, LeavesEveryFileWholeAndNamesTheOneThatFailed) {
  const FailureKind& kind = GetParam();
  for (int failAt = 1;; ++failAt) {
    TempDir dir;
    for (const auto& entry : kEntries) dir.Write(entry, OldBytes(entry));
    FailingFileSystem fileSystem(RealFileSystem(), failAt, kind.error);
    if (kind.shortWrites) fileSystem.FailWritesShort();

    const BatchRun run = RunBatch(dir, fileSystem);

    const std::string failed = fileSystem.FailedOperation();
    SCOPED_TRACE("operation " + std::to_string(failAt) + " failed: " + (failed.empty() ? "none" : failed));
    EXPECT_EQ(run.finished, kEntries);
    ASSERT_LE(run.failures.size(), 1u);
    for (const auto& entry : kEntries) {
      const std::string bytes = ReadWholeFile(dir.File(entry));
      const bool named = !run.failures.empty() && run.failures[0] == "Error in " + entry + " - " + kind.message;
      // Only a failure after the rename (making it durable) may find the file already new.
      const bool mayBeNew = !named || fileSystem.FailedAfterRename();
      const bool mayBeOld = named;
      EXPECT_TRUE((mayBeOld && bytes == OldBytes(entry)) || (mayBeNew && bytes == kNewBytes))
          << entry << (named ? " failed" : " did not fail") << " and holds " << bytes.size() << " bytes";
    }
    if (!run.failures.empty()) {
      const bool namesAnEntry = run.failures[0] == "Error in a.vqf - " + std::string(kind.message) ||
                                run.failures[0] == "Error in b.vqf - " + std::string(kind.message);
      EXPECT_TRUE(namesAnEntry) << run.failures[0];
    }
    // Only a lock call that itself failed may leave the empty temporary file: the turn is
    // then not known to be ours.
    if (failed != "File::LockExclusive") {
      EXPECT_EQ(Names(dir.Path()), kEntries);
    }
    if (failed.empty()) {
      EXPECT_TRUE(run.failures.empty());
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailAtEveryStep,
                         ::testing::Values(FailureKind{"InputOutput", EIO, false, "I/O error 5"},
                                           FailureKind{"AccessDenied", EACCES, false, "File access denied"},
                                           FailureKind{"TooManyOpenFiles", EMFILE, false, "Too many open files"},
                                           FailureKind{"NotFound", ENOENT, false, "File not found"},
                                           FailureKind{"NoSpace", ENOSPC, false, "Disk full"},
                                           FailureKind{"ShortWrite", ENOSPC, true, "Disk full"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace belvane::testing
