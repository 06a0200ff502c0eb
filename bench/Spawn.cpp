#include "bench/Spawn.h"

#include <stdexcept>

#include "tests/support/RunProcess.h"

namespace belvane::bench {

void RunOrFail(const std::string& executable, const std::vector<std::string>& args,
               const std::string& folder) {
  testing::ProcessOptions options;
  options.cwd = folder;
  const int status = testing::WaitForProcess(testing::StartProcess(executable, args, options));
  if (status != 0) {
    const std::string what = args.empty() ? executable : executable + " " + args.front();
    throw std::runtime_error(what + " exited with " + std::to_string(status));
  }
}

}  // namespace belvane::bench
