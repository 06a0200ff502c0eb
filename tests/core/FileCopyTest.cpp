// Copying between open files and the end checks that avoid an fstat per call: the bytes,
// positions and errors must be those of reading and writing through a buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "io/IoError.h"
#include "io/PosixFileSystem.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/NewFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/Fields.h"

namespace belvane {
namespace {

using testing::CreateEmpty;
using testing::PatternBytes;
using testing::ReadWholeFile;
using testing::TempDir;

constexpr std::size_t kBlock = 10000;

class FileCopy : public ::testing::Test {
 protected:
  // Copies `source` from its position into `target` block by block, as the stream copy does.
  static std::vector<std::size_t> CopyAll(File& source, File& target) {
    std::vector<char> buffer(kBlock);
    std::vector<std::size_t> blocks;
    while (!source.AtEnd()) {
      const std::size_t copied = target.CopyFrom(source, buffer.size(), buffer);
      if (copied == 0) break;
      blocks.push_back(copied);
    }
    return blocks;
  }

  TempDir dir;
  PosixFileSystem files;
};

TEST_F(FileCopy, CopiesBlockByBlockFromEitherKindOfSource) {
  const std::string bytes = PatternBytes(3 * kBlock + 123);
  struct Case {
    const char* name;
    bool fromMemory;
  };
  for (const Case& each : {Case{"posix", false}, Case{"memory", true}}) {
    MemoryFile memory(bytes, 777);
    FilePtr posix = files.OpenReadOnly(dir.Write(std::string(each.name) + ".in", bytes));
    File& source = each.fromMemory ? static_cast<File&>(memory) : *posix;
    const std::string out = dir.File(std::string(each.name) + ".out");
    FilePtr target = CreateEmpty(files, out);
    WriteLine(*target, "HEAD");
    source.Seek(5);

    const auto blocks = CopyAll(source, *target);
    EXPECT_EQ(source.Position(), static_cast<std::int64_t>(bytes.size())) << each.name;
    EXPECT_EQ(target->Position(), static_cast<std::int64_t>(4 + bytes.size() - 5)) << each.name;
    if (!each.fromMemory) {
      EXPECT_EQ(blocks, (std::vector<std::size_t>{kBlock, kBlock, kBlock, 118}));
    }
    std::vector<char> rest(kBlock);
    EXPECT_EQ(target->CopyFrom(source, kBlock, rest), 0u) << "at the end nothing moves";
    target->Close();
    EXPECT_EQ(ReadWholeFile(out), "HEAD" + bytes.substr(5)) << each.name;
  }
}

// Two handles on one file with overlapping ranges: the kernel refuses, the bytes go through
// the buffer instead, exactly as a read then a write would place them.
TEST_F(FileCopy, FallsBackToTheBufferWhereTheKernelRefuses) {
  const std::string path = dir.Write("same", "abcdefghij");
  FilePtr source = files.OpenReadWrite(path);
  FilePtr target = files.OpenReadWrite(path);
  target->Seek(2);
  char buffer[5];
  EXPECT_EQ(target->CopyFrom(*source, sizeof buffer, buffer), 5u);
  EXPECT_EQ(source->Position(), 5);
  EXPECT_EQ(target->Position(), 7);
  target->Close();
  EXPECT_EQ(ReadWholeFile(path), "ababcdehij");
}

TEST_F(FileCopy, ACopyThatCannotBeWrittenSaysDiskFull) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FilePtr source = files.OpenReadOnly(dir.Write("in", PatternBytes(100)));
  FilePtr target = files.OpenReadWrite("/dev/full");
  char buffer[kBlock];
  try {
    target->CopyFrom(*source, sizeof buffer, buffer);
    ADD_FAILURE() << "no error";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), messages::kDiskFull);
  }
}

// What was read once shows a lower bound of the size; a file that grew meanwhile must still
// be seen to its new end, and one that is shorter than asked still fails up front.
TEST_F(FileCopy, EndChecksFollowAFileThatGrows) {
  const std::string path = dir.Write("grows", "0123456789");
  FilePtr file = files.OpenReadOnly(path);
  char all[10];
  file->ReadExact(all, sizeof all);
  EXPECT_TRUE(file->AtEnd());
  EXPECT_FALSE(file->HasBytesLeft(1));

  const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "abc", 3), 3);
  ::close(writer);

  EXPECT_FALSE(file->AtEnd());
  EXPECT_TRUE(file->HasBytesLeft(3));
  EXPECT_FALSE(file->HasBytesLeft(4));
  file->Seek(4);
  EXPECT_TRUE(file->HasBytesLeft(9));
  EXPECT_FALSE(file->HasBytesLeft(10));
  // The short read that met the old end no longer stands for the end.
  char grown[3];
  file->Seek(10);
  file->ReadExact(grown, sizeof grown);
  EXPECT_EQ(std::string(grown, sizeof grown), "abc");
}

}  // namespace
}  // namespace belvane
