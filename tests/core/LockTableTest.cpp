// Who holds a file's lock, read from listings laid out as /proc/locks: the holder of the very
// file, not a process waiting for it, another kind of lock, or a process this namespace
// cannot name.
#include "io/LockTable.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <sstream>
#include <string>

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

}  // namespace
}  // namespace belvane
