#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it.
#include <string>
#include <vector>

namespace belvane::testing {

class TempDir {
 public:
  // Under `root` when given, else under $TMPDIR or /tmp.
  explicit TempDir(const std::string& root = {});
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` in this directory and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);
// The names in `directory`, sorted.
std::vector<std::string> Names(const std::string& directory);
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace belvane::testing
