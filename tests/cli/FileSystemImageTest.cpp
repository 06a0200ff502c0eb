// `belvane-cli write` on file systems unlike the build machine's: a case-folding ext4
// folder, and FAT and exFAT sticks, each an image mounted in a temporary folder. The kernel
// mounts an image where it can; an exFAT stick falls back to its FUSE driver, a real
// case-insensitive file system that even gives one file another inode under each spelling.
// Only root may mount them; where neither way works, the test says so and skips.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/RenameWithoutReplacing.h"
#include "tests/support/MountedImage.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;

// The user who owns the stick, and the one who shares it without owning it.
constexpr int kOwner = 1000;
constexpr int kOtherUser = 1001;

const ImageKind kCaseFoldingExt4{"Ext4", "/usr/sbin/mkfs.ext4", {"-q", "-O", "casefold"}, "ext4", {}};
// FAT is the kernel's alone: fusefat refuses a write past the end of a file, which a real
// FAT stick takes, and stalls for good when it serves several requests at once.
const ImageKind kFat{"Fat", "/usr/sbin/mkfs.vfat", {}, "vfat", {}};
// allow_other lets a user who did not mount the stick reach it, as the kernel's mount does.
const FuseDriver kExFatFuse{"/usr/sbin/mount.exfat-fuse", {}, "allow_other,", true};
const ImageKind kExFat{"ExFat", "/usr/sbin/mkfs.exfat", {}, "exfat", kExFatFuse};
// Through FUSE alone, also where the kernel has a driver of its own.
const ImageKind kExFatThroughFuse{"ExFatThroughFuse", "/usr/sbin/mkfs.exfat", {}, nullptr, kExFatFuse};

std::string Lower(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// The names as the folder folds them, since a rename may keep either spelling.
std::vector<std::string> FoldedNames(const std::string& directory) {
  std::vector<std::string> names = Names(directory);
  for (auto& name : names) name = Lower(name);
  std::sort(names.begin(), names.end());
  return names;
}

// The spelling the folder lists for `name`: exFAT through FUSE may still serve an earlier
// version of a replaced file under a spelling it no longer lists.
std::string Listed(const std::string& directory, const std::string& name) {
  for (const auto& listed : Names(directory))
    if (Lower(listed) == Lower(name)) return directory + "/" + listed;
  return directory + "/" + name;
}

unsigned ModeOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
  return status.st_mode & 07777u;
}

const std::string kSong = SampleVqf("Song", 5000);
const std::string kOld = SampleVqf("Title", 5000);
const std::string kNew = SampleVqf("New", 5000);
// The header ends before it reaches DATA, so the write fails once the temporary file exists.
const std::string kCutShort = kOld.substr(0, kOld.find("DATA") - 3);

// Which version a file holds, named, so a failure says so in a line rather than in bytes.
std::string VersionOf(const std::string& path) {
  if (!std::filesystem::exists(path)) return "missing";
  const std::string bytes = ReadWholeFile(path);
  for (const auto& [name, version] : std::vector<std::pair<const char*, std::string>>{
           {"old", kOld}, {"new", kNew}, {"song", kSong}, {"cut short", kCutShort}}) {
    if (bytes == version) return name;
  }
  return "other bytes (" + std::to_string(bytes.size()) + ")";
}

ProcessResult Write(const std::string& directory, std::vector<std::string> args, int user = -1) {
  args.insert(args.begin(), {"write", "--title=New"});
  ProcessOptions options;
  options.cwd = directory;
  options.user = user;
  return RunProcess(kCli, args, options);
}

struct FoldCase {
  const char* name;
  std::vector<std::string> entries;
  bool songWritten;
  // The song's name as the folder stores it.
  const char* stored = "~Temporary.vqf";
};

const std::vector<FoldCase> kFoldCases{
    {"SongNotSelected", {"a.vqf"}, false},
    {"SongSelectedUnderAnotherCase", {"a.vqf", "~TEMPORARY.VQF"}, true},
    {"SongSelectedUnderTheTemporaryName", {"~temporary.vqf", "a.vqf"}, true},
    {"SongStoredUnderTheTemporaryNameSelectedUnderAnother",
     {"a.vqf", "~TEMPORARY.VQF"},
     true,
     "~temporary.vqf"},
};

// A song whose name folds to the temporary name keeps its content, or gets its new version.
void ExpectSongKept(const std::string& folder, const FoldCase& foldCase) {
  SCOPED_TRACE(foldCase.name);
  WriteWholeFile(folder + "/a.vqf", kOld);
  WriteWholeFile(folder + "/" + foldCase.stored, kSong);

  const ProcessResult result = Write(folder, foldCase.entries);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(VersionOf(folder + "/a.vqf"), "new");
  EXPECT_EQ(VersionOf(Listed(folder, "~temporary.vqf")), foldCase.songWritten ? "new" : "song");
  EXPECT_EQ(FoldedNames(folder), (std::vector<std::string>{"a.vqf", "~temporary.vqf"}));
}

TEST(FileSystemImageTest, ACaseFoldingFolderKeepsASongNamedLikeTheTemporaryFile) {
  MountedImage image(kCaseFoldingExt4, "rw");
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  for (const auto& foldCase : kFoldCases) {
    const std::string folder = image.Path() + "/" + foldCase.name;
    std::filesystem::create_directory(folder);
    const ProcessResult folding = RunProcess("/usr/bin/chattr", {"+F", folder});
    if (folding.exitCode != 0) GTEST_SKIP() << "chattr +F failed: " << folding.err;
    ExpectSongKept(folder, foldCase);
  }
}

// A FAT-like stick, shared the way a desktop mounts one for its user: every file shows the
// mount's owner and mode, and nobody may change them.
class StickTest : public ::testing::TestWithParam<ImageKind> {};

const std::string kShared = "uid=" + std::to_string(kOwner) + ",gid=" + std::to_string(kOwner) + ",umask=000";

// A user who does not own the stick may not change a mode: a write goes through all the same,
// and leaves nothing behind.
TEST_P(StickTest, TakesWritesFromAnotherUser) {
  MountedImage image(GetParam(), kShared);
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  SCOPED_TRACE(image.How());
  const std::string folder = image.Path();
  WriteWholeFile(folder + "/a.vqf", kOld);
  WriteWholeFile(folder + "/b.vqf", kOld);

  const ProcessResult result = Write(folder, {"a.vqf", "b.vqf"}, kOtherUser);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(VersionOf(folder + "/a.vqf"), "new");
  EXPECT_EQ(VersionOf(folder + "/b.vqf"), "new");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

// The temporary file holds nothing that exists nowhere else; on a full stick its space counts.
TEST_P(StickTest, AFailedWriteLeavesNothingBehind) {
  MountedImage image(GetParam(), kShared);
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  SCOPED_TRACE(image.How());
  const std::string folder = image.Path();
  for (const int user : {-1, kOtherUser}) {
    SCOPED_TRACE(user < 0 ? "as root" : "as another user");
    WriteWholeFile(folder + "/a.vqf", kCutShort);

    const ProcessResult result = Write(folder, {"a.vqf"}, user);

    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("belvane-cli: a.vqf: "), std::string::npos) << result.err;
    EXPECT_EQ(VersionOf(folder + "/a.vqf"), "cut short");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"a.vqf"});
  }
}

// Every file shows the mount's mode, so the new version shows no more permission than the old
// one although its mode could not be set: the write goes through, whatever the mount's mask.
TEST_P(StickTest, ShowsTheMountsModeAfterAWrite) {
  for (const unsigned mask : {0000u, 0022u, 0077u}) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%03o", mask);
    SCOPED_TRACE(std::string("umask=") + octal);
    MountedImage image(
        GetParam(), "uid=" + std::to_string(kOwner) + ",gid=" + std::to_string(kOwner) + ",umask=" + octal);
    if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
    SCOPED_TRACE(image.How());
    const std::string file = image.Path() + "/a.vqf";
    WriteWholeFile(file, kOld);
    const unsigned shown = ModeOf(file);
    ASSERT_EQ(shown & 0777u & mask, 0u);

    const ProcessResult result = Write(image.Path(), {"a.vqf"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(VersionOf(file), "new");
    EXPECT_EQ(ModeOf(file), shown);
    EXPECT_EQ(Names(image.Path()), std::vector<std::string>{"a.vqf"});
  }
}

std::string KindName(const ::testing::TestParamInfo<ImageKind>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(FileSystemImageTest, StickTest, ::testing::Values(kFat, kExFat), KindName);

class FoldingStickTest : public ::testing::TestWithParam<ImageKind> {};

TEST_P(FoldingStickTest, KeepsASongNamedLikeTheTemporaryFile) {
  MountedImage image(GetParam(), kShared);
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  SCOPED_TRACE(image.How());
  for (const auto& foldCase : kFoldCases) {
    const std::string folder = image.Path() + "/" + foldCase.name;
    std::filesystem::create_directory(folder);
    ExpectSongKept(folder, foldCase);
  }
}

// exFAT through FUSE gives one file another inode under each spelling, so only the folder's
// listing can tell a song from a leftover there.
INSTANTIATE_TEST_SUITE_P(FileSystemImageTest, FoldingStickTest, ::testing::Values(kFat, kExFat), KindName);

// Whether the stick's driver still serves the folder: exFAT through FUSE gives up the whole
// mount when a rename replaces a file held open under another spelling.
bool StillMounted(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  return !error;
}

// The song's writer and another file's writer of its folder, started together: nobody may hold
// the song open under the temporary name while its writer replaces it.
TEST(FileSystemImageTest, ASongNamedLikeTheTemporaryFileKeepsItsNameWhileAnotherFileIsWritten) {
  MountedImage image(kExFatThroughFuse, kShared);
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  const std::size_t songStream = std::size_t{1} << 20;
  const std::string song = SampleVqf("Song", songStream);
  const std::string newSong = SampleVqf("New", songStream);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string folder = image.Path() + "/round" + std::to_string(round);
    std::filesystem::create_directory(folder);
    WriteWholeFile(folder + "/~TEMPORARY.VQF", song);
    WriteWholeFile(folder + "/a.vqf", kOld);

    // The song's writer first in most rounds, so the other one comes while it holds its turn.
    const bool songFirst = round % 4 != 3;
    ProcessResult songWrite;
    ProcessResult otherWrite;
    std::thread first([&] {
      (songFirst ? songWrite : otherWrite) = Write(folder, {songFirst ? "~TEMPORARY.VQF" : "a.vqf"});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 5));
    std::thread second([&] {
      (songFirst ? otherWrite : songWrite) = Write(folder, {songFirst ? "a.vqf" : "~TEMPORARY.VQF"});
    });
    first.join();
    second.join();

    ASSERT_TRUE(StillMounted(folder)) << "the stick was dropped";
    EXPECT_EQ(songWrite.exitCode, 0) << songWrite.err;
    EXPECT_EQ(otherWrite.exitCode, 0) << otherWrite.err;
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"a.vqf", "~TEMPORARY.VQF"}));
    EXPECT_EQ(VersionOf(folder + "/a.vqf"), "new");
    EXPECT_TRUE(ReadWholeFile(folder + "/~TEMPORARY.VQF") == newSong) << "the song lost its content";
  }
}

// exFAT through FUSE can neither refuse to replace a file in a rename nor make a second link,
// and is FAT besides: a rename there is a copy made whole before the old name goes. A taken
// name, also in another case, is refused with nothing touched; a free one gets the song, and
// only the new name stays.
TEST(FileSystemImageTest, ARenameOnExFatThroughFuseCopiesAndNeverReplacesAFile) {
  MountedImage image(kExFatThroughFuse, kShared);
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  const std::string folder = image.Path();
  WriteWholeFile(folder + "/a.vqf", kOld);
  WriteWholeFile(folder + "/b.vqf", kSong);
  for (const std::string taken : {"b.vqf", "B.VQF"}) {
    SCOPED_TRACE(taken);
    try {
      RenameWithoutReplacing(RealFileSystem(), folder + "/a.vqf", taken);
      ADD_FAILURE() << "renamed";
    } catch (const IoError& error) {
      EXPECT_EQ(error.what(), std::string(messages::kNameTaken));
    }
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"a.vqf", "b.vqf"}));
    EXPECT_EQ(VersionOf(folder + "/a.vqf"), "old");
    EXPECT_EQ(VersionOf(folder + "/b.vqf"), "song");
  }

  RenameWithoutReplacing(RealFileSystem(), folder + "/a.vqf", "c.vqf");

  EXPECT_EQ(Names(folder), (std::vector<std::string>{"b.vqf", "c.vqf"}));
  EXPECT_EQ(VersionOf(folder + "/c.vqf"), "old");
  EXPECT_EQ(VersionOf(folder + "/b.vqf"), "song");
}

}  // namespace
}  // namespace belvane::testing
