#pragma once
// Runs an executable in a process of its own (fork and exec, no shell), its output thrown
// away.
#include <string>
#include <vector>

namespace belvane::bench {

// Runs `executable` with `args` in `folder` and waits, raising std::runtime_error unless it
// exits with 0.
void RunOrFail(const std::string& executable, const std::vector<std::string>& args,
               const std::string& folder);

}  // namespace belvane::bench
