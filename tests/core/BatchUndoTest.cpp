// Taking a batch back: each file it replaced gets its old header before its own stream, byte
// for byte, while it is still exactly what the batch left; the undo can itself be undone; a
// failure at any step of it leaves the file as it was; and the undo's memory stays bounded.
#include "vqf/BatchUndo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "tests/support/FailingFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/HeaderRestore.h"

namespace belvane {
namespace {

using testing::Names;
using testing::PatternBytes;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::VqfBuilder;

// Both constants are positions in the tag table, so reordering that table would point the edits
// below at other tags.
constexpr TagIndex kTitle = 0;
constexpr TagIndex kComment = 3;

// The length matches the 3000 that Song() gives the DATA chunk, so the sample's length field and
// its stream agree.
const std::string kStream = PatternBytes(3000, 7);

// Every call builds the same bytes, so the tests use a fresh Song() both as the input and as the
// expected content after an undo.
std::string Song() {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", "Title")
      .Add("AUTH", "Author")
      .Add("COMT", "A comment")
      .Data(kStream, 3000)
      .Build();
}

// Uses lstat, so a symbolic link at the path would report its own inode and not its target's. A
// failed lookup marks the test failed but does not stop it, and returns 0 from the zeroed struct.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// What one run leaves behind: the means to take it back, and its failure messages in the order
// reported. An undo yields one too, which is how an undo is itself undone.
struct Outcome {
  BatchUndo undo;
  std::vector<std::string> failures;
};

// The batch as the window runs it: what it replaced is kept for its undo.
Outcome Write(const std::string& directory, const std::vector<BatchEntry>& entries, FileSystem& fileSystem) {
  // Declared before the callbacks because both lambdas hold it by reference and fill it while the
  // batch runs.
  Outcome run{BatchUndo(directory), {}};
  BatchCallbacks callbacks;
  callbacks.FileReplaced = [&](const std::string& name, const ReplacedFile& file) {
    run.undo.Keep(name, file);
  };
  // The reason is turned into the full message here, so tests compare whole lines such as "Error
  // in a.vqf - File not found". The state of the file after the failure is ignored.
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure) {
    run.failures.push_back(FailureMessage(name, reason));
  };
  BatchOptions options;
  options.Directory = directory;
  WriteBatch(entries, callbacks, options, fileSystem);
  return run;
}

Outcome Write(const std::string& directory, const std::vector<BatchEntry>& entries) {
  return Write(directory, entries, RealFileSystem());
}

// An undo is an ordinary batch made of the entries the undo object supplies. It goes through the
// same Write, so the files it replaces are collected in a new BatchUndo while the one passed in
// stays unchanged.
Outcome Undo(const BatchUndo& undo, FileSystem& fileSystem = RealFileSystem()) {
  return Write(undo.Directory(), undo.Entries(), fileSystem);
}

// The edits come from a function so that they are built when the test runs. The name becomes part
// of the test's name, so it must be unique and hold only letters, digits or underscores.
struct EditCase {
  const char* name;
  std::function<TagEdits()> edits;
};

class BatchUndoEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(BatchUndoEdits, GivesTheFileBackByteForByteAndTheUndoOfTheUndoGivesTheWriteBack) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", Song());
  const Outcome written = Write(dir.Path(), EntriesWith({"a.vqf"}, GetParam().edits()));
  const std::string afterWrite = ReadWholeFile(path);
  // Without this check an edit that changed nothing would let the test pass even if the undo did
  // nothing.
  ASSERT_NE(afterWrite, Song());
  ASSERT_EQ(written.undo.Entries().size(), 1u);
  const ino_t writtenInode = InodeOf(path);

  const Outcome undone = Undo(written.undo);
  // The streamed part is evaluated only when the check fails, that is when the list is not empty,
  // so front() is never called on an empty vector.
  EXPECT_TRUE(undone.failures.empty()) << undone.failures.front();
  // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of bytes of both files.
  EXPECT_TRUE(ReadWholeFile(path) == Song());
  EXPECT_NE(InodeOf(path), writtenInode) << "an undo is a replacement like any write";

  // Takes the entries from the undo's own outcome, not from the first write, so the file must go
  // forward again to afterWrite.
  const Outcome redone = Undo(undone.undo);
  EXPECT_TRUE(redone.failures.empty());
  EXPECT_TRUE(ReadWholeFile(path) == afterWrite);
  EXPECT_EQ(redone.undo.Entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Edits, BatchUndoEdits,
                         ::testing::Values(EditCase{"HeaderGrows",
                                                    [] {
                                                      TagEdits edits;
                                                      // The title goes from 5 bytes to 5000, far more than
                                                      // the whole original header, so the stream has to
                                                      // move back on the write and forward again on the
                                                      // undo.
                                                      edits.Write(kTitle, std::string(5000, 'T'));
                                                      return edits;
                                                    }},
                                           EditCase{"HeaderShrinks",
                                                    [] {
                                                      TagEdits edits;
                                                      edits.Remove(kComment);
                                                      edits.Write(kTitle, "");
                                                      return edits;
                                                    }},
                                           EditCase{"PointerMoves",
                                                    [] {
                                                      TagEdits edits;
                                                      // No tag text is edited here, so the difference
                                                      // between the written file and the original rests on
                                                      // the pointer alone.
                                                      edits.HeaderPtr = kPtrComm;
                                                      return edits;
                                                    }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Something done to a.vqf between the batch and its undo. Each must leave the file in a state the
// undo refuses.
struct Change {
  const char* name;
  std::function<void(const TempDir& dir, const std::string& path)> make;
};

// UTIME_OMIT leaves the access time alone and sets only the modification time, to the nanosecond.
// The ASSERT returns from this helper only, so a caller carries on after a failure.
void SetModified(const std::string& path, const timespec& when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

class BatchUndoChanged : public ::testing::TestWithParam<Change> {};

TEST_P(BatchUndoChanged, LeavesAFileChangedSinceAloneAndSaysSo) {
  TempDir dir;
  const std::string path = dir.Write("a.vqf", Song());
  const std::string other = dir.Write("b.vqf", Song());
  TagEdits edits;
  edits.Write(kTitle, "Written");
  const Outcome written = Write(dir.Path(), EntriesWith({"a.vqf", "b.vqf"}, edits));
  // Must come after the batch and before the snapshots below, which record the changed file that
  // the undo has to leave in place.
  GetParam().make(dir, path);
  const std::string changed = ReadWholeFile(path);
  const ino_t changedInode = InodeOf(path);

  const Outcome undone = Undo(written.undo);

  EXPECT_EQ(undone.failures,
            std::vector<std::string>{"Error in a.vqf - File changed since the last Write; not undone"});
  EXPECT_TRUE(ReadWholeFile(path) == changed);
  // Equal bytes alone would also hold if the file had been rewritten with the same content; the
  // same inode shows it was not replaced.
  EXPECT_EQ(InodeOf(path), changedInode);
  EXPECT_TRUE(ReadWholeFile(other) == Song()) << "the other file is still given back";
  // Only b.vqf was replaced by the undo, so only it can be taken back again.
  EXPECT_EQ(undone.undo.Entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Changes, BatchUndoChanged,
                         ::testing::Values(Change{"WrittenByAnotherWriter",
                                                  [](const TempDir& dir, const std::string&) {
                                                    TagEdits edits;
                                                    edits.Write(kTitle, "Again");
                                                    // The outcome of this second batch is dropped, so
                                                    // the undo under test still describes the first one,
                                                    // whose title was "Written".
                                                    Write(dir.Path(), EntriesWith({"a.vqf"}, edits));
                                                  }},
                                           Change{"Grown",
                                                  [](const TempDir&, const std::string& path) {
                                                    // Read before the write and put back after it, so
                                                    // the modification time does not give the change
                                                    // away; the file is 4 bytes longer.
                                                    const timespec was = ModifiedOf(path);
                                                    testing::WriteWholeFile(path,
                                                                            ReadWholeFile(path) + "more");
                                                    SetModified(path, was);
                                                  }},
                                           Change{"Touched",
                                                  [](const TempDir&, const std::string& path) {
                                                    // Moves the time back by 100 seconds while bytes and
                                                    // size stay the same.
                                                    SetModified(path, {ModifiedOf(path).tv_sec - 100, 0});
                                                  }},
                                           // The same bytes and time, but another file.
                                           Change{"ReplacedByACopy",
                                                  [](const TempDir& dir, const std::string& path) {
                                                    const std::string copy =
                                                        dir.Write("copy", ReadWholeFile(path));
                                                    SetModified(copy, ModifiedOf(path));
                                                    // Both files exist until the rename, so the copy is
                                                    // bound to have a different inode number from the
                                                    // file it replaces.
                                                    ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
                                                  }},
                                           // Size and time as the batch left them: only the header tells.
                                           Change{"HeaderEditedInPlaceItsTimePutBack",
                                                  [](const TempDir&, const std::string& path) {
                                                    const timespec was = ModifiedOf(path);
                                                    // Opened without O_TRUNC, so the single byte written
                                                    // at offset 0 changes the header while size and
                                                    // inode stay the same. The time is put back last,
                                                    // since the write itself updates it.
                                                    const int fd = ::open(path.c_str(), O_WRONLY);
                                                    ASSERT_GE(fd, 0);
                                                    ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
                                                    ::close(fd);
                                                    SetModified(path, was);
                                                  }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(BatchUndo, AFileGoneSinceFailsAndTheOthersAreGivenBack) {
  TempDir dir;
  for (const char* name : {"a.vqf", "b.vqf"}) dir.Write(name, Song());
  TagEdits edits;
  edits.Write(kTitle, "Written");
  const Outcome written = Write(dir.Path(), EntriesWith({"a.vqf", "b.vqf"}, edits));
  ASSERT_EQ(std::remove(dir.File("a.vqf").c_str()), 0);

  const Outcome undone = Undo(written.undo);

  EXPECT_EQ(undone.failures, std::vector<std::string>{"Error in a.vqf - File not found"});
  EXPECT_TRUE(ReadWholeFile(dir.File("b.vqf")) == Song());
  // Shows both that the missing file was not created anew and that no temporary file stayed
  // behind.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"b.vqf"});
}

// Every step of the undo fails in turn: the file is then the batch's version, or, for a
// failure after the rename (or of the first look, which only chooses the temporary name), the
// one given back; never anything else, and no temporary file is left unless the message says
// so.
TEST(BatchUndo, AFailureAtAnyStepLeavesTheFileAsTheBatchLeftItOrGivenBack) {
  TempDir dir;
  const std::string path = dir.File("a.vqf");
  TagEdits edits;
  edits.Write(kTitle, std::string(20000, 'T'));
  int failAt = 1;
  // Fails operation 1, then 2, and so on. The loop has no bound of its own: it ends when an undo
  // finishes before reaching operation failAt, or at the ASSERT_LT below.
  for (;; ++failAt) {
    // Every round starts from the original file, since the previous one may have ended in either
    // version. The batch then runs on the real file system, so only the undo's operations are
    // counted and failed.
    testing::WriteWholeFile(path, Song());
    const Outcome written = Write(dir.Path(), EntriesWith({"a.vqf"}, edits));
    const std::string afterWrite = ReadWholeFile(path);
    testing::FailingFileSystem failing(RealFileSystem(), failAt);
    const Outcome undone = Undo(written.undo, failing);
    if (failing.FailedOperation().empty()) break;
    SCOPED_TRACE("operation " + std::to_string(failAt) + " failed: " + failing.FailedOperation());
    const std::string failure = undone.failures.empty() ? std::string() : undone.failures.front();
    // The original is expected when nothing was reported or when the message says the new version
    // had already taken its place; any other message means the batch's version must still be
    // there.
    const bool given = failure.empty() || failure.find("after the new version took") != std::string::npos;
    EXPECT_TRUE(ReadWholeFile(path) == (given ? Song() : afterWrite)) << failure;
    if (failure.find("could not be removed") == std::string::npos) {
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
    }
    // Stops the test if the undo never runs out of operations to fail.
    ASSERT_LT(failAt, 500);
  }
  EXPECT_TRUE(ReadWholeFile(path) == Song());
  // At the break failAt is the first number not reached, so a value of 21 means 20 operations were
  // failed.
  EXPECT_GT(failAt, 20) << "the undo's steps were each failed";
}

// Builds a replaced file from header sizes alone, since the limit test counts bytes and does not
// read them.
ReplacedFile Headers(std::size_t oldSize, std::size_t newSize) {
  ReplacedFile file;
  file.HeadersKept = true;
  file.OldHeader.assign(oldSize, 'o');
  file.NewHeader.assign(newSize, 'n');
  return file;
}

// The limit counts both headers and the name. A file that does not fit is passed over, and
// a smaller one after it still kept.
TEST(BatchUndo, KeepsWhatFitsItsLimitAndCountsWhatItCouldNot) {
  BatchUndo undo("/music", 100);
  // 20 + 19 for the headers and 1 for the name make 40, leaving 60 of the 100.
  undo.Keep("a", Headers(20, 19));  // 40
  undo.Keep("b", Headers(40, 20));  // 61: past the 60 left
  ReplacedFile notKept;
  undo.Keep("c", notKept);
  undo.Keep("d", Headers(30, 29));  // 60: exactly what is left
  // Even with empty headers the one-byte name counts, and after "d" the total is already 40 + 60 =
  // 100.
  undo.Keep("e", Headers(0, 0));    // 1: past the limit
  EXPECT_EQ(undo.Replaced(), 5);
  // These are "b" and "e", which did not fit, and "c", which came without headers. All five still
  // count as replaced.
  EXPECT_EQ(undo.NotKept(), 3);
  std::vector<std::string> kept;
  for (const BatchEntry& entry : undo.Entries()) kept.push_back(entry.Name);
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(undo.Directory(), "/music");
}

}  // namespace
}  // namespace belvane
