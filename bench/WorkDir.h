#pragma once
// A scratch folder for benchmark files, removed with everything in it. It must be on a real
// disk: a write's limit is the disk's, and tmpfs would measure memory copies instead.
#include <string>

namespace belvane::bench {

class WorkDir {
 public:
  // Creates a fresh folder under `root`; raises std::runtime_error when `root` is on tmpfs.
  explicit WorkDir(const std::string& root);
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // A subfolder, created empty.
  std::string Folder(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace belvane::bench
