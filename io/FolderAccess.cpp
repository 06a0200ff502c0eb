#include "io/FolderAccess.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace belvane {
namespace {

// Write to change the entries, search to reach them.
constexpr unsigned kWriteAndSearch = 03;

// The tags of an ACL entry, as the attribute stores them.
// The owner's and the others' entries are the mode's own bits, so only these are read.
enum Tag : std::uint16_t {
  kUser = 0x02,
  kGroupObj = 0x04,
  kGroup = 0x08,
  kMask = 0x10,
};

struct AclEntry {
  std::uint16_t Tag = 0;
  unsigned Permissions = 0;
  unsigned Id = 0;
};

unsigned Little(const std::string& bytes, std::size_t at, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A version 2 header of four bytes, then entries of a tag, permissions and id (2, 2 and 4
// bytes), little-endian.
std::vector<AclEntry> ParseAcl(const std::string& bytes) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kVersion = 2;
  std::vector<AclEntry> entries;
  if (bytes.size() < kHeader || Little(bytes, 0, 4) != kVersion) return entries;
  for (std::size_t at = kHeader; at + kEntry <= bytes.size(); at += kEntry)
    entries.push_back({static_cast<std::uint16_t>(Little(bytes, at, 2)), Little(bytes, at + 2, 2) & 07,
                       Little(bytes, at + 4, 4)});
  return entries;
}

bool Grants(unsigned permissions) { return (permissions & kWriteAndSearch) == kWriteAndSearch; }

bool InGroup(const ProcessCredentials& who, unsigned group) {
  return who.Group == group || std::find(who.Groups.begin(), who.Groups.end(), group) != who.Groups.end();
}

bool ModeGrants(const FileStatus& status, const ProcessCredentials& who) {
  if (who.User == status.Owner) return Grants(status.Permissions >> 6);
  if (InGroup(who, status.Group)) return Grants(status.Permissions >> 3);
  return Grants(status.Permissions);
}

// The mask bounds every named entry and the owning group's, and a user who matches a group
// entry gets no rights of the others, even where that entry grants less.
bool AclGrants(const FileStatus& status, const std::vector<AclEntry>& entries,
               const ProcessCredentials& who) {
  if (who.User == status.Owner) return Grants(status.Permissions >> 6);
  unsigned mask = 07;
  for (const AclEntry& entry : entries)
    if (entry.Tag == kMask) mask = entry.Permissions;
  for (const AclEntry& entry : entries)
    if (entry.Tag == kUser && entry.Id == who.User) return Grants(entry.Permissions & mask);
  bool matchedGroup = false;
  for (const AclEntry& entry : entries) {
    const bool matches = (entry.Tag == kGroupObj && InGroup(who, status.Group)) ||
                         (entry.Tag == kGroup && InGroup(who, entry.Id));
    if (!matches) continue;
    if (Grants(entry.Permissions & mask)) return true;
    matchedGroup = true;
  }
  return !matchedGroup && Grants(status.Permissions);
}

}  // namespace

bool MayWriteFolder(const FileStatus& status, const std::optional<std::string>& accessList,
                    const ProcessCredentials& who) {
  if (who.PassesEveryCheck) return true;
  const std::vector<AclEntry> entries = accessList ? ParseAcl(*accessList) : std::vector<AclEntry>{};
  const bool hasGroupEntry = std::any_of(entries.begin(), entries.end(),
                                         [](const AclEntry& entry) { return entry.Tag == kGroupObj; });
  // Both a damaged ACL and one of no entries leave the mode to judge alone.
  if (!hasGroupEntry) return ModeGrants(status, who);
  return AclGrants(status, entries, who);
}

}  // namespace belvane
