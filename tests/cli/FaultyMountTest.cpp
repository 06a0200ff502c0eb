// `belvane-cli` through a FUSE file system of our own that misbehaves as some drivers do
// (tests/fuse/FaultyFs.cpp), mounted by root in a private mount namespace that ends with the
// run: one whose reads end at 3 MiB of an 8 MiB song, and one that reads back zeros for what
// was just written. No write may be reported done, and the song must stay as it was, with
// nothing left beside it. Where the machine cannot mount it, the test says why and skips.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
constexpr const char* kUnshare = "/usr/bin/unshare";
// What the file system's program exits with when it cannot mount.
constexpr int kCannotMount = 125;
constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::string kSong = SampleVqf("Title", 8 * kMiB);

class FaultyMountTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef BELVANE_FAULTY_FS_PATH
    GTEST_SKIP() << "built without libfuse3's headers (libfuse3-dev), so without the faulty file system";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system in a private namespace needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
      GTEST_SKIP() << "no /dev/fuse to mount a FUSE file system with";
    if (::access(kUnshare, X_OK) != 0) GTEST_SKIP() << kUnshare << " (util-linux) is not installed";
    folder = work.File("folder");
    mount = work.File("mount");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
    WriteWholeFile(folder + "/s.vqf", kSong);
#endif
  }

  // Runs the companion with `args` through the file system mounted in `mode`.
  ProcessResult Through(const std::string& mode, const std::vector<std::string>& args,
                        const std::string& input = "") {
    std::vector<std::string> command{"--mount", "--propagation", "private", "--"};
#ifdef BELVANE_FAULTY_FS_PATH
    command.insert(command.end(), {BELVANE_FAULTY_FS_PATH, mode, folder, mount, "--", kCli});
#endif
    command.insert(command.end(), args.begin(), args.end());
    ProcessOptions options;
    options.input = input;
    return RunProcess(kUnshare, command, options);
  }

  void ExpectTheSongAsItWas() {
    EXPECT_TRUE(ReadWholeFile(folder + "/s.vqf") == kSong) << "the song changed";
    EXPECT_EQ(Names(folder), std::vector<std::string>{"s.vqf"});
  }

  TempDir work;
  std::string folder;
  std::string mount;
};

const std::string kEndsEarly = "reads-end-at=" + std::to_string(3 * kMiB);
const char* const kZeros = "new-files-read-as-zeros";

TEST_F(FaultyMountTest, ASongWhoseReadsEndEarlyIsNeverCut) {
  const std::string song = mount + "/s.vqf";
  const ProcessResult write = Through(kEndsEarly, {"write", "--title=NEW", song});
  if (write.exitCode == kCannotMount)
    GTEST_SKIP() << "the FUSE file system cannot be mounted here: " << write.err;
  EXPECT_EQ(write.exitCode, 1) << write.err;
  EXPECT_EQ(write.err,
            "belvane-cli: " + song + ": File changed or could not be read whole while it was written\n");
  ExpectTheSongAsItWas();

  const ProcessResult apply =
      Through(kEndsEarly, {"apply", "-"}, R"({"file": ")" + song + R"(", "title": "NEW"})");
  EXPECT_EQ(apply.exitCode, 1) << apply.err;
  EXPECT_EQ(apply.out, "failed " + song + "\n");
  ExpectTheSongAsItWas();
}

TEST_F(FaultyMountTest, ANewVersionThatReadsBackWrongIsNeverPutInPlace) {
  const std::string song = mount + "/s.vqf";
  const ProcessResult write = Through(kZeros, {"write", "--title=NEW", song});
  if (write.exitCode == kCannotMount)
    GTEST_SKIP() << "the FUSE file system cannot be mounted here: " << write.err;
  EXPECT_EQ(write.exitCode, 1) << write.err;
  EXPECT_EQ(write.err, "belvane-cli: " + song + ": The new version did not read back as written\n");
  ExpectTheSongAsItWas();

  const ProcessResult show = Through(kZeros, {"show", "--json", song});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find(R"("title": "Title")"), std::string::npos) << show.out;
}

}  // namespace
}  // namespace belvane::testing
