// --jobs changes how many files are looked at and how many folders are written at once, never
// what is said: every subcommand gives the same bytes on standard output and error and the
// same exit status with --jobs=1 and --jobs=16, over a tree of full, bare, cut, unreadable and
// long-header files, a folder that cannot be listed and a file that is missing. And a folder
// whose turn another writer holds keeps its place in the batch while the other folders go on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HeldTurn.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
// The user every run of the comparison is, so an unreadable file is refused by the system.
constexpr unsigned kUser = 2003;

// A song with every kind of tag the walk reads.
std::string FullSong(const std::string& title) { return SampleVqf(title, 64); }

std::string BareSong() { return VqfBuilder().Comm(1, 96, 44).Data(PatternBytes(64), 64).Build(); }

// A header past the first 4 KiB, which the walk reads a block more for.
std::string LongHeaderSong() {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", "Long")
      .Add("COMT", std::string(100 * 1024, 'c'))
      .Data(PatternBytes(64), 64)
      .Build();
}

void Make(const std::string& path, const std::string& bytes, mode_t mode, unsigned owner) {
  WriteWholeFile(path, bytes);
  if (::chmod(path.c_str(), mode) != 0 || ::chown(path.c_str(), owner, owner) != 0)
    throw std::runtime_error("cannot set up " + path);
}

void Folder(const std::string& path, mode_t mode, unsigned owner) {
  if (::mkdir(path.c_str(), mode) != 0 || ::chmod(path.c_str(), mode) != 0 ||
      ::chown(path.c_str(), owner, owner) != 0)
    throw std::runtime_error("cannot make " + path);
}

// The tree under `root`, the user's but for one file and one folder root keeps to itself.
void MakeTree(const std::string& root) {
  Folder(root + "/tree", 0755, kUser);
  for (const char* folder : {"/tree/a", "/tree/b", "/tree/b/sub", "/tree/d"})
    Folder(root + folder, 0755, kUser);
  Folder(root + "/tree/c_locked", 0700, 0);
  const std::string full = FullSong("Full");
  Make(root + "/tree/a/01 full.vqf", full, 0644, kUser);
  Make(root + "/tree/a/02 bare.vqf", BareSong(), 0644, kUser);
  Make(root + "/tree/a/03 cut.vqf", full.substr(0, full.size() / 2), 0644, kUser);
  Make(root + "/tree/a/04 unreadable.vqf", full, 0600, 0);
  Make(root + "/tree/b/long.vqf", LongHeaderSong(), 0644, kUser);
  Make(root + "/tree/b/sub/x.vqf", FullSong("In sub"), 0644, kUser);
  Make(root + "/tree/c_locked/y.vqf", full, 0644, 0);
  Make(root + "/tree/d/z.vqf", FullSong("Zed"), 0644, kUser);
}

const std::string kApplyInput =
    R"({"file": "tree/a/01 full.vqf", "title": "Applied"}
{"file": "tree/a/02 bare.vqf", "author": "Applied"}
{"file": "tree/a/03 cut.vqf", "title": "Applied"}
{"file": "tree/a/04 unreadable.vqf", "title": "Applied"}
{"file": "tree/b/long.vqf", "title": "Applied"}
{"file": "tree/missing.vqf", "title": "Applied"}
{"file": "tree/d/z.vqf", "title": "Zed"}
)";

struct JobsCase {
  const char* name;
  std::vector<std::string> args;  // before the files
  bool walk = true;               // -r tree tree/missing.vqf after them
  std::string input;
};

void PrintTo(const JobsCase& jobsCase, std::ostream* out) { *out << jobsCase.name; }

ProcessResult RunWithJobs(const JobsCase& c, const std::string& jobs) {
  TempDir dir;
  if (::chmod(dir.Path().c_str(), 0755) != 0) throw std::runtime_error("cannot open " + dir.Path());
  MakeTree(dir.Path());
  std::vector<std::string> args = c.args;
  args.push_back("--jobs=" + jobs);
  if (c.walk) args.insert(args.end(), {"-r", "tree", "tree/missing.vqf"});
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = c.input;
  options.user = static_cast<int>(kUser);
  return RunProcess(kCli, args, options);
}

class JobsTest : public ::testing::TestWithParam<JobsCase> {};

TEST_P(JobsTest, SaysTheSameWithOneJobAsWithSixteen) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run the companion as another user";
  TempDir probe;
  if (::chmod(probe.Path().c_str(), 0755) != 0) GTEST_SKIP() << "cannot open " << probe.Path();
  if (const std::string closed = FolderClosedToOthers(probe.Path()); !closed.empty())
    GTEST_SKIP() << closed << " is closed to other users";
  const ProcessResult one = RunWithJobs(GetParam(), "1");
  const ProcessResult sixteen = RunWithJobs(GetParam(), "16");
  EXPECT_EQ(sixteen.out, one.out);
  EXPECT_EQ(sixteen.err, one.err);
  EXPECT_EQ(sixteen.exitCode, one.exitCode);
  // The tree's faults were met, so the comparison covers them.
  if (GetParam().walk) {
    EXPECT_NE(one.err.find("tree/c_locked"), std::string::npos) << one.err;
  }
  EXPECT_NE(one.err.find("unreadable.vqf"), std::string::npos) << one.err;
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, JobsTest,
    ::testing::Values(
        JobsCase{"ShowText", {"show"}, true, ""}, JobsCase{"ShowJson", {"show", "--json"}, true, ""},
        JobsCase{"ShowJsonLines", {"show", "--jsonl"}, true, ""},
        JobsCase{"ShowCsv", {"show", "--csv"}, true, ""},
        JobsCase{"ShowTable", {"show", "--table"}, true, ""},
        JobsCase{"ShowFormat", {"show", "--format=%{file}\\t%{title|none}\\n"}, true, ""},
        JobsCase{"ShowIf", {"show", "--jsonl", "--if=title!=Zed"}, true, ""},
        JobsCase{"WriteDryRun", {"write", "--dry-run", "--author=X"}, true, ""},
        JobsCase{"WriteExpandDryRun", {"write", "--dry-run", "--expand", "--track=%{n:02}"}, true, ""},
        JobsCase{"Write", {"write", "--author=X"}, true, ""},
        JobsCase{"WriteIf", {"write", "--author=X", "--if=title=Zed"}, true, ""},
        JobsCase{"ApplyDryRun", {"apply", "--dry-run", "-"}, false, kApplyInput},
        JobsCase{"Apply", {"apply", "-"}, false, kApplyInput},
        JobsCase{"RenameDryRun", {"rename", "--dry-run", "--to=%{title}"}, true, ""},
        JobsCase{"Rename", {"rename", "--to=%{title}"}, true, ""}),
    [](const ::testing::TestParamInfo<JobsCase>& given) { return std::string(given.param.name); });

// Until `done` holds, for ten seconds at most.
template <typename Condition>
bool Eventually(Condition done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(WritesAcrossFolders, GoOnPastAHeldFolderAndAreToldInTheBatchsOrder) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "/proc/locks cannot be read";
  TempDir dir;
  const std::vector<std::string> folders{"a", "b", "c", "d"};
  // In each folder one file to write and one already as asked, which write tells of.
  std::vector<std::string> args{"write", "--jobs=4", "--title=New"};
  for (const std::string& folder : folders) {
    Folder(dir.File(folder), 0755, ::geteuid());
    dir.Write(folder + "/1.vqf", FullSong("Old"));
    dir.Write(folder + "/2.vqf", FullSong("New"));
    args.insert(args.end(), {folder + "/1.vqf", folder + "/2.vqf"});
  }
  HeldTurn turn(dir.File("b"));
  ProcessOptions options;
  options.cwd = dir.Path();
  options.outputFile = dir.File("out");
  options.errorFile = dir.File("err");
  const pid_t child = StartProcess(kCli, args, options);
  // b waits for its turn while c and d are written.
  const bool othersWent = Eventually([&] {
    return turn.SomeoneWaits() && ReadWholeFile(dir.File("c/1.vqf")) == FullSong("New") &&
           ReadWholeFile(dir.File("d/1.vqf")) == FullSong("New");
  });
  EXPECT_TRUE(othersWent);
  EXPECT_EQ(ReadWholeFile(dir.File("b/1.vqf")), FullSong("Old"));
  turn.Release();
  EXPECT_EQ(WaitForProcess(child), 0) << ReadWholeFile(dir.File("err"));
  // c and d, written first, are told of after b, in the batch's order.
  EXPECT_EQ(ReadWholeFile(dir.File("out")),
            "unchanged a/2.vqf\nunchanged b/2.vqf\nunchanged c/2.vqf\nunchanged d/2.vqf\n");
  for (const std::string& folder : folders)
    EXPECT_EQ(ReadWholeFile(dir.File(folder + "/1.vqf")), FullSong("New"));
}

}  // namespace
}  // namespace belvane::testing
