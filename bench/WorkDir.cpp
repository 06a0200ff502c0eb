#include "bench/WorkDir.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace belvane::bench {
namespace {

const std::string& OnDisk(const std::string& root) {
  std::filesystem::create_directories(root);
  struct statfs info {};
  if (::statfs(root.c_str(), &info) != 0) throw std::runtime_error("cannot read the file system of " + root);
  if (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC)
    throw std::runtime_error(root + " is in memory (tmpfs); choose a folder on a disk with --work-dir");
  return root;
}

}  // namespace

WorkDir::WorkDir(const std::string& root) : dir_(OnDisk(root)) {}

std::string WorkDir::Folder(const std::string& name) const {
  const std::string folder = File(name);
  std::filesystem::create_directories(folder);
  return folder;
}

void WorkDir::Remove(const std::string& folder) const { std::filesystem::remove_all(folder); }

int RunInWorkDir(const char* program, const std::string& root,
                 const std::function<void(const WorkDir&)>& benchmarks) {
  try {
    const WorkDir work(root);
    benchmarks(work);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return 1;
  }
  return 0;
}

}  // namespace belvane::bench
