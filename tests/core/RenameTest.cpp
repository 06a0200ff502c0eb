// A new name for a file in its folder: given in the folder's writer turn, never in another
// file's place, and refused for a name that is no bare name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "io/RenameWithoutReplacing.h"
#include "tests/support/CaseFoldingFileSystem.h"
#include "tests/support/HeldTurn.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

// The error's message, or "" when the file has its new name.
std::string Rename(FileSystem& fileSystem, const std::string& path, const std::string& name,
                   const TurnWaiting& waiting = {}) {
  // Every failure that is a std::exception, a refusal or a turn that timed out alike, becomes
  // text, so a test compares one string however the rename ended.
  try {
    RenameWithoutReplacing(fileSystem, path, name, waiting);
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

// Asks with lstat, so a symbolic link gives its own inode and not its target's. A path that cannot
// be looked up gives 0, which does not pass for the inode noted from a file that was there.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// One name tried on a.vqf. namesAfter is compared as a list, order included, so it is written in
// byte order: digits, then capitals, then small letters.
struct RenameCase {
  const char* name;
  std::string newName;
  std::string message;  // empty: renamed
  std::vector<std::string> namesAfter;
};

// GoogleTest finds this by its name and prints the case's name on a failure in place of the
// struct's raw bytes.
void PrintTo(const RenameCase& renameCase, std::ostream* out) { *out << renameCase.name; }

class RenameTest : public ::testing::TestWithParam<RenameCase> {};

// The folder holds a.vqf and b.vqf; a.vqf is renamed.
TEST_P(RenameTest, GivesAFreeNameAndRefusesAnyOther) {
  const RenameCase& renameCase = GetParam();
  TempDir dir;
  const std::string a = dir.Write("a.vqf", "song a");
  dir.Write("b.vqf", "song b");
  const ino_t inode = InodeOf(a);

  EXPECT_EQ(Rename(RealFileSystem(), a, renameCase.newName), renameCase.message);

  EXPECT_EQ(Names(dir.Path()), renameCase.namesAfter);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), "song b");
  // A refusal leaves the song at its old path, so that is where it is looked for. The same bytes
  // under the same inode show that the file itself was renamed, not copied to a new one.
  const std::string now = renameCase.message.empty() ? dir.File(renameCase.newName) : a;
  EXPECT_EQ(ReadWholeFile(now), "song a");
  EXPECT_EQ(InodeOf(now), inode);
}

// The name with a zero byte is given its length, 7: b.vqf is 5 bytes, then the zero and the x.
// Without the length the string would stop at the zero and be plain b.vqf, which is refused for
// another reason, as taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTest,
    ::testing::Values(RenameCase{"FreeName", "01 - Night Train.vqf", "", {"01 - Night Train.vqf", "b.vqf"}},
                      RenameCase{"NameOfAnotherFile", "b.vqf", messages::kNameTaken, {"a.vqf", "b.vqf"}},
                      RenameCase{"ItsOwnName", "a.vqf", messages::kNameTaken, {"a.vqf", "b.vqf"}},
                      RenameCase{"Empty", "", messages::kInvalidFilename, {"a.vqf", "b.vqf"}},
                      RenameCase{"Dot", ".", messages::kInvalidFilename, {"a.vqf", "b.vqf"}},
                      RenameCase{"DotDot", "..", messages::kInvalidFilename, {"a.vqf", "b.vqf"}},
                      RenameCase{"WithASlash", "x/b.vqf", messages::kInvalidFilename, {"a.vqf", "b.vqf"}},
                      RenameCase{"WithAZeroByte",
                                 std::string("b.vqf\0x", 7),
                                 messages::kInvalidFilename,
                                 {"a.vqf", "b.vqf"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// b.VQF is a free name where case counts; the refusal comes from the folding file system laid over
// the real one. A plain TEST may share the name RenameTest since the instantiated suite is called
// Cases/RenameTest.
TEST(RenameTest, RefusesANameThatDiffersOnlyInCaseWhereTheFolderIgnoresCase) {
  TempDir dir;
  const std::string a = dir.Write("a.vqf", "song a");
  dir.Write("B.vqf", "song b");
  CaseFoldingFileSystem fileSystem(RealFileSystem());

  EXPECT_EQ(Rename(fileSystem, a, "b.VQF"), messages::kNameTaken);

  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"B.vqf", "a.vqf"}));
  EXPECT_EQ(ReadWholeFile(dir.File("B.vqf")), "song b");
}

TEST(RenameTest, RenamesASymbolicLinkItself) {
  TempDir dir;
  dir.Write("song.vqf", "a song");
  ASSERT_EQ(::symlink("song.vqf", dir.File("link.vqf").c_str()), 0);

  EXPECT_EQ(Rename(RealFileSystem(), dir.File("link.vqf"), "named.vqf"), "");

  // The link's target is relative text and reads the same after the rename. Had the link been
  // followed, song.vqf would have lost its name instead.
  EXPECT_EQ(std::filesystem::read_symlink(dir.File("named.vqf")), "song.vqf");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"named.vqf", "song.vqf"}));
}

TEST(RenameTest, SaysSoWhenTheFileIsMissing) {
  TempDir dir;
  EXPECT_EQ(Rename(RealFileSystem(), dir.File("gone.vqf"), "new.vqf"), messages::kFileNotFound);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
}

TEST(RenameTest, WaitsForTheFoldersTurn) {
  TempDir dir;
  const std::string a = dir.Write("a.vqf", "song a");
  StoppedHolder holder(dir.Path());
  TurnWaiting waiting;
  // Short, so that the refused try ends soon, yet long enough for the second try to get the turn
  // once the holder runs again.
  waiting.Limit = std::chrono::milliseconds(200);

  EXPECT_EQ(Rename(RealFileSystem(), a, "new.vqf", waiting), messages::kTimedOut);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});

  holder.Resume();
  EXPECT_EQ(Rename(RealFileSystem(), a, "new.vqf", waiting), "");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"new.vqf"});
}

// The name is chosen in the turn from the very file renamed: its bytes as read then, a name
// it already has left alone, and a file put at the path while the name is chosen refused.
struct ChosenCase {
  const char* name;
  // What the chooser does with the file it reads, and what it then gives.
  bool swapsTheFile;
  bool givesAName;
  std::string message;
  std::vector<std::string> namesAfter;
};

void PrintTo(const ChosenCase& chosen, std::ostream* out) { *out << chosen.name; }

class RenameAsChosenTest : public ::testing::TestWithParam<ChosenCase> {};

TEST_P(RenameAsChosenTest, RenamesTheFileItsNameWasChosenFrom) {
  const ChosenCase& c = GetParam();
  TempDir dir;
  const std::string a = dir.Write("a.vqf", "Night Train");
  const std::string other = dir.Write("other", "another song");
  std::string read;
  std::string message;
  std::optional<std::string> given;
  try {
    // The chooser gets the open file, not a path, so it reads the first song whatever is put at
    // a.vqf later. The swap comes after the read and moves other onto a.vqf, which is why that
    // case ends with a.vqf alone in the folder.
    given = RenameAsChosen(RealFileSystem(), a, [&](File& file) -> std::optional<std::string> {
      read.resize(static_cast<std::size_t>(file.Size()));
      file.ReadExact(read.data(), read.size());
      if (c.swapsTheFile) std::filesystem::rename(other, a);
      if (!c.givesAName) return std::nullopt;
      return read + ".vqf";
    });
  } catch (const std::exception& error) {
    message = error.what();
  }

  EXPECT_EQ(read, "Night Train");
  EXPECT_EQ(message, c.message);
  // A name comes back only if one was chosen and the rename went through; after an exception given
  // was not assigned and stays empty.
  EXPECT_EQ(given.has_value(), c.givesAName && c.message.empty());
  EXPECT_EQ(Names(dir.Path()), c.namesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameAsChosenTest,
    ::testing::Values(ChosenCase{"ByWhatItHolds", false, true, "", {"Night Train.vqf", "other"}},
                      ChosenCase{"NamedSoAlready", false, false, "", {"a.vqf", "other"}},
                      ChosenCase{
                          "AnotherFileMeanwhile", true, true, messages::kChangedWhileRenamed, {"a.vqf"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RenameAsChosenTest, ChoosesInTheFoldersTurn) {
  TempDir dir;
  const std::string a = dir.Write("a.vqf", "song a");
  StoppedHolder holder(dir.Path());
  TurnWaiting waiting;
  waiting.Limit = std::chrono::milliseconds(200);
  bool asked = false;
  const auto choose = [&](File&) -> std::optional<std::string> {
    asked = true;
    return "new.vqf";
  };

  // The chooser must not run before the turn is held: the writer whose turn it is could still
  // change what it read, and the name would rest on old bytes.
  EXPECT_THROW(RenameAsChosen(RealFileSystem(), a, choose, waiting), TurnTimedOut);
  EXPECT_FALSE(asked) << "asked before the turn came";
  holder.Resume();
  EXPECT_EQ(RenameAsChosen(RealFileSystem(), a, choose, waiting), std::optional<std::string>("new.vqf"));
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace belvane::testing
