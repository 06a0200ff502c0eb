#include "ui/DirectoryScan.h"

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

QCollator PersonsCollator() {
  QLocale locale;
  // The C locale orders by code alone ("ü" after "z"); a person reads the common order.
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

}  // namespace

std::string CanonicalDirectory(const std::string& path, FileSystem& fileSystem) {
  const std::string resolved = fileSystem.Resolve(path);
  // The resolved path holds no symbolic link, so the entry itself is what it names.
  const std::optional<FileStatus> status = fileSystem.LinkStatus(resolved);
  if (!status) ThrowLookupError(ENOENT, resolved);
  if (status->Type != FileStatus::Kind::Directory) ThrowErrno(ENOTDIR);
  return resolved;
}

DirectoryContents ReadDirectory(const std::string& path, FileSystem& fileSystem) {
  DirectoryContents contents;
  for (ListedEntry& entry : fileSystem.List(path)) {
    if (entry.Name.empty() || entry.Name.front() == '.') continue;
    if (entry.Type == FileStatus::Kind::Directory) {
      contents.Subdirectories.push_back(std::move(entry.Name));
    } else if (entry.Type == FileStatus::Kind::Regular && MatchesVqfMask(entry.Name)) {
      contents.VqfFiles.push_back(std::move(entry.Name));
    }
  }
  SortNames(contents.Subdirectories);
  SortNames(contents.VqfFiles);
  return contents;
}

DirectoryMove ReadMove(const std::string& path, const std::string& shown, FileSystem& fileSystem) {
  DirectoryMove move{CanonicalDirectory(path, fileSystem), std::nullopt};
  if (move.Directory != shown) move.Contents = ReadDirectory(move.Directory, fileSystem);
  return move;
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
