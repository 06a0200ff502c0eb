// What a rename comes to on each file system, told by its statfs magic and, for FUSE, by the
// type its mount shows in a listing laid out as /proc/self/mountinfo.
#include "io/RenameSafety.h"

#include <gtest/gtest.h>

#include <string>

namespace belvane::testing {
namespace {

constexpr unsigned long kFuse = 0x65735546;

TEST(RenameSafetyTest, IsToldByTheFileSystemAndForFuseByItsMountsType) {
  struct Case {
    unsigned long magic;
    const char* fuseType;
    RenameSafety safety;
  };
  const Case cases[] = {
      {0xEF53, "", RenameSafety::Journaled},        // ext2, ext3, ext4
      {0x58465342, "", RenameSafety::Journaled},    // xfs
      {0x9123683E, "", RenameSafety::Journaled},    // btrfs
      {0x01021994, "", RenameSafety::Journaled},    // tmpfs
      {0x4d44, "", RenameSafety::NotAtomic},        // vfat, msdos
      {0x2011BAB0, "", RenameSafety::NotAtomic},    // exfat
      {0x5346544e, "", RenameSafety::NotAtomic},    // ntfs3
      {0x6969, "", RenameSafety::Plain},            // nfs
      {0xFF534D42, "", RenameSafety::Plain},        // cifs
      {kFuse, "fuseblk", RenameSafety::NotAtomic},  // exfat-fuse, ntfs-3g
      {kFuse, "fuse.exfat", RenameSafety::NotAtomic},
      {kFuse, "fuse.ntfs-3g", RenameSafety::NotAtomic},
      {kFuse, "fuse.sshfs", RenameSafety::Plain},
      {kFuse, "", RenameSafety::Plain},  // its mount not listed
  };
  for (const Case& known : cases) {
    EXPECT_EQ(RenameSafetyOf(known.magic, known.fuseType), known.safety)
        << std::hex << known.magic << " " << known.fuseType;
  }
}

TEST(RenameSafetyTest, ReadsTheTypeOfTheLastMountOfADevice) {
  const std::string listing =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "73 32 7:0 / /media/stick rw,nosuid,nodev,relatime - fuseblk /dev/loop0 rw,user_id=0,allow_other\n"
      "80 22 0:52 / /mnt/a\\040b rw,relatime shared:40 master:2 - fuse.sshfs host:/ rw\n"
      "81 73 7:0 /sub /media/again rw - fuseblk /dev/loop0 rw\n";

  EXPECT_EQ(MountTypeIn(listing, 7, 0), "fuseblk");
  EXPECT_EQ(MountTypeIn(listing, 0, 52), "fuse.sshfs");
  EXPECT_EQ(MountTypeIn(listing, 259, 2), "ext4");
  EXPECT_EQ(MountTypeIn(listing, 0, 99), "");
  EXPECT_EQ(MountTypeIn("7:0 broken line\n", 7, 0), "");
}

}  // namespace
}  // namespace belvane::testing
