// Another program cuts or grows a song while `belvane-cli write` or `apply` copies it, on
// tmpfs and on ext4: the companion is stopped at the first copy of the stream, or at the
// first sync (the copy done), while the test changes the file, so the race is met every
// time. The file must be refused, left as the other program made it, and nothing left behind.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/MountedImage.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
// Must stay above kMeddlings, whose entries are built from kOld and kMore when the program starts,
// in order of definition.
const std::string kOld = SampleVqf("Title", std::size_t{4} << 20);
const std::string kRefused =
    "belvane-cli: s.vqf: File changed or could not be read whole while it was written\n";
const std::string kMore = "a few more bytes";

// A failed ASSERT here returns from Append alone; the test body runs on with the failure recorded.
void Append(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  ASSERT_NE(file, nullptr);
  std::fputs(kMore.c_str(), file);
  ASSERT_EQ(std::fclose(file), 0);
}

struct Meddling {
  const char* name;
  long systemCall;
  std::function<void(const std::string& path)> change;
  // The file's exact bytes after the refused run.
  std::string left;
};

struct Command {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
};

struct Place {
  const char* name;
  bool onExt4Image;
};

// GoogleTest finds these overloads by argument type, so they must share the types' namespace;
// failures then print a short name.
void PrintTo(const Meddling& meddling, std::ostream* out) { *out << meddling.name; }
void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }
void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

// A cut leaves the first 100 bytes of kOld, growth leaves kOld plus the 16 bytes of kMore.
const Meddling kMeddlings[] = {
    {"CutAsTheCopyBegins", SYS_copy_file_range,
     [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 100), 0); }, kOld.substr(0, 100)},
    {"GrownAsTheCopyBegins", SYS_copy_file_range, Append, kOld + kMore},
    {"CutOnceCopied", SYS_fsync, [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 100), 0); },
     kOld.substr(0, 100)},
};

// Both commands print kRefused on the error stream; only apply also reports the file on standard
// output.
const Command kCommands[] = {
    {"Write", {"write", "--title=New", "s.vqf"}, "", ""},
    {"Apply", {"apply", "-"}, R"({"file": "s.vqf", "title": "New"})", "failed s.vqf\n"},
};

const Place kPlaces[] = {{"Tmpfs", false}, {"Ext4", true}};

class ChangedSourceTest : public ::testing::TestWithParam<std::tuple<Place, Meddling, Command>> {};

TEST_P(ChangedSourceTest, RefusesTheFileAndLeavesItAsTheOtherProgramMadeIt) {
  const auto& [place, meddling, command] = GetParam();
  if (!CanFailDirectorySyncs()) GTEST_SKIP() << "no seccomp supervisor for this machine's system calls";
  // Locals are destroyed in reverse order, so scratch goes before the image that may hold it.
  std::unique_ptr<MountedImage> image;
  std::unique_ptr<TempDir> scratch;
  if (place.onExt4Image) {
    image = std::make_unique<MountedImage>(kExt4Image, "");
    if (!image->Mounted()) GTEST_SKIP() << "no ext4 image here: " << image->WhyNot();
    scratch = std::make_unique<TempDir>(image->Path());
  } else {
    if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no tmpfs at /dev/shm";
    scratch = std::make_unique<TempDir>("/dev/shm");
  }
  const std::string path = scratch->Write("s.vqf", kOld);
  ProcessOptions options;
  options.cwd = scratch->Path();
  options.input = command.input;
  options.onSystemCall.number = meddling.systemCall;
  bool changed = false;
  options.onSystemCall.then = [&] {
    meddling.change(path);
    // Records that the hook ran, even if an ASSERT inside the change failed.
    changed = true;
  };

  const ProcessResult result = RunProcess(kCli, command.args, options);

  EXPECT_TRUE(changed) << "the companion never made the call the change waits for";
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.out, command.out);
  EXPECT_EQ(result.err, kRefused);
  EXPECT_EQ(ReadWholeFile(path), meddling.left);
  EXPECT_EQ(Names(scratch->Path()), std::vector<std::string>{"s.vqf"});
}

// Two places, three changes and two commands give 12 tests, named like Tmpfs_CutOnceCopied_Write.
// GoogleTest needs these names unique.
INSTANTIATE_TEST_SUITE_P(PlacesMeddlingsAndCommands, ChangedSourceTest,
                         ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::ValuesIn(kMeddlings),
                                            ::testing::ValuesIn(kCommands)),
                         [](const auto& testInfo) {
                           return std::string(std::get<0>(testInfo.param).name) + "_" +
                                  std::get<1>(testInfo.param).name + "_" + std::get<2>(testInfo.param).name;
                         });

}  // namespace
}  // namespace belvane::testing
