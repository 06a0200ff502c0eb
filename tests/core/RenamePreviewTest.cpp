// What a rename preview says of a list of files, as `rename --dry-run` and the window's
// "Rename from tags" ask it: names taken by files and by the renames before, names let go,
// and on a folder that ignores case, names that differ only in case.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "io/IoError.h"
#include "io/PosixFileSystem.h"
#include "tests/support/CaseFoldingFileSystem.h"
#include "tests/support/TempDir.h"
#include "vqf/RenamePreview.h"

namespace belvane {
namespace {

using testing::CaseFoldingFileSystem;
using testing::ReadWholeFile;
using testing::TempDir;

struct PreviewCase {
  const char* name;
  bool foldsCase;
  std::vector<std::string> files;
  // Each file looked at, in order, and the name its chooser gives.
  std::vector<std::pair<std::string, std::string>> renames;
  // What the preview says of each: the new name, or "refused: " and why.
  std::vector<std::string> said;
};

void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.name; }

class RenamePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(RenamePreviewTest, TellsWhatEachRenameWouldMeet) {
  const PreviewCase& c = GetParam();
  TempDir folder;
  for (const std::string& name : c.files) folder.Write(name, name);
  CaseFoldingFileSystem folding(RealFileSystem());
  FileSystem& fileSystem = c.foldsCase ? static_cast<FileSystem&>(folding) : RealFileSystem();
  RenamePreview preview(fileSystem);
  std::vector<std::string> said;
  for (const auto& [from, to] : c.renames) {
    const PreviewedRename look =
        preview.Look(folder.File(from), [&](File&) { return std::optional<std::string>(to); });
    ASSERT_TRUE(look.Renamed);
    EXPECT_EQ(*look.Renamed, folder.File(to));
    said.push_back(look.Refusal ? "refused: " + *look.Refusal : to);
  }
  EXPECT_EQ(said, c.said);
  for (const std::string& name : c.files)
    EXPECT_EQ(ReadWholeFile(folder.File(name)), name) << "nothing renamed";
}

const std::string kTaken = std::string("refused: ") + messages::kNameTaken;

INSTANTIATE_TEST_SUITE_P(
    Cases, RenamePreviewTest,
    ::testing::Values(PreviewCase{"TwoFilesGivenOneName",
                                  false,
                                  {"a.vqf", "b.vqf"},
                                  {{"a.vqf", "S.vqf"}, {"b.vqf", "S.vqf"}},
                                  {"S.vqf", kTaken}},
                      PreviewCase{
                          "ANameAnotherFileHas", false, {"a.vqf", "S.vqf"}, {{"a.vqf", "S.vqf"}}, {kTaken}},
                      // b goes first, so a may take its name.
                      PreviewCase{"ANameLetGoBefore",
                                  false,
                                  {"a.vqf", "b.vqf"},
                                  {{"b.vqf", "c.vqf"}, {"a.vqf", "b.vqf"}},
                                  {"c.vqf", "b.vqf"}},
                      PreviewCase{"NamesOnlyInCaseApartWhereCaseCounts",
                                  false,
                                  {"a.vqf", "b.vqf", "Song.vqf"},
                                  {{"a.vqf", "song.vqf"}, {"b.vqf", "SONG.vqf"}},
                                  {"song.vqf", "SONG.vqf"}},
                      PreviewCase{"ANameAnotherFileHasInAnotherCase",
                                  true,
                                  {"a.vqf", "Song.vqf"},
                                  {{"a.vqf", "SONG.vqf"}},
                                  {kTaken}},
                      PreviewCase{"TwoFilesGivenOneNameInTwoCases",
                                  true,
                                  {"a.vqf", "b.vqf"},
                                  {{"a.vqf", "Song.vqf"}, {"b.vqf", "SONG.VQF"}},
                                  {"Song.vqf", kTaken}},
                      PreviewCase{"ANameLetGoBeforeInAnotherCase",
                                  true,
                                  {"a.vqf", "b.vqf"},
                                  {{"b.vqf", "c.vqf"}, {"a.vqf", "B.vqf"}},
                                  {"c.vqf", "B.vqf"}}));

}  // namespace
}  // namespace belvane
