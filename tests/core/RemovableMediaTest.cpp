// Whether a device is removable, as the kernel's block folders say: its own flag, or for a
// partition, which has none, the flag of the disk it is part of.
#include "io/RemovableMedia.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

// /sys/dev/block holds MAJ:MIN links into /sys/devices, a partition's folder inside its disk's.
class RemovableMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir_.File("devices").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir_.File("block").c_str(), 0755), 0);
    Disk("sdb", "1", 8, 16);
    Partition("sdb", "sdb1", 8, 17);
    Disk("vda", "0", 253, 0);
    Partition("vda", "vda1", 253, 1);
  }

  void Disk(const std::string& name, const std::string& flag, unsigned major, unsigned minor) {
    ASSERT_EQ(::mkdir(dir_.File("devices/" + name).c_str(), 0755), 0);
    dir_.Write("devices/" + name + "/removable", flag + "\n");
    Link("../devices/" + name, major, minor);
  }

  void Partition(const std::string& disk, const std::string& name, unsigned major, unsigned minor) {
    ASSERT_EQ(::mkdir(dir_.File("devices/" + disk + "/" + name).c_str(), 0755), 0);
    Link("../devices/" + disk + "/" + name, major, minor);
  }

  void Link(const std::string& target, unsigned major, unsigned minor) {
    const std::string link = dir_.File("block/" + std::to_string(major) + ":" + std::to_string(minor));
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  }

  bool Removable(unsigned major, unsigned minor) const {
    return IsRemovableDevice(::makedev(major, minor), dir_.File("block"));
  }

  TempDir dir_;
};

TEST_F(RemovableMediaTest, ADiskAndItsPartitionsTakeTheDisksFlag) {
  EXPECT_TRUE(Removable(8, 16));
  EXPECT_TRUE(Removable(8, 17));
  EXPECT_FALSE(Removable(253, 0));
  EXPECT_FALSE(Removable(253, 1));
}

TEST_F(RemovableMediaTest, ADeviceTheKernelDoesNotListIsNotRemovable) { EXPECT_FALSE(Removable(0, 42)); }

}  // namespace
}  // namespace belvane::testing
