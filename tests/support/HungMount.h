#pragma once
// A FUSE mount that never answers, for tests of what a disk that stops answering does: a
// daemon that mounts a file system and then reads no request, so every look at the mount
// waits, until the daemon ends and the mount with it. Only in a private mount namespace, which
// a test makes by running itself again under `unshare --mount` (RunInPrivateMounts).
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"

namespace belvane::testing {

// Why this machine gives a test no private mount namespace to mount in (not root, no
// unshare, no namespace); nothing when it does.
std::optional<std::string> WhyNoPrivateMounts();

// Runs `executable` with `args` under `unshare --mount --propagation private`, once the shell
// command `mounts` (e.g. "mount --bind A B") has made its mounts there, which go with it.
ProcessResult RunAfterMounting(const std::string& mounts, const std::string& executable,
                               const std::vector<std::string>& args, const ProcessOptions& options = {});

// Why no hung mount can be made here: no private mount namespace, or no /dev/fuse; nothing
// when one can.
std::optional<std::string> WhyNoHungMount();

// A child that mounts the hung file system at `mountPoint` and never reads a request; it ends
// with its parent. Its pid, or -1 with the reason printed on standard output.
pid_t StartHungDaemon(const std::string& mountPoint);

// This test program, as /proc/self/exe names it.
std::string ThisProgram();

// Runs this program again with `args` under `unshare --mount --propagation private`, as
// `options` say, and waits for it at most `limit`, then kills it: its exit status, or nothing
// when it had to be killed.
std::optional<int> RunInPrivateMounts(const std::vector<std::string>& args, const ProcessOptions& options,
                                      std::chrono::seconds limit);

// Waits for `child` at most `limit`, then kills it: its exit status (128 + the signal that
// ended it), or nothing when it had to be killed.
std::optional<int> WaitOrKill(pid_t child, std::chrono::seconds limit);

}  // namespace belvane::testing
