// A folder held open: what is reached through it stays in it whatever its name comes to lead
// to; one let go of is opened again only where it still stands; and a chain deeper than the
// open-file budget is opened again through its parents.
#include "io/Folder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "io/IoError.h"
#include "io/PosixFileSystem.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  DIR* listing = ::opendir("/proc/self/fd");
  while (listing && ::readdir(listing)) ++count;
  if (listing) ::closedir(listing);
  return count;
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"sub", "other"}) ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0755), 0);
    dir.Write("sub/song.vqf", "inside");
    dir.Write("other/song.vqf", "outside");
    root = Folder::OpenNamed(dir.Path());
    sub = Folder::OpenWithin(root, "sub");
  }

  // The file the name "song.vqf" in `sub` reaches now.
  FileIdentity SongReached() { return files.LinkStatus(Place(sub, "song.vqf"))->Identity; }

  TempDir dir;
  PosixFileSystem files;
  FolderPtr root;
  FolderPtr sub;
};

TEST_F(FolderTest, WhatAHeldFolderReachesStaysInItWhateverItsNameLeadsTo) {
  const FileIdentity song = IdentityOf(dir.File("sub/song.vqf"));
  ASSERT_EQ(::rename(dir.File("sub").c_str(), dir.File("moved").c_str()), 0);
  ASSERT_EQ(::symlink("other", dir.File("sub").c_str()), 0);
  EXPECT_EQ(SongReached(), song);
  EXPECT_EQ(files.List(Place(sub, "")).front().Name, "song.vqf");
  EXPECT_EQ(sub->Path(), dir.File("sub"));
}

TEST_F(FolderTest, AFolderLetGoOfIsOpenedAgainOnlyWhereItStillStands) {
  const struct {
    const char* what;
    std::function<void(const TempDir&)> change;
  } cases[] = {
      {"moved away", [](const TempDir&) {}},
      {"a link in its place",
       [](const TempDir& at) { EXPECT_EQ(::symlink("other", at.File("sub").c_str()), 0); }},
      {"another folder in its place",
       [](const TempDir& at) { EXPECT_EQ(::rename(at.File("other").c_str(), at.File("sub").c_str()), 0); }},
      {"a file in its place", [](const TempDir& at) { at.Write("sub", "a file"); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    TempDir at;
    for (const char* folder : {"sub", "other"}) ASSERT_EQ(::mkdir(at.File(folder).c_str(), 0755), 0);
    const FolderPtr folder = Folder::OpenWithin(Folder::OpenNamed(at.Path()), "sub");
    folder->Close();
    ASSERT_EQ(::rename(at.File("sub").c_str(), at.File("moved").c_str()), 0);
    test.change(at);
    try {
      folder->Descriptor();
      ADD_FAILURE() << "opened again";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), messages::kFolderMoved);
    }
  }
  // Where it still stands, it is itself again.
  sub->Close();
  EXPECT_EQ(SongReached(), IdentityOf(dir.File("sub/song.vqf")));
}

TEST_F(FolderTest, AChainDeeperThanTheBudgetIsOpenedAgainThroughItsParents) {
  constexpr int kDepth = 40;
  const std::size_t budget = OpenFolderBudget();
  SetOpenFolderBudget(3);
  const std::size_t before = OpenDescriptors();
  std::vector<FolderPtr> chain{root};
  std::string path = dir.Path();
  for (int depth = 0; depth < kDepth; ++depth) {
    path += "/d";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    chain.push_back(Folder::OpenWithin(chain.back(), "d"));
  }
  // Only the budget's worth stay open.
  EXPECT_LE(OpenDescriptors(), before + 3);
  // The deepest is opened again from the root down, each folder through its parent.
  for (const FolderPtr& folder : chain) folder->Close();
  EXPECT_EQ(files.LinkStatus(Place(chain.back(), ""))->Identity, IdentityOf(path));
  EXPECT_LE(OpenDescriptors(), before + 3);
  SetOpenFolderBudget(budget);
}

}  // namespace
}  // namespace belvane::testing
