#pragma once
// Runs an executable directly (fork and exec, no shell) and captures what it printed.
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace belvane::testing {

struct ProcessResult {
  std::string out;
  std::string err;
  // The exit status, or 128 + the signal number when a signal ended the process.
  int exitCode = -1;
};

struct ProcessOptions {
  // Working directory of the child; empty keeps ours.
  std::string cwd;
  // The child gets our environment with `unset` removed and `env` set on top.
  std::map<std::string, std::string> env;
  std::vector<std::string> unset;
  // Written to the child's standard input, which is then closed.
  std::string input;
  // When not negative, the child runs as this user (and the group of that number), which
  // only root may ask for. The program is then run from a copy that user can reach
  // (RunnableByAnyone), wherever the build lies.
  int user = -1;
  // Every fsync of a directory fails in the child with EIO, as on a disk that stops
  // answering: a folder's sync, the last step of a write, then fails after all the others.
  // Only where CanFailDirectorySyncs says so.
  bool failDirectorySyncs = false;
  // StartProcess only: where the child's standard output and error go, each a file made anew;
  // empty throws it away.
  std::string outputFile;
  std::string errorFile;
  // When `number` is set, `then` runs in the test the first time the child makes that system
  // call, before the call goes on: a moment of the child's work chosen exactly, such as the
  // first copy of a stream (SYS_copy_file_range) or the first fsync. Only where
  // CanFailDirectorySyncs says so; RunProcess alone.
  struct {
    long number = -1;
    std::function<void()> then;
    // After `then`, the child is killed with SIGKILL there, the call never made.
    bool killThere = false;
  } onSystemCall;
  // renameat2 fails in the child with EINVAL, as on a file system without RENAME_NOREPLACE
  // (ntfs-3g, NFS). Only where CanFailDirectorySyncs says so; RunProcess alone.
  bool lacksRenameNoReplace = false;
};

// Whether this machine's kernel and system calls let a test fail a child's directory syncs,
// or stop a child at a system call (ProcessOptions::onSystemCall).
bool CanFailDirectorySyncs();

ProcessResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Starts the executable with no input and its output thrown away (or written to
// `options.outputFile` and `options.errorFile`), and returns at once, for a caller that stops,
// kills or times the child; `options.input` and `options.failDirectorySyncs` are not used.
// WaitForProcess reaps it.
pid_t StartProcess(const std::string& executable, const std::vector<std::string>& args,
                   const ProcessOptions& options = {});
// The exit status, or 128 + the signal number when a signal ended the process.
int WaitForProcess(pid_t child);

// `executable` itself when every user may run it there, else a copy that any user may run:
// the build folder may lie where only root can reach it (a clone in /root, a 0700 home, a
// mktemp -d folder). Made once per process and executable; a copy is its own answer.
// RunProcess and StartProcess use it for `options.user` themselves.
const std::string& RunnableByAnyone(const std::string& executable);

// The first folder on the way to `path` (itself included when it is one) that a user other
// than its owner may not enter; empty when there is none. A test that runs a program as
// another user on files under `path` skips, saying so, when it is not empty.
std::string FolderClosedToOthers(const std::string& path);

}  // namespace belvane::testing
