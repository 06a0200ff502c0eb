// --if end to end: show, write, rename and apply take only the files whose conditions hold,
// named one by one, walked with -r or listed with --files-from; their dry runs say what the
// real runs do; a file that cannot be read is still said; and a writer judges the file as it
// is in its turn, after another writer changed it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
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

std::string Song(const std::string& title, const char* album) {
  VqfBuilder builder;
  builder.Comm(1, 96, 44).Add("NAME", title);
  if (album) builder.Add("ALBM", album);
  return builder.Data("stream").Build();
}

// a.vqf of the album Rock, b.vqf without an album, c.vqf with an empty one, in a folder of
// its own beside a list naming the three.
class IfTest : public ::testing::Test {
 protected:
  IfTest() {
    std::filesystem::create_directory(dir.File("music"));
    dir.Write("music/a.vqf", Song("Alpha", "Rock"));
    dir.Write("music/b.vqf", Song("Beta", nullptr));
    dir.Write("music/c.vqf", Song("Gamma", ""));
    dir.Write("list", "music/a.vqf\nmusic/b.vqf\nmusic/c.vqf\n");
  }

  ProcessResult Cli(std::vector<std::string> args) const {
    ProcessOptions options;
    options.cwd = dir.Path();
    return RunProcess(kCli, args, options);
  }

  std::string Shown() const {
    return Cli({"show", "--format=%{file} %{title} %{album}\\n", "-r", "music"}).out;
  }

  TempDir dir;
};

TEST_F(IfTest, ShowTakesTheFilesWhereEveryConditionHolds) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--if=album="}, "music/b.vqf\nmusic/c.vqf\n"},
      {{"--if=album!="}, "music/a.vqf\n"},
      {{"--if=album~R*"}, "music/a.vqf\n"},
      {{"--if=album=", "--if=title~?eta"}, "music/b.vqf\n"},
      {{"--if=album=Jazz"}, ""},
      {{"--if=file~*/c.vqf"}, "music/c.vqf\n"},
  };
  for (const auto& [conditions, out] : cases) {
    SCOPED_TRACE(::testing::PrintToString(conditions));
    for (const std::vector<std::string>& naming :
         {std::vector<std::string>{"-r", "music"}, std::vector<std::string>{"--files-from=list"}}) {
      std::vector<std::string> args{"show", "--format=%{file}\\n"};
      args.insert(args.end(), conditions.begin(), conditions.end());
      args.insert(args.end(), naming.begin(), naming.end());
      const ProcessResult result = Cli(args);
      EXPECT_EQ(result.out, out) << naming[0];
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exitCode, 0);
    }
  }
}

TEST_F(IfTest, AFileThatCannotBeReadWholeIsStillShownAndSaid) {
  dir.Write("music/d.vqf", Song("Delta", nullptr).substr(0, 30));
  const ProcessResult result = Cli({"show", "--if=album=Rock", "--jsonl", "-r", "music"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "belvane-cli: music/d.vqf: Read beyond end of file\n");
  EXPECT_NE(result.out.find("\"file\": \"music/a.vqf\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"file\": \"music/d.vqf\""), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("music/b.vqf"), std::string::npos) << result.out;
}

TEST_F(IfTest, WriteFillsInOnlyTheMissingAlbumsAndItsDryRunSaysSo) {
  const ProcessResult dry = Cli({"write", "--if=album=", "--album=Unknown", "--dry-run", "-r", "music"});
  EXPECT_EQ(dry.out,
            "would write music/b.vqf\n  album: null -> \"Unknown\"\n"
            "would write music/c.vqf\n  album: \"\" -> \"Unknown\"\n");
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(ReadWholeFile(dir.File("music/b.vqf")), Song("Beta", nullptr));

  const ProcessResult result = Cli({"write", "--if=album=", "--album=Unknown", "--files-from=list"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Shown(), "music/a.vqf Alpha Rock\nmusic/b.vqf Beta Unknown\nmusic/c.vqf Gamma Unknown\n");
  // The same write again finds no file to write: none is unchanged, none is said.
  EXPECT_EQ(Cli({"write", "--if=album=", "--album=Unknown", "-r", "music"}).out, "");
}

// A name --from-name cannot read refuses only a file the conditions take.
TEST_F(IfTest, AFilePassedOverIsNotRefusedForItsName) {
  const ProcessResult result =
      Cli({"write", "--if=album!=", "--from-name=%{track} - %{title}", "--dry-run", "-r", "music"});
  EXPECT_EQ(result.err, "belvane-cli: music/a.vqf: the name does not match %{track} - %{title}\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
}

TEST_F(IfTest, AWriterStillRefusesAFileItCannotJudge) {
  const std::string cut = Song("Delta", nullptr).substr(0, 30);
  dir.Write("music/d.vqf", cut);
  for (const char* dryRun : {"--dry-run", "--quiet"}) {
    const ProcessResult result = Cli({"write", "--if=album=", "--album=Unknown", dryRun, "music/d.vqf"});
    EXPECT_EQ(result.exitCode, 1) << dryRun;
    EXPECT_EQ(result.err, "belvane-cli: music/d.vqf: Read beyond end of file\n") << dryRun;
    EXPECT_EQ(result.out, "") << dryRun;
  }
  EXPECT_EQ(ReadWholeFile(dir.File("music/d.vqf")), cut);
}

TEST_F(IfTest, RenameAndApplyTakeOnlyTheFilesSelected) {
  const ProcessResult renamed = Cli({"rename", "--if=album!=", "--to=%{title}", "-r", "music"});
  EXPECT_EQ(renamed.out, "renamed music/a.vqf -> music/Alpha.vqf\n");
  EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
  EXPECT_EQ(Names(dir.File("music")), (std::vector<std::string>{"Alpha.vqf", "b.vqf", "c.vqf"}));

  const std::string edited =
      "{\"file\": \"music/Alpha.vqf\", \"title\": \"A2\"}\n{\"file\": \"music/b.vqf\", \"title\": \"B2\"}\n";
  dir.Write("edited.jsonl", edited);
  const ProcessResult dry = Cli({"apply", "--if=album=", "--dry-run", "edited.jsonl"});
  EXPECT_EQ(dry.out, "would write music/b.vqf\n  title: \"Beta\" -> \"B2\"\n");
  const ProcessResult applied = Cli({"apply", "--if=album=", "edited.jsonl"});
  EXPECT_EQ(applied.out, "written music/b.vqf\n");
  EXPECT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(Shown(), "music/Alpha.vqf Alpha Rock\nmusic/b.vqf B2 \nmusic/c.vqf Gamma \n");
}

// Another writer holds the folder's turn while write waits, and changes the file meanwhile:
// the condition is judged on the file as that writer left it.
struct Meeting {
  const char* name;
  const char* albumAtStart;
  const char* albumMeanwhile;
  const char* albumAfter;
};

void PrintTo(const Meeting& meeting, std::ostream* out) { *out << meeting.name; }

class IfInTheTurnTest : public ::testing::TestWithParam<Meeting> {};

TEST_P(IfInTheTurnTest, JudgesTheFileAsItIsInTheTurn) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  const Meeting& meeting = GetParam();
  TempDir dir;
  const std::string path = dir.Write("a.vqf", Song("Alpha", meeting.albumAtStart));
  auto other = std::make_unique<HeldTurn>(dir.Path());
  ProcessResult result;
  std::thread companion([&] {
    ProcessOptions options;
    options.cwd = dir.Path();
    result = RunProcess(kCli, {"write", "--if=album=", "--album=Unknown", "a.vqf"}, options);
  });
  while (!other->SomeoneWaits()) std::this_thread::yield();
  WriteWholeFile(path, Song("Alpha", meeting.albumMeanwhile));
  other->Release();
  companion.join();

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadWholeFile(path), Song("Alpha", meeting.albumAfter));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, IfInTheTurnTest,
                         ::testing::Values(Meeting{"GivenAnAlbumMeanwhile", nullptr, "Jazz", "Jazz"},
                                           Meeting{"LostItsAlbumMeanwhile", "Jazz", nullptr, "Unknown"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
