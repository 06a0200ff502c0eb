#pragma once
// Runs an executable in a process of its own (fork and exec, no shell), its output thrown
// away.
#include <cstddef>
#include <string>
#include <vector>

namespace belvane::bench {

// 100 000 names on one command line take more than the kernel leaves for arguments by
// default (a quarter of the stack limit), so the children get a larger one.
void MakeRoomForArguments();

// `args` followed by `names`.
std::vector<std::string> Prefixed(std::vector<std::string> args, const std::vector<std::string>& names);

// Runs `executable` with `args` in `folder` and waits, raising std::runtime_error unless it
// exits with 0.
void RunOrFail(const std::string& executable, const std::vector<std::string>& args,
               const std::string& folder);

// Like RunOrFail, for a run that must end with exit status `status` within `seconds`: past
// that it is killed and OverTime raised.
void RunWithin(const std::string& executable, const std::vector<std::string>& args, const std::string& folder,
               int status, double seconds);

// The most memory the run held at once (its peak resident set), in bytes; raises
// std::runtime_error unless it exits with `status`.
std::size_t PeakMemoryOf(const std::string& executable, const std::vector<std::string>& args,
                         const std::string& folder, int status);

// What the run printed on standard output; raises std::runtime_error unless it exits with 0.
std::string OutputOf(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& folder);

// What the run printed on standard error; raises std::runtime_error unless it exits with
// `status`.
std::string ErrorsOf(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& folder, int status);

}  // namespace belvane::bench
