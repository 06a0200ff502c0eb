#pragma once
// Who holds a file's lock, as the kernel lists it in /proc/locks, and as whom that process
// runs, from /proc/PID/status: the process a waiting writer is waiting for, and whether its
// user may write where it holds writers back.
#include <sys/types.h>

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "io/DiskFile.h"

namespace belvane {

// The processes holding the flock of `file` (exclusively, or sharing it) in a listing laid
// out as /proc/locks is, in the listing's order. Nothing when none is listed, or one of them
// is not known here (another PID namespace lists 0): then nobody can say who they all are. A
// line whose device differs still counts when no line names that device and every line of
// that inode names one other device: btrfs lists a subvolume's files under another device
// than stat gives them.
std::optional<std::vector<pid_t>> FlockHolders(std::istream& locks, const FileIdentity& file);
std::optional<std::vector<pid_t>> FlockHolders(const FileIdentity& file);

// The first of FlockHolders: the one holder of an exclusive lock.
std::optional<pid_t> FlockHolder(std::istream& locks, const FileIdentity& file);
// The same from /proc/locks itself; nothing when it cannot be read.
std::optional<pid_t> FlockHolder(const FileIdentity& file);

// The ids the kernel checks a process's file access against.
struct ProcessCredentials {
  unsigned User = 0;   // the file-system user id
  unsigned Group = 0;  // the file-system group id
  std::vector<unsigned> Groups;
  // Root's, or CAP_DAC_OVERRIDE in effect: every permission check passes.
  bool PassesEveryCheck = false;
};

// From a text laid out as /proc/PID/status is; nothing when its lines are missing or garbled.
std::optional<ProcessCredentials> CredentialsIn(std::istream& status);
// From /proc/PID/status; nothing when the process has gone or cannot be looked at.
std::optional<ProcessCredentials> CredentialsOf(pid_t process);

// A process holding a lock another waits for, as far as this machine tells.
struct LockHolder {
  pid_t Process = 0;
  // Its user id, where /proc tells it, and that user's name, where the user database has one.
  std::optional<unsigned> User;
  std::string UserName;
  bool operator==(const LockHolder&) const = default;
};

// The holder of `file`'s flock, with its user where /proc tells it.
std::optional<LockHolder> HolderOf(const FileIdentity& file);

// "process 4242 of user alice"; the user's number where it has no name, and the process
// alone where its user is not known.
std::string DescribeHolder(const LockHolder& holder);

}  // namespace belvane
