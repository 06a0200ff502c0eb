// Who holds a file's lock, read from listings laid out as /proc/locks: the holder of the very
// file, not a process waiting for it, another kind of lock, or a process this namespace
// cannot name.
#include "io/LockTable.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <sstream>
#include <string>
#include <vector>

namespace belvane {
namespace {

struct ListingCase {
  const char* name;
  std::string listing;
  std::optional<pid_t> holder;
};

void PrintTo(const ListingCase& listingCase, std::ostream* out) { *out << listingCase.name; }

class LockTableTest : public ::testing::TestWithParam<ListingCase> {};

// The file: device fe:01, inode 10960942.
const FileIdentity kFile{makedev(0xfe, 0x01), 10960942};

TEST_P(LockTableTest, NamesTheProcessHoldingTheFilesFlock) {
  std::istringstream listing(GetParam().listing);
  EXPECT_EQ(FlockHolder(listing, kFile), GetParam().holder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockTableTest,
    ::testing::Values(
        ListingCase{"Held",
                    "1: POSIX  ADVISORY  WRITE 812 08:01:42 0 EOF\n"
                    "2: FLOCK  ADVISORY  WRITE 4242 fe:01:10960942 0 EOF\n",
                    4242},
        ListingCase{"HeldWithOthersWaiting",
                    "1: FLOCK  ADVISORY  WRITE 4242 fe:01:10960942 0 EOF\n"
                    "1: -> FLOCK  ADVISORY  WRITE 5151 fe:01:10960942 0 EOF\n",
                    4242},
        ListingCase{"OnlyWaitedFor", "1: -> FLOCK  ADVISORY  WRITE 5151 fe:01:10960942 0 EOF\n",
                    std::nullopt},
        ListingCase{"AnotherInode", "1: FLOCK  ADVISORY  WRITE 4242 fe:01:10960943 0 EOF\n", std::nullopt},
        ListingCase{"AnotherKindOfLock", "1: POSIX  ADVISORY  WRITE 4242 fe:01:10960942 0 EOF\n",
                    std::nullopt},
        ListingCase{"HolderInAnotherNamespace", "1: FLOCK  ADVISORY  WRITE 0 fe:01:10960942 0 EOF\n",
                    std::nullopt},
        // btrfs lists a subvolume's files under the file system's device.
        ListingCase{"OnlyThatInodeUnderAnotherDevice", "1: FLOCK  ADVISORY  WRITE 77 00:2f:10960942 0 EOF\n",
                    77},
        ListingCase{"ThatInodeUnderTwoOtherDevices",
                    "1: FLOCK  ADVISORY  WRITE 77 00:2f:10960942 0 EOF\n"
                    "2: FLOCK  ADVISORY  WRITE 78 00:30:10960942 0 EOF\n",
                    std::nullopt},
        ListingCase{"Garbled", "1: FLOCK ADVISORY WRITE x fe:01:10960942\n\n2:\n", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every holder counts when a writer decides whether those who hold its folder may write there:
// a lock can be shared, and one holder nobody can name leaves nothing to decide on.
TEST(LockTableTest, ListsEveryHolderOfASharedFlockOrNoneWhenOneIsUnknown) {
  struct HoldersCase {
    const char* name;
    std::string listing;
    std::optional<std::vector<pid_t>> holders;
  };
  const HoldersCase cases[] = {
      {"Shared",
       "1: FLOCK  ADVISORY  READ  4242 fe:01:10960942 0 EOF\n"
       "1: FLOCK  ADVISORY  READ  5151 fe:01:10960942 0 EOF\n"
       "2: -> FLOCK  ADVISORY  WRITE 6161 fe:01:10960942 0 EOF\n",
       std::vector<pid_t>{4242, 5151}},
      {"OneInAnotherNamespace",
       "1: FLOCK  ADVISORY  READ  4242 fe:01:10960942 0 EOF\n"
       "1: FLOCK  ADVISORY  READ  0 fe:01:10960942 0 EOF\n",
       std::nullopt},
      {"SharedUnderOneOtherDevice",
       "1: FLOCK  ADVISORY  READ  77 00:2f:10960942 0 EOF\n"
       "1: FLOCK  ADVISORY  READ  78 00:2f:10960942 0 EOF\n",
       std::vector<pid_t>{77, 78}},
      {"None", "1: POSIX  ADVISORY  WRITE 812 08:01:42 0 EOF\n", std::nullopt},
  };
  for (const HoldersCase& holdersCase : cases) {
    std::istringstream listing(holdersCase.listing);
    EXPECT_EQ(FlockHolders(listing, kFile), holdersCase.holders) << holdersCase.name;
  }
}

// A process's access is checked against its file-system ids, which may differ from its real
// and effective ones, and root's or CAP_DAC_OVERRIDE's pass every check.
TEST(LockTableTest, ReadsAProcesssCredentialsFromItsStatus) {
  struct StatusCase {
    const char* name;
    std::string status;
    std::optional<ProcessCredentials> credentials;
  };
  const std::string common = "Name:\tflock\nUmask:\t0022\nState:\tS (sleeping)\n";
  const StatusCase cases[] = {
      {"AUser",
       common + "Uid:\t2001\t2001\t2001\t2001\nGid:\t2001\t2001\t2001\t2001\nGroups:\t24 500 \n"
                "CapEff:\t0000000000000000\n",
       ProcessCredentials{2001, 2001, {24, 500}, false}},
      {"FileSystemIdsSetApart",
       common + "Uid:\t0\t0\t0\t2001\nGid:\t0\t0\t0\t2002\nGroups:\t\nCapEff:\t0000000000000000\n",
       ProcessCredentials{2001, 2002, {}, false}},
      {"Root", common + "Uid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\nGroups:\t0\nCapEff:\t000001ffffffffff\n",
       ProcessCredentials{0, 0, {0}, true}},
      {"OverridingAccess",
       common + "Uid:\t2001\t2001\t2001\t2001\nGid:\t2001\t2001\t2001\t2001\nGroups:\t\n"
                "CapEff:\t0000000000000002\n",
       ProcessCredentials{2001, 2001, {}, true}},
      {"NoIds", common, std::nullopt},
      {"CutShort", common + "Uid:\t2001\t2001\nGid:\t2001\t2001\t2001\t2001\nGroups:\t\n", std::nullopt},
  };
  for (const StatusCase& statusCase : cases) {
    std::istringstream status(statusCase.status);
    const std::optional<ProcessCredentials> read = CredentialsIn(status);
    ASSERT_EQ(read.has_value(), statusCase.credentials.has_value()) << statusCase.name;
    if (!read) continue;
    EXPECT_EQ(read->User, statusCase.credentials->User) << statusCase.name;
    EXPECT_EQ(read->Group, statusCase.credentials->Group) << statusCase.name;
    EXPECT_EQ(read->Groups, statusCase.credentials->Groups) << statusCase.name;
    EXPECT_EQ(read->PassesEveryCheck, statusCase.credentials->PassesEveryCheck) << statusCase.name;
  }
}

TEST(LockTableTest, DescribesAHolderWithItsUserAsFarAsItIsKnown) {
  EXPECT_EQ(DescribeHolder({4242, 2001u, "alice"}), "process 4242 of user alice");
  EXPECT_EQ(DescribeHolder({4242, 2001u, ""}), "process 4242 of user 2001");
  EXPECT_EQ(DescribeHolder({4242, std::nullopt, ""}), "process 4242");
}

}  // namespace
}  // namespace belvane
