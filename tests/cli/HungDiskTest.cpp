// The companion on a mount that never answers: a FUSE file system whose daemon mounts it and
// reads no request, in a private mount namespace. `show`, `show -r` and `write --wait` each
// say once, within the time they give it, that the disk does not answer, and nothing else of
// what they print changes; Ctrl+C ends `show` and a `rename` that handles it; and once the
// daemon has died, the file on the mount gets the system's own error.
//
// The test runs this same program again under `unshare --mount` with --inside-hung-disk,
// where the mount is made and the companion started beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HungMount.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

constexpr const char* kInsideFlag = "--inside-hung-disk";
// The inner run's exit status when the mount itself cannot be made here.
constexpr int kCannotMount = 77;
constexpr const char* kNoAnswer = "no answer from the disk for 10 s";
// Bounds far beyond what each step needs; only a hang reaches them.
constexpr auto kRunLimit = std::chrono::seconds(240);
constexpr auto kNoticeLimit = std::chrono::seconds(60);
constexpr auto kEndLimit = std::chrono::seconds(30);
// The first for the commands that end when its daemon does; one each for those that Ctrl+C
// ends. FUSE lets one lookup of a folder at a time wait for the daemon, killably; the others
// wait behind it in a way nothing but its end ends.
constexpr const char* kMountPoints[] = {"hung", "stuck", "stopped"};

TEST(HungDiskTest, TheCompanionSaysOnceThatTheDiskDoesNotAnswerAndCtrlCEndsIt) {
  if (const auto why = WhyNoHungMount()) GTEST_SKIP() << *why;
  TempDir work;
  for (const char* mountPoint : kMountPoints) ASSERT_EQ(::mkdir(work.File(mountPoint).c_str(), 0700), 0);
  const std::string log = work.File("inside.log");
  ProcessOptions options;
  options.cwd = work.Path();
  options.outputFile = log;
  options.errorFile = log;

  const std::optional<int> status = RunInPrivateMounts({kInsideFlag}, options, kRunLimit);

  const std::string said = ReadWholeFile(log);
  ASSERT_TRUE(status) << "the companion hung on the mount that does not answer:\n" << said;
  if (*status == kCannotMount) GTEST_SKIP() << said;
  EXPECT_EQ(*status, 0) << said;
  // The mounts lived only in the namespace, which ended with the run.
  for (const char* mountPoint : kMountPoints)
    EXPECT_EQ(Names(work.File(mountPoint)), std::vector<std::string>{});
}

// Inside the namespace, in the work folder, with the mounts at kMountPoints.

const std::string kOld = FileWith({});
const std::string kNew = FileWith(With([](Tags& tags) { tags.title = "New"; }));

// One companion started beside the hung mount, its output kept in files of its own.
class Started {
 public:
  Started(std::string name, const std::vector<std::string>& args) : name_(std::move(name)) {
    ProcessOptions options;
    options.outputFile = name_ + ".out";
    options.errorFile = name_ + ".err";
    pid_ = StartProcess(BELVANE_CLI_PATH, args, options);
  }

  // Whether its standard error has said `text` within the limit.
  bool Says(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + kNoticeLimit;
    while (Err().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  std::optional<int> Ended() const { return WaitOrKill(pid_, kEndLimit); }
  void Signal(int signal) const { ::kill(pid_, signal); }
  std::string Out() const { return ReadWholeFile(name_ + ".out"); }
  std::string Err() const { return ReadWholeFile(name_ + ".err"); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

ProcessResult RunAgain(const std::vector<std::string>& args) { return RunProcess(BELVANE_CLI_PATH, args); }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class HungDiskInside : public ::testing::Test {
 public:
  explicit HungDiskInside(pid_t daemon) : daemon_(daemon) {}

  void TestBody() override {
    ASSERT_EQ(::mkdir("shown", 0755), 0);
    ASSERT_EQ(::mkdir("written", 0755), 0);
    for (const char* name : {"shown/a.vqf", "shown/b.vqf", "written/a.vqf", "written/b.vqf"})
      WriteWholeFile(name, kOld);
    const std::vector<std::string> showFiles{"show", "shown/a.vqf", "hung/x.vqf", "shown/b.vqf"};
    const std::vector<std::string> showTree{"show", "-r", "shown", "hung"};
    const Started show("show", showFiles);
    const Started tree("tree", showTree);
    const Started write("write",
                        {"write", "--wait=2", "--title=New", "written/a.vqf", "hung/x.vqf", "written/b.vqf"});
    // Ctrl+C is handled by rename, and not by show.
    const Started rename("rename", {"rename", "--to=%{title}", "stuck/y.vqf"});
    const Started stopped("stopped", {"show", "stopped/y.vqf"});

    const std::vector<std::pair<const Started*, std::string>> notices{{&show, "hung/x.vqf"},
                                                                      {&tree, "hung"},
                                                                      {&write, "hung/x.vqf"},
                                                                      {&rename, "stuck/y.vqf"},
                                                                      {&stopped, "stopped/y.vqf"}};
    for (const auto& [started, subject] : notices)
      EXPECT_TRUE(started->Says(Notice(subject))) << started->Name() << " said:\n" << started->Err();
    for (const auto& [interrupted, subject] :
         {std::pair{&rename, "stuck/y.vqf"}, std::pair{&stopped, "stopped/y.vqf"}}) {
      interrupted->Signal(SIGINT);
      EXPECT_EQ(interrupted->Ended(), 128 + SIGINT) << interrupted->Name();
      EXPECT_EQ(interrupted->Err(), Notice(subject)) << interrupted->Name();
    }

    // The daemon's end aborts the mount, and the calls still waiting on it fail.
    ::kill(daemon_, SIGKILL);
    for (const Started* finishing : {&show, &tree, &write}) {
      EXPECT_EQ(finishing->Ended(), 1) << finishing->Name();
      EXPECT_EQ(Count(finishing->Err(), kNoAnswer), 1u) << finishing->Name();
    }
    // What they printed is what they print where the mount answers at once, but the notice.
    for (const auto& [started, args] : {std::pair{&show, showFiles}, std::pair{&tree, showTree}}) {
      const ProcessResult again = RunAgain(args);
      EXPECT_EQ(started->Out(), again.out) << started->Name();
      EXPECT_EQ(started->Err(), Notice(started == &show ? "hung/x.vqf" : "hung") + again.err)
          << started->Name();
    }
    EXPECT_EQ(write.Out(), "");
    EXPECT_EQ(write.Err(),
              Notice("hung/x.vqf") +
                  "belvane-cli: hung/x.vqf: I/O error 107 (Transport endpoint is not connected)\n");
    EXPECT_TRUE(ReadWholeFile("written/a.vqf") == kNew);
    EXPECT_TRUE(ReadWholeFile("written/b.vqf") == kNew);
  }

 private:
  static std::string Notice(const std::string& subject) {
    return "belvane-cli: " + subject + ": " + kNoAnswer + "\n";
  }

  pid_t daemon_;
};

int RunInside(char** argv) {
  std::vector<pid_t> daemons;
  for (const char* mountPoint : kMountPoints) {
    daemons.push_back(StartHungDaemon(mountPoint));
    if (daemons.back() < 0) return kCannotMount;
  }
  const pid_t daemon = daemons.front();
  ::testing::RegisterTest("HungDiskInside", "SaysSoAndEndsOnCtrlC", nullptr, nullptr, __FILE__, __LINE__,
                          [daemon]() -> HungDiskInside* { return new HungDiskInside(daemon); });
  // Only the test registered here: the outer one would start this run again.
  char filter[] = "--gtest_filter=HungDiskInside.*";
  char* innerArgv[] = {argv[0], filter, nullptr};
  int innerArgc = 2;
  ::testing::InitGoogleTest(&innerArgc, innerArgv);
  const int result = RUN_ALL_TESTS();
  for (const pid_t each : daemons) {
    ::kill(each, SIGKILL);
    WaitOrKill(each, kEndLimit);
  }
  for (const char* mountPoint : kMountPoints) ::umount2(mountPoint, MNT_DETACH);
  std::fflush(stdout);
  return result;
}

}  // namespace
}  // namespace belvane::testing

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], belvane::testing::kInsideFlag) == 0)
    return belvane::testing::RunInside(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
