#include "ui/DirectoryScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "io/Directories.h"
#include "io/FileSystem.h"
#include "io/IoError.h"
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

QCollator PersonsCollator() {
  QLocale locale;
  // The C locale orders by code alone ("ü" after "z"); a person reads the common order.
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

}  // namespace

std::string CanonicalDirectory(const std::string& path) {
  const std::string resolved = RealFileSystem().Resolve(path);
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0) ThrowLookupError(errno, resolved);
  if (!S_ISDIR(info.st_mode)) ThrowErrno(ENOTDIR);
  return resolved;
}

DirectoryContents ReadDirectory(const std::string& path) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) ThrowLookupError(errno, path);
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
  if (errno != 0) ThrowErrno(errno);
  SortNames(contents.Subdirectories);
  SortNames(contents.VqfFiles);
  return contents;
}

std::string WorkingDirectory() {
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  if (!path) ThrowErrno(errno);
  return path.get();
}

std::string LastWorkingDirectory() {
  try {
    return WorkingDirectory();
  } catch (const Error&) {
    // The kernel still knows the removed directory's path and marks it.
    static const std::string kRemoved = " (deleted)";
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/cwd", link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) throw;
    link.resize(static_cast<std::size_t>(length));
    if (link.size() > kRemoved.size() &&
        link.compare(link.size() - kRemoved.size(), kRemoved.size(), kRemoved) == 0)
      link.resize(link.size() - kRemoved.size());
    if (link.front() != '/') throw;
    return link;
  }
}

bool MatchesVqfMask(const std::string& name) {
  static const std::string kExtension = ".vqf";
  if (name.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                    [](char wanted, char c) { return wanted == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

void SortNames(std::vector<std::string>& names) {
  struct Keyed {
    QCollatorSortKey key;
    std::string name;
  };
  const QCollator collator = PersonsCollator();
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  for (auto& name : names) keyed.push_back({collator.sortKey(ReadableText(name)), std::move(name)});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int order = a.key.compare(b.key);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].name);
}

}  // namespace belvane::ui
