// `belvane-cli write` on file systems unlike the build machine's: a case-folding ext4
// folder and a shared FAT stick, each a loop-mounted image. Only root may mount them; where
// the machine cannot, the test says so and skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;

// The user who shares the stick without owning it.
constexpr int kOtherUser = 1001;

// An image file made with `mkfs` and loop-mounted in a temporary folder until destruction.
class MountedImage {
 public:
  MountedImage(const std::string& mkfs, const std::vector<std::string>& mkfsOptions, const std::string& mountOptions) {
    if (::geteuid() != 0) {
      why_ = "only root may loop-mount an image";
      return;
    }
    if (::access(mkfs.c_str(), X_OK) != 0) {
      why_ = mkfs + " is not installed";
      return;
    }
    const std::string image = scratch_.File("image");
    std::filesystem::create_directory(scratch_.File("mount"));
    WriteWholeFile(image, "");
    std::filesystem::resize_file(image, std::uintmax_t{64} << 20);
    std::vector<std::string> args = mkfsOptions;
    args.push_back(image);
    const ProcessResult made = RunProcess(mkfs, args);
    if (made.exitCode != 0) {
      why_ = mkfs + " failed: " + made.err;
      return;
    }
    const ProcessResult mounted = RunProcess("/usr/bin/mount", {"-o", "loop," + mountOptions, image, Path()});
    if (mounted.exitCode != 0) {
      why_ = "this machine cannot mount the image: " + mounted.err;
      return;
    }
    mounted_ = true;
  }
  ~MountedImage() {
    if (mounted_) RunProcess("/usr/bin/umount", {Path()});
  }
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return why_; }
  std::string Path() const { return scratch_.File("mount"); }

 private:
  TempDir scratch_;
  bool mounted_ = false;
  std::string why_;
};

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

ProcessResult Write(const std::string& directory, std::vector<std::string> args, int user = -1) {
  args.insert(args.begin(), {"write", "--title=New"});
  ProcessOptions options;
  options.cwd = directory;
  options.user = user;
  return RunProcess(kCli, args, options);
}

const std::string kSong = SampleVqf("Song", 5000);
const std::string kOld = SampleVqf("Title", 5000);

struct FoldCase {
  const char* name;
  std::vector<std::string> entries;
  bool songWritten;
};

const std::vector<FoldCase> kFoldCases{
    {"SongNotSelected", {"a.vqf"}, false},
    {"SongSelectedUnderAnotherCase", {"a.vqf", "~TEMPORARY.VQF"}, true},
    {"SongSelectedUnderTheTemporaryName", {"~temporary.vqf", "a.vqf"}, true},
};

// A song whose name folds to the temporary name keeps its content, or gets its new version.
void ExpectSongKept(const std::string& folder, const FoldCase& foldCase) {
  SCOPED_TRACE(foldCase.name);
  WriteWholeFile(folder + "/a.vqf", kOld);
  WriteWholeFile(folder + "/~Temporary.vqf", kSong);

  const ProcessResult result = Write(folder, foldCase.entries);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(folder + "/a.vqf"), SampleVqf("New", 5000));
  EXPECT_EQ(ReadWholeFile(folder + "/~temporary.vqf"), foldCase.songWritten ? SampleVqf("New", 5000) : kSong);
  EXPECT_EQ(FoldedNames(folder), (std::vector<std::string>{"a.vqf", "~temporary.vqf"}));
}

TEST(FileSystemImageTest, ACaseFoldingFolderKeepsASongNamedLikeTheTemporaryFile) {
  MountedImage image("/usr/sbin/mkfs.ext4", {"-q", "-O", "casefold"}, "rw");
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  for (const auto& foldCase : kFoldCases) {
    const std::string folder = image.Path() + "/" + foldCase.name;
    std::filesystem::create_directory(folder);
    const ProcessResult folding = RunProcess("/usr/bin/chattr", {"+F", folder});
    if (folding.exitCode != 0) GTEST_SKIP() << "chattr +F failed: " << folding.err;
    ExpectSongKept(folder, foldCase);
  }
}

// Every file on the stick shows the mount's owner and mode, and a user who does not own it
// may not change a mode: a write must go through all the same, and leave nothing behind.
TEST(FileSystemImageTest, ASharedFatStickTakesWritesFromAnotherUser) {
  MountedImage image("/usr/sbin/mkfs.vfat", {}, "uid=1000,umask=000");
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  const std::string folder = image.Path();
  WriteWholeFile(folder + "/a.vqf", kOld);

  const ProcessResult result = Write(folder, {"a.vqf"}, kOtherUser);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(folder + "/a.vqf"), SampleVqf("New", 5000));
  EXPECT_EQ(Names(folder), std::vector<std::string>{"a.vqf"});
}

TEST(FileSystemImageTest, AFatStickKeepsASongNamedLikeTheTemporaryFile) {
  MountedImage image("/usr/sbin/mkfs.vfat", {}, "uid=1000,umask=000");
  if (!image.Mounted()) GTEST_SKIP() << image.WhyNot();
  for (const auto& foldCase : kFoldCases) {
    const std::string folder = image.Path() + "/" + foldCase.name;
    std::filesystem::create_directory(folder);
    ExpectSongKept(folder, foldCase);
  }
}

}  // namespace
}  // namespace belvane::testing
