#include "bench/SlowMount.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/RunProcess.h"

namespace belvane::bench {
namespace {

// More than the 16 readers of the limit, so the file system is never what limits them.
constexpr const char* kOverlappingThreads = "max_threads=64";
constexpr auto kMountWait = std::chrono::seconds(10);

// A mount point's device differs from its parent's once something is mounted on it.
bool Mounted(const std::string& mountPoint) {
  struct stat point {
  }, parent{};
  if (::stat(mountPoint.c_str(), &point) != 0) return false;
  if (::stat((mountPoint + "/..").c_str(), &parent) != 0) return false;
  return point.st_dev != parent.st_dev;
}

std::vector<std::string> ServerArguments(const std::string& folder, const std::string& mountPoint,
                                         Requests requests) {
  std::vector<std::string> args{folder, mountPoint, "-f"};
  if (requests == Requests::OneAtATime) {
    args.push_back("-s");
  } else {
    args.insert(args.end(), {"-o", kOverlappingThreads});
  }
  return args;
}

}  // namespace

std::optional<std::string> WhyNoSlowMount(const std::string& slowFs) {
  if (slowFs.empty()) return "slow_fs was not built (libfuse3-dev missing)";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return std::string("/dev/fuse: ") + std::strerror(errno);
  return std::nullopt;
}

SlowMount::SlowMount(const std::string& slowFs, const std::string& folder, const std::string& mountPoint,
                     Requests requests)
    : mountPoint_(mountPoint) {
  server_ = testing::StartProcess(slowFs, ServerArguments(folder, mountPoint, requests));
  const auto deadline = std::chrono::steady_clock::now() + kMountWait;
  while (!Mounted(mountPoint)) {
    int status = 0;
    if (::waitpid(server_, &status, WNOHANG) == server_) {
      server_ = -1;
      throw std::runtime_error("slow_fs could not mount " + mountPoint);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(server_, SIGKILL);
      testing::WaitForProcess(server_);
      throw std::runtime_error("slow_fs did not mount " + mountPoint + " in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SlowMount::~SlowMount() {
  // libfuse unmounts when it is asked to end; a server that has died leaves the mount behind.
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    testing::WaitForProcess(server_);
  }
  if (Mounted(mountPoint_)) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

}  // namespace belvane::bench
