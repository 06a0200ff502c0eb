// A new version takes a file's place only as a whole copy of the file as it was opened, and
// only once it reads back from the disk as it was written: a source that ends early, shrinks,
// grows or is replaced while it is copied, and a disk that gives back other bytes, each
// refuse the file, leave it as the other program left it, and leave nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "io/IoError.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/Batch.h"

namespace belvane::testing {
namespace {

constexpr std::size_t kStream = 30000;
const std::string kOld = SampleVqf("Title", kStream);

TagEdits NewTitle() {
  TagEdits edits;
  edits.Title = {true, "A longer new title"};
  return edits;
}

struct Meddling {
  const char* name;
  // Sets up the file system the batch runs through.
  std::function<void(FailingFileSystem&)> fileSystem;
  // Done to the folder once, as the copy of the stream begins.
  std::function<void(const TempDir&)> duringTheCopy;
  std::string message;
  // What a.vqf holds afterwards: kOld unless the meddling changed it.
  std::function<std::string()> left;
};

void PrintTo(const Meddling& meddling, std::ostream* out) { *out << meddling.name; }

void Nothing(FailingFileSystem&) {}
void NoOne(const TempDir&) {}
std::string Old() { return kOld; }

class WholeCopyTest : public ::testing::TestWithParam<Meddling> {};

TEST_P(WholeCopyTest, RefusesTheFileAndLeavesItAsTheOtherProgramLeftIt) {
  const Meddling& meddling = GetParam();
  TempDir dir;
  dir.Write("a.vqf", kOld);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  meddling.fileSystem(fileSystem);
  std::vector<std::string> failures;
  BatchCallbacks callbacks;
  bool meddled = false;
  callbacks.Progress = [&](int) {
    if (!meddled) meddling.duringTheCopy(dir);
    meddled = true;
  };
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure kind) {
    EXPECT_EQ(kind, FileAfterFailure::Kept);
    failures.push_back(FailureMessage(name, reason));
  };
  BatchOptions options;
  options.Directory = dir.Path();

  EXPECT_EQ(WriteBatch(EntriesWith({"a.vqf"}, NewTitle()), callbacks, options, fileSystem), 1);

  EXPECT_EQ(failures, std::vector<std::string>{"Error in a.vqf - " + meddling.message});
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), meddling.left());
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeCopyTest,
    ::testing::Values(
        Meddling{"ReadsEndEarly",
                 [](FailingFileSystem& files) { files.EndReadsAt(kOld.size() - kStream / 2); }, NoOne,
                 messages::kChangedWhileWritten, Old},
        Meddling{"CutShort", Nothing,
                 [](const TempDir& dir) { ASSERT_EQ(::truncate(dir.File("a.vqf").c_str(), 100), 0); },
                 messages::kChangedWhileWritten, [] { return kOld.substr(0, 100); }},
        Meddling{"Grown", Nothing,
                 [](const TempDir& dir) {
                   std::FILE* file = std::fopen(dir.File("a.vqf").c_str(), "ab");
                   ASSERT_NE(file, nullptr);
                   std::fputs("more", file);
                   std::fclose(file);
                 },
                 messages::kChangedWhileWritten, [] { return kOld + "more"; }},
        Meddling{"ReplacedUnderItsName", Nothing,
                 [](const TempDir& dir) {
                   dir.Write("other.vqf", SampleVqf("Other", kStream));
                   ASSERT_EQ(std::rename(dir.File("other.vqf").c_str(), dir.File("a.vqf").c_str()), 0);
                 },
                 messages::kChangedWhileWritten, [] { return SampleVqf("Other", kStream); }},
        Meddling{"ReadBackAsZeros", [](FailingFileSystem& files) { files.ReadNewFilesAsZeros(); }, NoOne,
                 messages::kNotReadBack, Old}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
