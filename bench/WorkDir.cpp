/*
 * Gives benchmarks a scratch folder on a disk and turns their exceptions into an exit status.
 * RunInWorkDir builds the WorkDir, which checks the root before making its folder there, and
 * passes it to the benchmarks. They take subfolders from it and can ask beforehand whether their
 * files would fit.
 */
#include "bench/WorkDir.h"

#include <linux/magic.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace belvane::bench {
namespace {

constexpr std::uint64_t kSpareRoom = 1000000000;

std::string Gigabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

const std::string& OnDisk(const std::string& root) {
  // Created first, since statfs fails on a path that does not exist.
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

std::optional<std::string> WorkDir::WhyNoRoomFor(std::uint64_t bytes) const {
  struct statvfs info {};
  if (::statvfs(Path().c_str(), &info) != 0)
    throw std::runtime_error("cannot read the free room of " + Path());
  const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  // For 2 200 000 000 bytes the spare room brings the need to 3.2 GB; with 2.5 GB free the answer
  // is "needs 3.2 GB with room to spare, 2.5 GB free".
  if (free >= bytes + kSpareRoom) return std::nullopt;
  return "needs " + Gigabytes(bytes + kSpareRoom) + " with room to spare, " + Gigabytes(free) + " free";
}

int RunInWorkDir(const char* program, const std::string& root,
                 const std::function<void(const WorkDir&)>& benchmarks) {
  try {
    // Built inside the try, so a refused root is reported the same way as a failed benchmark.
    const WorkDir work(root);
    benchmarks(work);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return 1;
  }
  return 0;
}

}  // namespace belvane::bench
