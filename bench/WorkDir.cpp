#include "bench/WorkDir.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace belvane::bench {

WorkDir::WorkDir(const std::string& root) {
  std::filesystem::create_directories(root);
  struct statfs info {};
  if (::statfs(root.c_str(), &info) != 0) throw std::runtime_error("cannot read the file system of " + root);
  if (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC)
    throw std::runtime_error(root + " is in memory (tmpfs); choose a folder on a disk with --work-dir");
  std::string pattern = root + "/belvane-bench-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot create a folder in " + root);
  path_ = buffer.data();
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string WorkDir::Folder(const std::string& name) const {
  const std::string folder = File(name);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace belvane::bench
