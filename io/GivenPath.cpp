#include "io/GivenPath.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "io/DiskWatch.h"
#include "io/IoError.h"

namespace belvane {
namespace {

// As many as the kernel follows in one look-up.
constexpr int kMostLinks = 40;
// A name that keeps turning from a link into a folder and back is given up on.
constexpr int kLookAttempts = 100;

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

// What precedes the last '/' ("/" for a name in the root, empty without one), and what follows.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// What the symbolic link `name` in `folder` holds, where root or this user made it; nothing
// where `name` is no link, or nothing at all. Looked at and read through one descriptor of the
// link itself, so the link read is the link judged.
std::optional<std::string> TrustedLink(const FolderPtr& folder, const std::string& name) {
  const HeldDescriptor held = folder->Descriptor();
  const DiskCall call("readlink");
  const int descriptor = ::openat(held->Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  if (descriptor < 0) ThrowErrno(errno);
  const struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) ThrowErrno(errno);
  if (!S_ISLNK(info.st_mode)) return std::nullopt;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) throw IoError(messages::kOthersLink);
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(descriptor, "", target.data(), target.size());
  if (length < 0) ThrowErrno(errno);
  if (static_cast<std::size_t>(length) >= target.size()) ThrowErrno(ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(length));
  return target;
}

}  // namespace

Place GivenPaths::Reach(const std::string& path) {
  if (path.empty()) ThrowErrno(ENOENT);
  auto [directory, name] = Split(path);
  FolderPtr folder = FolderAt(directory);
  int linksLeft = kMostLinks;
  for (;;) {
    if (name.empty() || name == "." || name == "..") return Place(folder, name);
    const std::optional<std::string> target = TrustedLink(folder, name);
    if (!target) return Place(folder, name);
    if (--linksLeft < 0) ThrowErrno(ELOOP);
    auto [targetDirectory, targetName] = Split(*target);
    folder = Descend(IsAbsolute(*target) ? Start(true) : folder, targetDirectory, linksLeft);
    name = std::move(targetName);
  }
}

FolderPtr GivenPaths::FolderAt(const std::string& directory) {
  if (const auto known = folders_.find(directory); known != folders_.end()) return known->second;
  int linksLeft = kMostLinks;
  FolderPtr folder = Descend(Start(IsAbsolute(directory)), directory, linksLeft);
  folders_.emplace(directory, folder);
  return folder;
}

// The root, or the working folder, where a path starts.
FolderPtr GivenPaths::Start(bool absolute) {
  const std::string key = absolute ? "/" : "";
  if (const auto known = folders_.find(key); known != folders_.end()) return known->second;
  FolderPtr folder = Folder::OpenNamed(absolute ? "/" : ".");
  folders_.emplace(key, folder);
  return folder;
}

FolderPtr GivenPaths::Descend(FolderPtr folder, const std::string& path, int& linksLeft) {
  for (const std::string& name : NamesOf(path)) folder = Step(folder, name, linksLeft);
  return folder;
}

FolderPtr GivenPaths::Step(const FolderPtr& folder, const std::string& name, int& linksLeft) {
  for (int attempt = 0; attempt < kLookAttempts; ++attempt) {
    try {
      return Folder::OpenWithin(folder, name);
    } catch (const SystemError& error) {
      if (error.Number() == ENOENT || error.Number() == ENOTDIR)
        throw SystemError(error.Number(), messages::kInvalidFilename);
      if (error.Number() != ELOOP) throw;
    }
    // A link, unless it has just been replaced by what it is looked at again as.
    const std::optional<std::string> target = TrustedLink(folder, name);
    if (!target) continue;
    if (--linksLeft < 0) ThrowErrno(ELOOP);
    return Descend(IsAbsolute(*target) ? Start(true) : folder, *target, linksLeft);
  }
  ThrowErrno(ELOOP);
}

}  // namespace belvane
