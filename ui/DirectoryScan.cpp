#include "ui/DirectoryScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "container/FileSystem.h"
#include "container/IoError.h"
#include "ui/TagText.h"

namespace belvane::ui {
namespace {

enum class EntryKind { Directory, File, Other };

EntryKind KindOf(int directoryFd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return EntryKind::Directory;
  if (entry.d_type == DT_REG) return EntryKind::File;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return EntryKind::Other;
  struct stat info {};
  if (::fstatat(directoryFd, entry.d_name, &info, 0) != 0) return EntryKind::Other;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::string CanonicalDirectory(const std::string& path) {
  const std::string resolved = RealFileSystem().Resolve(path);
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0) ThrowErrno(errno, resolved);
  if (!S_ISDIR(info.st_mode)) ThrowErrno(ENOTDIR, resolved);
  return resolved;
}

DirectoryContents ReadDirectory(const std::string& path) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) ThrowErrno(errno, path);
  DirectoryContents contents;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    switch (KindOf(::dirfd(dir.get()), *entry)) {
      case EntryKind::Directory:
        contents.Subdirectories.push_back(name);
        break;
      case EntryKind::File:
        if (MatchesVqfMask(name)) contents.VqfFiles.push_back(name);
        break;
      case EntryKind::Other:
        break;
    }
    errno = 0;
  }
  if (errno != 0) ThrowErrno(errno, path);
  SortNames(contents.Subdirectories);
  SortNames(contents.VqfFiles);
  return contents;
}

std::string WorkingDirectory() {
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  if (!path) ThrowErrno(errno);
  return path.get();
}

bool MatchesVqfMask(const std::string& name) {
  static const std::string kExtension = ".vqf";
  if (name.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                    [](char wanted, char c) { return wanted == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

void SortNames(std::vector<std::string>& names) {
  std::vector<std::pair<QString, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& name : names) keyed.emplace_back(ReadableText(name), std::move(name));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const int order = a.first.compare(b.first, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace belvane::ui
