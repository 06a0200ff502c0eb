/*
 * Finds which process holds a file's flock by scanning a listing line by line. Each line is parsed
 * into an entry or skipped; a match on device and inode ends the scan, while a match on inode
 * alone is kept as a fallback.
 */
#include "io/LockTable.h"

#include <sys/sysmacros.h>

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

std::optional<Entry> HeldFlock(const std::string& line) {
  std::istringstream fields(line);
  std::string number;
  std::string kind;
  std::string mode;
  std::string access;
  long long pid = 0;
  std::string where;
  // In a waiting lock's line "->" lands in kind and a word meets the numeric pid, so the line is
  // dropped.
  if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") return std::nullopt;
  Entry entry;
  entry.Pid = static_cast<pid_t>(pid);
  char colon1 = 0;
  char colon2 = 0;
  std::istringstream parts(where);
  // Device numbers are read as hexadecimal, the inode as decimal: "08:01:1234" gives major 8,
  // minor 1, inode 1234.
  if (!(parts >> std::hex >> entry.Major >> colon1 >> entry.Minor >> colon2 >> std::dec >> entry.Inode) ||
      colon1 != ':' || colon2 != ':')
    return std::nullopt;
  return entry;
}

std::optional<pid_t> Known(pid_t pid) { return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt; }

}  // namespace

std::optional<pid_t> FlockHolder(std::istream& locks, const FileIdentity& file) {
  const auto device = static_cast<dev_t>(file.Device);
  std::vector<Entry> sameInode;
  for (std::string line; std::getline(locks, line);) {
    const std::optional<Entry> entry = HeldFlock(line);
    if (!entry || entry->Inode != file.Inode) continue;
    if (entry->Major == major(device) && entry->Minor == minor(device)) return Known(entry->Pid);
    sameInode.push_back(*entry);
  }
  // Several entries with this inode on other devices cannot be told apart, so no process is named.
  if (sameInode.size() == 1) return Known(sameInode.front().Pid);
  return std::nullopt;
}

std::optional<pid_t> FlockHolder(const FileIdentity& file) {
  std::ifstream locks("/proc/locks");
  if (!locks) return std::nullopt;
  return FlockHolder(locks, file);
}

}  // namespace belvane
