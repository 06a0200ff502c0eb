#include "tests/support/HeldTurn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace belvane::testing {
namespace {

constexpr const char* kLocks = "/proc/locks";

}  // namespace

HeldTurn::HeldTurn(const std::string& path) : descriptor_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  struct stat info {};
  if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0 || ::fstat(descriptor_, &info) != 0) {
    Release();
    throw std::runtime_error("cannot take the turn on " + path);
  }
  inode_ = info.st_ino;
}

HeldTurn::~HeldTurn() { Release(); }

bool HeldTurn::SomeoneWaits() const {
  std::ifstream locks(kLocks);
  const std::string suffix = ":" + std::to_string(inode_) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(suffix) != std::string::npos) return true;
  }
  return false;
}

void HeldTurn::Release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

bool HeldTurn::CanSeeWaiters() { return ::access(kLocks, R_OK) == 0; }

}  // namespace belvane::testing
