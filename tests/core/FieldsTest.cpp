// The field primitives and the file services under them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "io/IoError.h"
#include "io/Paths.h"
#include "io/PosixFileSystem.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/TempDir.h"
#include "vqf/Fields.h"

namespace belvane {
namespace {

using testing::TempDir;

// Runs the action and turns its outcome into text, so one comparison checks both that it failed
// and why. An exception that is not an IoError passes through and fails the test.
template <typename Action>
std::string MessageOf(Action action) {
  try {
    action();
  } catch (const IoError& error) {
    return error.what();
  }
  return "(no error)";
}

// Builds the string from a counted list, so zero bytes survive; a plain literal converted to a
// string would end at the first zero.
std::string Bytes(std::initializer_list<unsigned char> values) {
  return std::string(values.begin(), values.end());
}

struct LenCase {
  std::string bytes;
  std::int32_t value;
};

class LenTest : public ::testing::TestWithParam<LenCase> {};

// Each case runs both ways: the four bytes must decode to the value, and the value must encode to
// the same bytes. For example 00 00 01 02 is 1 * 256 + 2 = 258, where the opposite byte order
// would give 33619968.
TEST_P(LenTest, ReadsAndWritesBigEndianSigned) {
  MemoryFile in(GetParam().bytes);
  EXPECT_EQ(ReadLen(in), GetParam().value);
  EXPECT_EQ(in.Position(), 4);
  MemoryFile out;
  WriteLen(out, GetParam().value);
  EXPECT_EQ(out.Bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LenTest,
    ::testing::Values(LenCase{Bytes({0, 0, 1, 0}), 256}, LenCase{Bytes({0, 0, 1, 2}), 258},
                      LenCase{Bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},
                      LenCase{Bytes({0x80, 0, 0, 0}), std::numeric_limits<std::int32_t>::min()},
                      LenCase{Bytes({0x7F, 0xFF, 0xFF, 0xFF}), std::numeric_limits<std::int32_t>::max()},
                      LenCase{Bytes({0x12, 0x34, 0xAB, 0xCD}), 0x1234ABCD}));

TEST(Fields, ReadLineTakesEveryByteZeroesIncluded) {
  const std::string text("a\0b\xFF\r\n", 6);
  MemoryFile file("ID" + text + "rest");
  // Starting at 2 shows that the read begins at the current position: 2 + 6 bytes leaves it at 8.
  file.Seek(2);
  EXPECT_EQ(ReadLine(file, 6), text);
  EXPECT_EQ(file.Position(), 8);
}

TEST(Fields, ReadLineOfZeroOrNegativeCountReadsNothing) {
  // The smallest 32-bit value is included because it has no positive counterpart in 32 bits, so
  // negating it or subtracting from it would overflow.
  for (const std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    MemoryFile file("abcd");
    file.Seek(1);
    EXPECT_EQ(ReadLine(file, count), "") << count;
    EXPECT_EQ(file.Position(), 1) << count;
  }
}

// The bound is checked against the bytes left before anything is read or allocated.
TEST(Fields, ReadLineBeyondTheEndFailsUpFront) {
  // The file holds 10 bytes, so 11 is the nearest count that must fail, while the largest count
  // would ask for almost 2 GiB if memory were reserved before the check.
  for (const std::int32_t count : {11, std::numeric_limits<std::int32_t>::max()}) {
    MemoryFile file("short text");
    EXPECT_EQ(MessageOf([&] { ReadLine(file, count); }), messages::kReadBeyondEnd) << count;
    EXPECT_EQ(file.Position(), 0) << count;
  }
}

TEST(Fields, ReadsThatCrossTheEndFail) {
  MemoryFile file("abcdef");
  // Two bytes remain here and three after the next seek, both short of the four that each of these
  // fields takes.
  file.Seek(4);
  EXPECT_EQ(MessageOf([&] { ReadInfo(file); }), messages::kReadBeyondEnd);
  file.Seek(3);
  EXPECT_EQ(MessageOf([&] { ReadLen(file); }), messages::kReadBeyondEnd);
  // From position 100 in a six-byte file the bytes left work out as 6 - 100 = -94, so the bound
  // must hold for a negative remainder too.
  file.Seek(100);
  EXPECT_EQ(MessageOf([&] { ReadLine(file, 1); }), messages::kReadBeyondEnd);
}

TEST(Fields, WritesRoundTripThroughRead) {
  MemoryFile file;
  WriteInfo(file, kCopyrightId);
  WriteLen(file, -2);
  WriteLine(file, std::string("x\0y", 3));
  WriteLine(file, "");
  // Four bytes of identifier, four of length and three of text make 11. The length -2 is stored as
  // FF FF FF FE, and the empty line adds nothing.
  EXPECT_EQ(file.Bytes(), std::string("(c) \xFF\xFF\xFF\xFEx\0y", 11));
  file.Seek(0);
  EXPECT_EQ(ReadInfo(file), kCopyrightId);
  EXPECT_EQ(ReadLen(file), -2);
  EXPECT_EQ(ReadLine(file, 3), std::string("x\0y", 3));
}

// A read may return fewer bytes than asked before the end is reached, so the primitives have to go
// on until they hold 4, 4 and 5 bytes.
TEST(Fields, ShortReadsAreCompletedNotDropped) {
  MemoryFile file(Bytes({'N', 'A', 'M', 'E', 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}), 1);
  EXPECT_EQ(ReadInfo(file), kNameId);
  EXPECT_EQ(ReadLen(file), 5);
  EXPECT_EQ(ReadLine(file, 5), "hello");
}

struct ErrnoCase {
  int error;
  std::string message;
};

TEST(IoErrorMessages, FollowTheErrno) {
  // Whether a missing file was in fact a missing folder is decided where the path was looked
  // up, not from the number.
  const ErrnoCase cases[] = {
      {ENOENT, "File not found"},
      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"},
      {EACCES, "File access denied"},
      {EPERM, "File access denied"},
      {EROFS, "File access denied"},
      {ENOSPC, "Disk full"},
      {ENOTDIR, "Invalid filename"},
      {EISDIR, "Not a regular file"},
      {EIO, "I/O error 5"},
      {ENAMETOOLONG, "I/O error " + std::to_string(ENAMETOOLONG)},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageForErrno(c.error), c.message) << c.error;
}

// The companion names the cause where the window keeps the words it has always had.
TEST(IoErrorMessages, TheCompanionSaysAFileSystemIsReadOnly) {
  SetNumberedErrorWording(NumberedErrorWording::Described);
  EXPECT_EQ(MessageForErrno(EROFS), "Read-only file system");
  EXPECT_EQ(MessageForErrno(EIO), "I/O error 5 (Input/output error)");
  SetNumberedErrorWording(NumberedErrorWording::Plain);
  EXPECT_EQ(MessageForErrno(EROFS), "File access denied");
}

// A name is shown with every control spelled as the bytes that make it, and nothing else
// touched: the characters of other languages stay as they are.
TEST(ShownNames, SpellEveryControlAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\tb\x7f.vqf", "a\\x09b\\x7F.vqf"},
      {"csi\xc2\x9b[2J", "csi\\xC2\\x9B[2J"},
      {"osc\x9d"
       "0;x",
       "osc\\x9D0;x"},
      {"\xe2\x82\xac \xc3\xa9 \xc2\xa0 \xf0\x9f\x8e\xb5", "\xe2\x82\xac \xc3\xa9 \xc2\xa0 \xf0\x9f\x8e\xb5"},
      {"caf\xe9 \xc0\xaf", "caf\xe9 \xc0\xaf"},
      {"a\\b", "a\\\\b"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ShownPath(name), shown) << shown;
  EXPECT_EQ(WithControlsSpelled("a\\x1B \x1b"), "a\\x1B \\x1B");
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder of its
// own.
class PosixFiles : public ::testing::Test {
 protected:
  TempDir dir;
  PosixFileSystem files;
};

TEST_F(PosixFiles, OpeningsReportWhyTheyFailed) {
  dir.Write("plain", "x");
  EXPECT_EQ(MessageOf([&] { files.OpenReadOnly(dir.File("absent.vqf")); }), "File not found");
  EXPECT_EQ(MessageOf([&] { files.OpenReadOnly(dir.File("no-dir/absent.vqf")); }), "Invalid filename");
  // Here a regular file stands where a folder is needed, which must read the same to the user as a
  // folder that does not exist.
  EXPECT_EQ(MessageOf([&] { files.OpenReadWrite(dir.File("plain/absent.vqf")); }), "Invalid filename");
  EXPECT_EQ(MessageOf([&] { files.OpenOrCreate(dir.File("no-dir/new.vqf")); }), "Invalid filename");
  EXPECT_EQ(MessageOf([&] { files.CreateNew(dir.File("no-dir/new.vqf")); }), "Invalid filename");
}

// CI runs as root, which POSIX lets write anything; a file without a write bit is refused anyway.
TEST_F(PosixFiles, ReadOnlyFileIsRefusedForWritingEvenToRoot) {
  const std::string path = dir.Write("locked.vqf", "keep me");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(MessageOf([&] { files.OpenReadWrite(path); }), "File access denied");
  EXPECT_EQ(MessageOf([&] { files.OpenOrCreate(path); }), "File access denied");
  // The refusal must come before anything is changed: neither opening for writing may have emptied
  // the file.
  EXPECT_EQ(testing::ReadWholeFile(path), "keep me");
  EXPECT_NO_THROW(files.OpenReadOnly(path)->Close());
}

// A pipe must fail at once rather than wait for a writer, and /dev/zero must not be read
// for ever as a header of empty chunks.
TEST_F(PosixFiles, ReadingRefusesWhatIsNotARegularFile) {
  const std::string pipe = dir.File("pipe.vqf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string folder = dir.File("folder.vqf");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string linkToZero = dir.File("zero.vqf");
  // The link shows that the check looks at what the path leads to, not at the link itself.
  ASSERT_EQ(::symlink("/dev/zero", linkToZero.c_str()), 0);
  for (const std::string& path :
       {pipe, folder, linkToZero, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(MessageOf([&] { files.OpenReadOnly(path); }), messages::kNotRegularFile);
  }
  const std::string linkToFile = dir.File("link.vqf");
  ASSERT_EQ(::symlink(dir.Write("plain.vqf", "abcd").c_str(), linkToFile.c_str()), 0);
  // The temporary returned by OpenReadOnly lives until the end of the full expression, so the file
  // stays open while ReadLine uses it.
  EXPECT_EQ(ReadLine(*files.OpenReadOnly(linkToFile), 4), "abcd");
}

TEST_F(PosixFiles, NegativeSeekIsRefusedAndSeekPastTheEndIsNot) {
  auto file = files.OpenReadOnly(dir.Write("f", "abcd"));
  EXPECT_EQ(MessageOf([&] { file->Seek(-1); }), "I/O error " + std::to_string(EINVAL));
  // Position 10 lies beyond the four bytes, so AtEnd must hold for positions past the size, not
  // only for one equal to it.
  file->Seek(10);
  EXPECT_EQ(file->Position(), 10);
  EXPECT_TRUE(file->AtEnd());
  EXPECT_EQ(MessageOf([&] { ReadInfo(*file); }), messages::kReadBeyondEnd);

  // The in-memory file must refuse with the same message, or tests that use it would accept seeks
  // that a real file rejects.
  MemoryFile memory("abcd");
  EXPECT_EQ(MessageOf([&] { memory.Seek(-1); }), "I/O error " + std::to_string(EINVAL));
}

TEST_F(PosixFiles, WrittenBytesReadBackThroughTheSameHandleAndAfterReopening) {
  const std::string path = dir.File("new.vqf");
  auto file = files.CreateNew(path);
  WriteInfo(*file, kNameId);
  WriteLen(*file, 3);
  WriteLine(*file, "abc");
  file->Seek(0);
  EXPECT_EQ(ReadInfo(*file), kNameId);
  // Overwrite bytes the read-ahead already holds; the next read must see the new ones.
  file->Seek(1);
  WriteLine(*file, "XY");
  file->Seek(0);
  // The N and E of NAME remain around the two new bytes. The write replaced bytes in place, so the
  // size stays 4 + 4 + 3 = 11.
  EXPECT_EQ(ReadLine(*file, 4), "NXYE");
  EXPECT_EQ(file->Size(), 11);
  file->Close();
  EXPECT_EQ(testing::ReadWholeFile(path), std::string("NXYE\0\0\0\3abc", 11));
}

// A leftover temporary file keeps its bytes until its writer holds the turn and empties it.
TEST_F(PosixFiles, OpenOrCreateKeepsAnExistingFileUntilItIsTruncated) {
  const std::string path = dir.Write("old.vqf", "old contents");
  auto file = files.OpenOrCreate(path);
  EXPECT_EQ(testing::ReadWholeFile(path), "old contents");
  file->Truncate();
  EXPECT_EQ(file->Position(), 0);
  EXPECT_EQ(testing::ReadWholeFile(path), "");
  // The file is empty by now but still exists, and CreateNew must refuse any existing file rather
  // than reuse it.
  EXPECT_EQ(MessageOf([&] { files.CreateNew(path); }), "I/O error " + std::to_string(EEXIST));
}

TEST_F(PosixFiles, WriteToAFullDeviceSaysDiskFull) {
  // /dev/full is a Linux device on which writes fail with ENOSPC, so the test is skipped where it
  // is absent.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto file = files.OpenReadWrite("/dev/full");
  // The failure must surface from the write itself; an error that waited for Close would not be
  // caught here.
  EXPECT_EQ(MessageOf([&] { WriteLine(*file, "x"); }), "Disk full");
}

TEST_F(PosixFiles, ClosedFileRefusesWorkAndClosesOnce) {
  auto file = files.OpenReadOnly(dir.Write("f", "abcd"));
  file->Close();
  // A second Close does nothing, so cleanup code may close a file that has already been closed.
  EXPECT_NO_THROW(file->Close());
  EXPECT_EQ(MessageOf([&] { file->Position(); }), "I/O error " + std::to_string(EBADF));
}

// Like every other member, they raise; the number stays, so a caller can let a missing file go.
TEST_F(PosixFiles, DeleteAndRenameRaiseWhyTheyFailed) {
  const std::string path = dir.Write("a", "x");
  EXPECT_NO_THROW(files.Rename(path, dir.File("b")));
  // The first rename moved the file to "b", so its old name is now the missing one. In the next
  // call the source exists and the target's folder is missing, which gives the other message.
  EXPECT_EQ(MessageOf([&] { files.Rename(path, dir.File("c")); }), "File not found");
  EXPECT_EQ(MessageOf([&] { files.Rename(dir.File("b"), dir.File("no-dir/c")); }), "Invalid filename");
  EXPECT_NO_THROW(files.Delete(dir.File("b")));
  // MessageOf returns only the text, so this case catches the exception itself to reach the error
  // number.
  try {
    files.Delete(dir.File("b"));
    ADD_FAILURE() << "a missing file was deleted";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.Number(), ENOENT);
    EXPECT_EQ(std::string(error.what()), "File not found");
  }
  // An empty folder at the end shows that the failed renames left nothing under their target
  // names.
  EXPECT_EQ(testing::Names(dir.Path()), std::vector<std::string>{});
}

TEST_F(PosixFiles, PositionsBeyondFourGibibytes) {
  // This is 4294967396. An offset cut to 32 bits would become 100, which lies in the hole and
  // reads as zeros instead of the letters.
  constexpr std::int64_t kFar = (std::int64_t{1} << 32) + 100;
  const std::string path = dir.File("sparse");
  const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(descriptor, 0);
  // Writing far past the end leaves a hole before the text, so the file takes little disk space.
  // The result is kept so that the descriptor is closed before the test can skip.
  const bool written = ::pwrite(descriptor, "FARAWAY", 7, kFar) == 7;
  ::close(descriptor);
  if (!written) GTEST_SKIP() << "no sparse files here";

  auto file = files.OpenReadOnly(path);
  EXPECT_EQ(file->Size(), kFar + 7);
  file->Seek(kFar);
  EXPECT_EQ(ToString(ReadInfo(*file)), "FARA");
  EXPECT_EQ(file->Position(), kFar + 4);
  EXPECT_EQ(ReadLine(*file, 3), "WAY");
  EXPECT_TRUE(file->AtEnd());
}

// A hole the file system reports is all zeros up to where it ends; data is never called a
// hole. A file system that reports no holes answers with the position itself.
TEST_F(PosixFiles, HoleEndPassesOnlyOverHoles) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  const std::string path = dir.File("holes");
  const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(descriptor, 0);
  // The layout is data at 0, a hole, data at 2 MiB, then a hole that ftruncate extends to 4 MiB.
  const bool written = ::pwrite(descriptor, "head", 4, 0) == 4 &&
                       ::pwrite(descriptor, "data", 4, 2 * kMiB) == 4 &&
                       ::ftruncate(descriptor, 4 * kMiB) == 0;
  ::close(descriptor);
  ASSERT_TRUE(written);

  auto file = files.OpenReadOnly(path);
  EXPECT_EQ(file->HoleEnd(0), 0);
  EXPECT_EQ(file->HoleEnd(2 * kMiB + 2), 2 * kMiB + 2);
  const std::int64_t middle = file->HoleEnd(kMiB);
  const std::int64_t tail = file->HoleEnd(3 * kMiB);
  // Both answers equal to the positions asked about mean that holes are not reported here, so
  // there is nothing left to measure. One such answer alone does not skip the test.
  if (middle == kMiB && tail == 3 * kMiB) GTEST_SKIP() << "this file system reports no holes";
  // Holes are whole blocks of the file system, so the data's block begins at or before it.
  EXPECT_GT(middle, kMiB);
  EXPECT_LE(middle, 2 * kMiB);
  // No data follows the last hole, so it ends at the file size.
  EXPECT_EQ(tail, 4 * kMiB);
  // A position past the end is in no hole and comes back unchanged.
  EXPECT_EQ(file->HoleEnd(4 * kMiB + 10), 4 * kMiB + 10);
  // Zeros held in memory are data like any other, so the position comes back even though every
  // byte is zero.
  EXPECT_EQ(MemoryFile(std::string(100, '\0')).HoleEnd(10), 10);
}

}  // namespace
}  // namespace belvane
