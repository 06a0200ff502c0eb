// A file past 4 GiB, where any 32-bit position or size would wrap: shown and written
// through belvane-cli, its stream carried over unchanged.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/LargeFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t kFileSize = 5 * kGiB;
// The source is sparse; the rewritten copy is not, so the disk must hold it whole.
constexpr std::int64_t kRoomNeeded = kFileSize + kGiB;

std::string Header(const std::string& title) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("FILE", "huge.vqf")
      .Data("", 0xFFFFFFFFu)
      .Build();
}

TEST(HugeFile, IsShownAndWrittenWithItsStreamUnchanged) {
  TempDir dir;
  if (FreeBytes(dir.Path()) < kRoomNeeded)
    GTEST_SKIP() << "needs " << kRoomNeeded / kGiB << " GiB free in " << dir.Path();
  const std::string path = dir.File("huge.vqf");
  const std::string oldHeader = Header("Old");
  // Marks on both sides of every 4 GiB boundary a wrapped offset could land on.
  WriteSparseFile(path, oldHeader, kFileSize,
                  {{static_cast<std::int64_t>(oldHeader.size()), "first stream bytes"},
                   {4 * kGiB - 9, "across the 4 GiB mark"},
                   {kFileSize - 4, "last"}});
  const TailHash before = HashFrom(path, static_cast<std::int64_t>(oldHeader.size()));
  ASSERT_EQ(before.length, kFileSize - static_cast<std::int64_t>(oldHeader.size()));

  const ProcessResult shown = RunProcess(BELVANE_CLI_PATH, {"show", path});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("Stereo (2) "), std::string::npos) << shown.out;

  const std::string newTitle = "A longer title, so the stream moves";
  const ProcessResult written = RunProcess(BELVANE_CLI_PATH, {"write", "--title", newTitle, path});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(written.err, "");

  const std::string newHeader = Header(newTitle);
  EXPECT_EQ(ReadHead(path, newHeader.size()), newHeader);
  EXPECT_EQ(HashFrom(path, static_cast<std::int64_t>(newHeader.size())), before);
  EXPECT_NE(RunProcess(BELVANE_CLI_PATH, {"show", path}).out.find(newTitle), std::string::npos);
}

}  // namespace
}  // namespace belvane::testing
