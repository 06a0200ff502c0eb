/*
 * Finds which processes hold a file's flock and as which user they run, by parsing the kernel's
 * text tables under /proc. The overloads that take a stream do the parsing; the others open the
 * real table and hand it on. HolderOf joins the two halves: device and inode lead to a process,
 * its status to a user id, and the user database to a name. Nothing is cached, so an answer may be
 * outdated as soon as it is returned.
 */
#include "io/LockTable.h"

#include <pwd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace belvane {
namespace {

// One line of the listing: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF". A waiting lock
// has "->" before its kind.
struct Entry {
  pid_t Pid = 0;
  unsigned Major = 0;
  unsigned Minor = 0;
  unsigned long long Inode = 0;
};

// A waiting lock has "->" where the kind is read, so it is dropped here like a lock of another
// kind. The device is in hex, the inode in decimal: "fd:01:1234" gives Major 253, Minor 1 and
// Inode 1234.
std::optional<Entry> HeldFlock(const std::string& line) {
  std::istringstream fields(line);
  std::string number;
  std::string kind;
  std::string mode;
  std::string access;
  long long pid = 0;
  std::string where;
  if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") return std::nullopt;
  Entry entry;
  entry.Pid = static_cast<pid_t>(pid);
  char colon1 = 0;
  char colon2 = 0;
  std::istringstream parts(where);
  if (!(parts >> std::hex >> entry.Major >> colon1 >> entry.Minor >> colon2 >> std::dec >> entry.Inode) ||
      colon1 != ':' || colon2 != ':')
    return std::nullopt;
  return entry;
}

bool SameDevice(const Entry& a, const Entry& b) { return a.Major == b.Major && a.Minor == b.Minor; }

// The entries that are `file`'s: those of its device, or else those of the one other device
// that lists its inode.
std::vector<Entry> EntriesOf(std::istream& locks, const FileIdentity& file) {
  const auto device = static_cast<dev_t>(file.Device);
  const Entry own{0, major(device), minor(device), file.Inode};
  std::vector<Entry> exact;
  std::vector<Entry> elsewhere;
  for (std::string line; std::getline(locks, line);) {
    const std::optional<Entry> entry = HeldFlock(line);
    if (!entry || entry->Inode != file.Inode) continue;
    (SameDevice(*entry, own) ? exact : elsewhere).push_back(*entry);
  }
  if (!exact.empty()) return exact;
  // With no entries this is true without calling front(), and the empty list is returned. Entries
  // of one inode on 00:2a and 00:2b may be two different files, so neither is believed.
  const bool oneDevice = std::all_of(elsewhere.begin(), elsewhere.end(), [&](const Entry& entry) {
    return SameDevice(entry, elsewhere.front());
  });
  return oneDevice ? elsewhere : std::vector<Entry>{};
}

constexpr const char* kLocks = "/proc/locks";

// "Uid:\t1000\t1000\t1000\t1000": real, effective, saved and file-system ids.
std::optional<unsigned> FileSystemId(const std::string& values) {
  std::istringstream ids(values);
  unsigned id = 0;
  // Each read overwrites the one before, so the fourth id remains; fewer than four numbers count
  // as garbled.
  for (int field = 0; field < 4; ++field)
    if (!(ids >> id)) return std::nullopt;
  return id;
}

// A line without numbers gives an empty list, which CredentialsIn tells apart from a missing line.
std::vector<unsigned> GroupList(const std::string& values) {
  std::istringstream ids(values);
  std::vector<unsigned> groups;
  for (unsigned id = 0; ids >> id;) groups.push_back(id);
  return groups;
}

constexpr unsigned long long kDacOverride = 1ull << 1;

bool OverridesAccess(const std::string& values) {
  std::istringstream mask(values);
  unsigned long long capabilities = 0;
  return (mask >> std::hex >> capabilities) && (capabilities & kDacOverride) != 0;
}

// The name found points into the local buffer, so it is copied out on return. A failed lookup and
// an unknown user both give an empty string, for which DescribeHolder shows the number.
std::string UserName(unsigned user) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(user), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return {};
  return found->pw_name;
}

}  // namespace

std::optional<std::vector<pid_t>> FlockHolders(std::istream& locks, const FileIdentity& file) {
  std::vector<pid_t> holders;
  for (const Entry& entry : EntriesOf(locks, file)) {
    // One unknown holder voids the whole answer, since a partial list would pass for a complete
    // one.
    if (entry.Pid <= 0) return std::nullopt;
    // A process sharing the lock through several opens is listed for each: 4242, 4300, 4242 gives
    // 4242, 4300.
    if (std::find(holders.begin(), holders.end(), entry.Pid) == holders.end()) holders.push_back(entry.Pid);
  }
  // A returned list is therefore never empty, and FlockHolder may take its front().
  if (holders.empty()) return std::nullopt;
  return holders;
}

std::optional<std::vector<pid_t>> FlockHolders(const FileIdentity& file) {
  std::ifstream locks(kLocks);
  if (!locks) return std::nullopt;
  return FlockHolders(locks, file);
}

std::optional<pid_t> FlockHolder(std::istream& locks, const FileIdentity& file) {
  const std::optional<std::vector<pid_t>> holders = FlockHolders(locks, file);
  if (!holders) return std::nullopt;
  return holders->front();
}

std::optional<pid_t> FlockHolder(const FileIdentity& file) {
  std::ifstream locks(kLocks);
  if (!locks) return std::nullopt;
  return FlockHolder(locks, file);
}

std::optional<ProcessCredentials> CredentialsIn(std::istream& status) {
  std::optional<unsigned> user;
  std::optional<unsigned> group;
  std::optional<std::vector<unsigned>> groups;
  bool overrides = false;
  for (std::string line; std::getline(status, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string values = line.substr(colon + 1);
    if (key == "Uid") user = FileSystemId(values);
    if (key == "Gid") group = FileSystemId(values);
    if (key == "Groups") groups = GroupList(values);
    if (key == "CapEff") overrides = OverridesAccess(values);
  }
  // CapEff is not required: without it, only user id 0 passes every check.
  if (!user || !group || !groups) return std::nullopt;
  return ProcessCredentials{*user, *group, std::move(*groups), *user == 0 || overrides};
}

std::optional<ProcessCredentials> CredentialsOf(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  if (!status) return std::nullopt;
  return CredentialsIn(status);
}

std::optional<LockHolder> HolderOf(const FileIdentity& file) {
  const std::optional<pid_t> pid = FlockHolder(file);
  if (!pid) return std::nullopt;
  LockHolder holder{*pid, std::nullopt, {}};
  // The process may have ended since the lock table was read; the holder then keeps its process id
  // alone.
  if (const std::optional<ProcessCredentials> credentials = CredentialsOf(*pid)) {
    holder.User = credentials->User;
    holder.UserName = UserName(credentials->User);
  }
  return holder;
}

std::string DescribeHolder(const LockHolder& holder) {
  std::string description = "process " + std::to_string(holder.Process);
  if (!holder.User) return description;
  return description + " of user " +
         (holder.UserName.empty() ? std::to_string(*holder.User) : holder.UserName);
}

}  // namespace belvane
