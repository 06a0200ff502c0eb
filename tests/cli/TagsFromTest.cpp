// write --tags-from: which keys are copied, what a source that lacks a tag leaves, and the
// end-to-end copy from one file into several, beside the other options and in a dry run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/TagsFrom.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::cli {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::VqfBuilder;

// Looked up once, before any test runs. The result is dereferenced at once, so each name here has
// to be a key TagIndexNamed knows.
const TagIndex kTitle = *TagIndexNamed("title");
const TagIndex kAlbum = *TagIndexNamed("album");
const TagIndex kTrack = *TagIndexNamed("track");

TEST(TagsFromTest, CopiesEveryTagButTheStoredNameUnlessKeysAreNamed) {
  std::string refusal;
  // nullopt stands for a command line without --keys. The stored file name is left out then
  // because it belongs to the source, and the header pointer is not copied either; both have to be
  // asked for by name, as in the next case.
  const std::optional<CopiedKeys> all = ReadCopiedKeys(std::nullopt, refusal);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Tags.size(), kTagCount - 1);
  EXPECT_EQ(std::count(all->Tags.begin(), all->Tags.end(), kFileNameTag), 0);
  EXPECT_FALSE(all->HeaderPtr);

  const std::optional<CopiedKeys> chosen = ReadCopiedKeys("album,filename,header_ptr", refusal);
  ASSERT_TRUE(chosen);
  // The header pointer is not a tag: it sets a flag of its own and takes no place in the list.
  EXPECT_EQ(chosen->Tags, (std::vector<TagIndex>{kAlbum, kFileNameTag}));
  EXPECT_TRUE(chosen->HeaderPtr);

  // Built from TagKeyList, so a new tag does not break the expected message.
  const std::string keys = "; the keys are " + TagKeyList() + ", header_ptr";
  // One bad key refuses the whole list, even beside good ones. "channels" and "has_file_chunk" are
  // keys of show's JSON but not tags to copy, and two commas in a row make an empty key, which is
  // an error rather than skipped.
  for (const auto& [list, said] :
       {std::pair{"album,channels", "\"channels\" is not a key --tags-from copies"},
        std::pair{"album,,title", "\"\" is not a key --tags-from copies"},
        std::pair{"has_file_chunk", "\"has_file_chunk\" is not a key --tags-from copies"}}) {
    EXPECT_FALSE(ReadCopiedKeys(std::string(list), refusal)) << list;
    EXPECT_EQ(refusal, said + keys) << list;
  }
}

TEST(TagsFromTest, WritesWhatTheSourceHoldsAndLeavesWhatItLacks) {
  // Whether a tag is held is kept apart from its text. Album is held with an empty text and track
  // is not held, and only the held mark tells these two apart.
  HeaderSummary source;
  source.Title = "Caf\xe9";
  source.SetHeld(kTitle);
  source.SetHeld(kAlbum);  // an empty album is a tag too
  source.HeaderPtr = "(c) ";
  std::string refusal;
  TagEdits edits;
  // No value returned means success; otherwise the result is the message, as at the end of this
  // test.
  EXPECT_FALSE(CopyTags(source, *ReadCopiedKeys("title,album,track,header_ptr", refusal), edits));
  EXPECT_TRUE(edits.Of(kTitle).Change);
  // The text stays in the file's own encoding: E9 is copied as one byte, not turned into UTF-8.
  EXPECT_EQ(*edits.Of(kTitle).Text, "Caf\xe9");
  // An empty tag that the source holds is written as an empty chunk, whereas the track, which it
  // lacks, is not touched in the target.
  EXPECT_TRUE(edits.Of(kAlbum).Change && edits.Of(kAlbum).WritesChunk);
  EXPECT_EQ(*edits.Of(kAlbum).Text, "");
  EXPECT_FALSE(edits.Of(kTrack).Change);
  // The chunk name is four characters, the trailing blank included.
  EXPECT_EQ(edits.HeaderPtr, kPtrCopyright);

  // ALBM is a real chunk, but not one that --header-ptr can choose, so copying it is refused with
  // a message.
  source.HeaderPtr = "ALBM";
  EXPECT_EQ(CopyTags(source, *ReadCopiedKeys("header_ptr", refusal), edits),
            "the header pointer of --tags-from's file is no chunk --header-ptr chooses: ALBM");
}

// Relative names work because the program runs in dir; messages and dry-run lines then show the
// short names.
ProcessResult Cli(const testing::TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options;
  options.cwd = dir.Path();
  return testing::RunProcess(BELVANE_CLI_PATH, args, options);
}

std::string Shown(const testing::TempDir& dir, const std::string& file) {
  // The backslash is doubled so that the program receives \n as two characters and expands it
  // itself. A tag the file lacks leaves its place between the bars empty.
  return Cli(dir,
             {"show", "--format=%{title}|%{author}|%{album}|%{track}|%{filename}|%{header_ptr}\\n", file})
      .out;
}

TEST(TagsFromTest, CopiesOneFilesTagsIntoEachFileWritten) {
  testing::TempDir dir;
  dir.Write("source.vqf", VqfBuilder()
                              .Comm(1, 96, 44)
                              .Add("NAME", "Night Train")
                              .Add("AUTH", "Ann Lee")
                              .Add("FILE", "source.vqf")
                              .Add("ALBM", "Live")
                              .HeaderPointsAt(1)
                              .Data("stream")
                              .Build());
  // The target lacks an author and an album, and has a track the source lacks. Three copies are
  // written because each run below changes, or could change, its own file.
  const std::string target =
      VqfBuilder().Comm(1, 96, 44).Add("NAME", "Old").Add("FILE", "a.vqf").Add("TRCK", "3").Data("s").Build();
  dir.Write("a.vqf", target);
  dir.Write("b.vqf", target);
  dir.Write("c.vqf", target);

  const ProcessResult dry = Cli(dir, {"write", "--tags-from=source.vqf", "--dry-run", "a.vqf"});
  // Only what would change is listed. The missing author reads as an empty string and the missing
  // album as null. The stored name and the header pointer do not appear, since no --keys asks for
  // them.
  EXPECT_EQ(dry.out,
            "would write a.vqf\n  title: \"Old\" -> \"Night Train\"\n  author: \"\" -> \"Ann Lee\"\n"
            "  album: null -> \"Live\"\n");
  const ProcessResult all = Cli(dir, {"write", "--tags-from=source.vqf", "--author=Bo", "a.vqf"});
  EXPECT_EQ(all.exitCode, 0) << all.err;
  // The track the source lacks stays, and so do the stored name and the header pointer.
  EXPECT_EQ(Shown(dir, "a.vqf"), "Night Train|Bo|Live|3|a.vqf|DATA\n");

  const ProcessResult chosen =
      Cli(dir, {"write", "--tags-from=source.vqf", "--keys=album,filename,header_ptr", "b.vqf"});
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  // Only the three named keys arrive: the title stays "Old" and the author stays empty although
  // the source has both. HeaderPointsAt(1) in the source shows here as NAME.
  EXPECT_EQ(Shown(dir, "b.vqf"), "Old||Live|3|source.vqf|NAME\n");
  // A tag option wins over the copy, and so does --header-ptr=default.
  const ProcessResult kept = Cli(dir, {"write", "--tags-from=source.vqf", "--keys=title,header_ptr",
                                       "--title=Old", "--header-ptr=default", "c.vqf"});
  // The copy alone would have changed title and pointer. With both options winning, the result
  // equals what the file already holds, so it is reported as unchanged.
  EXPECT_EQ(kept.out, "unchanged c.vqf\n");
}

// A source that cannot be read whole could hand out half its tags: nothing is written.
TEST(TagsFromTest, ASourceThatCannotBeReadWholeWritesNothing) {
  testing::TempDir dir;
  const std::string target = testing::SampleVqf("Old");
  dir.Write("a.vqf", target);
  // The first 30 bytes of a good file, so reading starts well and then runs past the end.
  dir.Write("cut.vqf", target.substr(0, 30));
  const ProcessResult result = Cli(dir, {"write", "--tags-from=cut.vqf", "a.vqf"});
  // Status 2, not the 1 that show gives for a file it cannot read whole: without its source the
  // command cannot start on any target.
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "belvane-cli: cut.vqf: Read beyond end of file\n");
  // Comparing all bytes shows that the target was not even rewritten with some of the tags.
  EXPECT_EQ(testing::ReadWholeFile(dir.File("a.vqf")), target);
}

}  // namespace
}  // namespace belvane::cli
