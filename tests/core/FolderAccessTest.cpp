// Whether a user may write in a folder, judged as the kernel judges it: by the mode, the ACL's
// entries under its mask, and root's pass; the users a folder's lock may not hold back.
#include "io/FolderAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace belvane {
namespace {

constexpr unsigned kOwner = 1000;
constexpr unsigned kGroup = 500;
constexpr unsigned kStranger = 2001;

// An ACL as the attribute stores it: version 2, then each entry's tag, permissions and id.
std::string Acl(const std::vector<std::array<unsigned, 3>>& entries) {
  std::string bytes;
  const auto put = [&](unsigned value, int count) {
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

constexpr unsigned kUserObj = 0x01;
constexpr unsigned kUser = 0x02;
constexpr unsigned kGroupObj = 0x04;
constexpr unsigned kNamedGroup = 0x08;
constexpr unsigned kMask = 0x10;
constexpr unsigned kOther = 0x20;
constexpr unsigned kNoId = 0xffffffff;

struct AccessCase {
  const char* name;
  unsigned mode;
  std::optional<std::string> acl;
  ProcessCredentials who;
  bool mayWrite;
};

void PrintTo(const AccessCase& accessCase, std::ostream* out) { *out << accessCase.name; }

class FolderAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(FolderAccessTest, JudgesWhoMayWriteInTheFolder) {
  const AccessCase& accessCase = GetParam();
  FileStatus folder;
  folder.Type = FileStatus::Kind::Directory;
  folder.Permissions = accessCase.mode;
  folder.Owner = kOwner;
  folder.Group = kGroup;
  EXPECT_EQ(MayWriteFolder(folder, accessCase.acl, accessCase.who), accessCase.mayWrite);
}

const ProcessCredentials kTheOwner{kOwner, kOwner, {}, false};
const ProcessCredentials kAMember{kStranger, kStranger, {kGroup}, false};
const ProcessCredentials kMemberByItsOwnGroup{kStranger, kGroup, {}, false};
const ProcessCredentials kAStranger{kStranger, kStranger, {}, false};
const ProcessCredentials kRoot{0, 0, {}, true};

// The ACL `setfacl -m u:2001:rwx` gives a 0755 folder, with the mask its group class needs.
const std::string kStrangerAllowed = Acl({{kUserObj, 7, kNoId},
                                          {kUser, 7, kStranger},
                                          {kGroupObj, 5, kNoId},
                                          {kMask, 7, kNoId},
                                          {kOther, 5, kNoId}});

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderAccessTest,
    ::testing::Values(
        AccessCase{"TheOwnerOfA0755Folder", 0755, {}, kTheOwner, true},
        AccessCase{"AStrangerToA0755Folder", 0755, {}, kAStranger, false},
        AccessCase{"AMemberOfA0775Folder", 0775, {}, kAMember, true},
        AccessCase{"AMemberThroughItsOwnGroup", 02775, {}, kMemberByItsOwnGroup, true},
        AccessCase{"AMemberOfA0755Folder", 0755, {}, kAMember, false},
        AccessCase{"AStrangerToA0777Folder", 01777, {}, kAStranger, true},
        // Writing without searching changes nothing in a folder.
        AccessCase{"AStrangerToA0772Folder", 0772, {}, kAStranger, false},
        // The owner's bits count for the owner alone, even where the others may write.
        AccessCase{"TheOwnerOfA0577Folder", 0577, {}, kTheOwner, false},
        // So do the group's for its members.
        AccessCase{"AMemberOfA0757Folder", 0757, {}, kAMember, false},
        AccessCase{"RootWhateverTheMode", 0500, {}, kRoot, true},
        AccessCase{"AStrangerAllowedByTheAcl", 0775, kStrangerAllowed, kAStranger, true},
        AccessCase{"AStrangerAllowedButMasked", 0755,
                   Acl({{kUserObj, 7, kNoId},
                        {kUser, 7, kStranger},
                        {kGroupObj, 5, kNoId},
                        {kMask, 5, kNoId},
                        {kOther, 5, kNoId}}),
                   kAStranger, false},
        AccessCase{"AMemberOfANamedGroup", 0775,
                   Acl({{kUserObj, 7, kNoId},
                        {kGroupObj, 5, kNoId},
                        {kNamedGroup, 7, 600},
                        {kMask, 7, kNoId},
                        {kOther, 5, kNoId}}),
                   ProcessCredentials{kStranger, kStranger, {600}, false}, true},
        // A group entry that matches and grants nothing leaves no "other" rights to fall to.
        AccessCase{"AMemberOfAGroupShutOut", 0707,
                   Acl({{kUserObj, 7, kNoId}, {kGroupObj, 0, kNoId}, {kOther, 7, kNoId}}), kAMember, false},
        AccessCase{"TheOwnerWhomTheAclDoesNotName", 0775, kStrangerAllowed, kTheOwner, true},
        AccessCase{"ADamagedAclLeavesTheMode", 0755, std::string("\x02\x00", 2), kAStranger, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane
