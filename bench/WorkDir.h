#pragma once
// A scratch folder for benchmark files, removed with everything in it. It must be on a real
// disk: a write's limit is the disk's, and tmpfs would measure memory copies instead.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace belvane::bench {

class WorkDir {
 public:
  // Creates a fresh folder under `root`; raises std::runtime_error when `root` is on tmpfs.
  explicit WorkDir(const std::string& root);

  const std::string& Path() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // A subfolder, created empty.
  std::string Folder(const std::string& name) const;
  // Removes `folder` and all it holds, to give its room back before the next benchmark.
  void Remove(const std::string& folder) const;
  // Why `bytes` more would not fit on the disk with a gigabyte to spare for its other users
  // ("needs 3.2 GB, 2.5 GB free"); empty when they fit.
  std::optional<std::string> WhyNoRoomFor(std::uint64_t bytes) const;

 private:
  testing::TempDir dir_;
};

// Runs `benchmarks` in a fresh WorkDir under `root` and returns the program's exit status:
// 0, or 1 once what stopped them is said on standard error as "PROGRAM: reason".
int RunInWorkDir(const char* program, const std::string& root,
                 const std::function<void(const WorkDir&)>& benchmarks);

}  // namespace belvane::bench
