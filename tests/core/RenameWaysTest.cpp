// The ways a rename takes where renameat2 cannot refuse a replacement, and where a rename is
// not safe at all (FAT): a second link and the old name removed, recorded meanwhile; a copy
// proved whole before the old name goes. Every step fails in turn: the song is always whole
// under exactly one of its names, and a failure after the old name went says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/RenameRecord.h"
#include "io/RenameWithoutReplacing.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

const std::string kSong = "the song, whole";

std::string Rename(FileSystem& fileSystem, const std::string& path, const std::string& name) {
  try {
    RenameWithoutReplacing(fileSystem, path, name);
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

struct Way {
  const char* name;
  bool noReplace;
  bool links;
  RenameSafety safety;
  // Whether the file keeps its inode: a copy is another file.
  bool keepsInode;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

FailingFileSystem& Configure(FailingFileSystem& fileSystem, const Way& way) {
  if (!way.noReplace) fileSystem.RefuseRenameNoReplace();
  if (!way.links) fileSystem.RefuseLinks();
  fileSystem.PretendRenameSafety(way.safety);
  return fileSystem;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class RenameWayTest : public ::testing::TestWithParam<Way> {};

TEST_P(RenameWayTest, GivesTheNewNameAndKeepsTheFileAndItsTime) {
  TempDir dir;
  const std::string a = dir.Write("a.vqf", kSong);
  dir.Write("b.vqf", "another song");
  const timespec times[2] = {{0, UTIME_OMIT}, {1'500'000'000, 250}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  const ino_t inode = InodeOf(a);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  Configure(fileSystem, GetParam());

  EXPECT_EQ(Rename(fileSystem, a, "b.vqf"), messages::kNameTaken);
  EXPECT_EQ(Rename(fileSystem, a, "c.vqf"), "");

  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"b.vqf", "c.vqf"}));
  EXPECT_EQ(ReadWholeFile(dir.File("c.vqf")), kSong);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), "another song");
  EXPECT_EQ(InodeOf(dir.File("c.vqf")) == inode, GetParam().keepsInode);
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("c.vqf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'500'000'000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 250);
}

TEST_P(RenameWayTest, AFailureAtAnyStepLeavesTheSongWholeUnderOneName) {
  TempDir counting;
  FailingFileSystem clean(RealFileSystem(), 0);
  ASSERT_EQ(Rename(Configure(clean, GetParam()), counting.Write("a.vqf", kSong), "c.vqf"), "");
  const std::vector<std::string> log = clean.Log();

  for (int failAt = 1; failAt <= static_cast<int>(log.size()); ++failAt) {
    TempDir dir;
    const std::string a = dir.Write("a.vqf", kSong);
    FailingFileSystem fileSystem(RealFileSystem(), failAt);
    SCOPED_TRACE("operation " + std::to_string(failAt) + " failed: " + log[failAt - 1]);

    const std::string message = Rename(Configure(fileSystem, GetParam()), a, "c.vqf");

    const std::vector<std::string> names = Names(dir.Path());
    ASSERT_EQ(names.size(), 1u) << "the song must have exactly one name";
    EXPECT_EQ(ReadWholeFile(dir.File(names[0])), kSong);
    const bool renamed = names[0] == "c.vqf";
    if (renamed) {
      EXPECT_EQ(message, "I/O error 5 after the file took its new name");
    } else {
      EXPECT_EQ(names[0], "a.vqf");
      EXPECT_FALSE(message.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, RenameWayTest,
                         ::testing::Values(Way{"NoReplace", true, true, RenameSafety::Journaled, true},
                                           Way{"LinkThenUnlink", false, true, RenameSafety::Plain, true},
                                           Way{"CopyWhereNoLinks", false, false, RenameSafety::Plain, false},
                                           Way{"CopyOnFat", true, true, RenameSafety::NotAtomic, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A symbolic link cannot be copied as itself, nor a file of two names without splitting them.
TEST(RenameWayTest, ACopyRefusesALinkAndAFileOfTwoNames) {
  TempDir dir;
  dir.Write("song.vqf", kSong);
  ASSERT_EQ(::symlink("song.vqf", dir.File("link.vqf").c_str()), 0);
  ASSERT_EQ(::link(dir.File("song.vqf").c_str(), dir.File("second.vqf").c_str()), 0);
  dir.Write("plain.vqf", kSong);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.PretendRenameSafety(RenameSafety::NotAtomic);

  // A dry run is told so without renaming anything.
  EXPECT_EQ(WhyRenameRefused(fileSystem, dir.File("link.vqf")), messages::kCannotRenameSafely);
  EXPECT_EQ(WhyRenameRefused(fileSystem, dir.File("second.vqf")), "File has more than one hard link");
  EXPECT_EQ(WhyRenameRefused(fileSystem, dir.File("plain.vqf")), std::nullopt);
  EXPECT_EQ(WhyRenameRefused(RealFileSystem(), dir.File("link.vqf")), std::nullopt);
  EXPECT_EQ(Rename(fileSystem, dir.File("link.vqf"), "x.vqf"), messages::kCannotRenameSafely);
  EXPECT_EQ(Rename(fileSystem, dir.File("second.vqf"), "x.vqf"), "File has more than one hard link");

  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.vqf", "plain.vqf", "second.vqf", "song.vqf"}));
}

// A writer killed between the link and the unlink leaves the file under both names and its
// record, whose lock died with it; the next rename in the folder, whichever file it renames,
// finishes it.
TEST(RenameWayTest, TheNextRenameFinishesOneKilledBetweenTheLinkAndTheUnlink) {
  TempDir dir;
  dir.Write("a.vqf", kSong);
  dir.Write("other.vqf", "another song");
  {
    RenameRecord record(RealFileSystem(), dir.Path(), "a.vqf", "Night Train.vqf");
    ASSERT_EQ(::link(dir.File("a.vqf").c_str(), dir.File("Night Train.vqf").c_str()), 0);
    record.Keep();
  }
  ASSERT_EQ(Names(dir.Path()),
            (std::vector<std::string>{"Night Train.vqf", "a.vqf", "other.vqf", "~temporary-1.rename"}));

  EXPECT_EQ(Rename(RealFileSystem(), dir.File("other.vqf"), "Other.vqf"), "");

  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"Night Train.vqf", "Other.vqf"}));
  EXPECT_EQ(ReadWholeFile(dir.File("Night Train.vqf")), kSong);
}

}  // namespace
}  // namespace belvane::testing
