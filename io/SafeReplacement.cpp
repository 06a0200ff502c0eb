#include "io/SafeReplacement.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "io/IoError.h"
#include "io/Paths.h"

namespace belvane {
namespace {

// Whether `name` is the temporary name but for the case of its letters, as a folder that
// ignores case would take it.
bool FoldsToTemporaryName(const std::string& name) {
  const std::string_view temporary = kTemporaryName;
  return name.size() == temporary.size() &&
         std::equal(name.begin(), name.end(), temporary.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

constexpr int kFreshNameAttempts = 1000;
// Each new attempt means the writer before us has finished with the name meanwhile.
constexpr int kTurnAttempts = 10000;

using Names = std::optional<std::vector<std::string>>;

void RequireReplaceableSource(const FileStatus& status) {
  if (status.Type != FileStatus::Kind::Regular) throw IoError(messages::kNotRegularFile);
  if (status.Links > 1) throw IoError(messages::kHardLinked);
}

// Truncating a leftover that is a link, or has another name, would reach some other file.
void RequireUsableLeftover(const FileStatus& status) {
  if (status.Type == FileStatus::Kind::SymbolicLink) throw IoError(messages::kTemporaryIsLink);
  if (status.Type != FileStatus::Kind::Regular) throw IoError(messages::kTemporaryNotRegular);
  if (status.Links > 1) throw IoError(messages::kTemporaryHardLinked);
}

void CloseQuietly(DiskFilePtr& file) {
  if (!file) return;
  try {
    file->Close();
  } catch (const std::exception&) {
    // Already failing, or already done; the error worth reporting is elsewhere.
  }
  file.reset();
}

// Only tidies up after another failure, which is the one to report.
void DeleteQuietly(FileSystem& fileSystem, const std::string& path) {
  try {
    fileSystem.Delete(path);
  } catch (const std::exception&) {
  }
}

bool Holds(const Names& names, const std::string& name) {
  return names && std::find(names->begin(), names->end(), name) != names->end();
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The POSIX ACL and its kin live under "system.".
bool IsAccessList(const std::string& name) { return StartsWith(name, "system."); }

// Attributes only a privileged process may set, such as a security label; an ordinary
// writer keeps what it may.
bool IsPrivileged(const std::string& name) {
  return StartsWith(name, "security.") || StartsWith(name, "trusted.");
}

bool RefusedForLackOfPrivilege(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

// How file systems that show one mode for every file (vfat, some FUSE ones) refuse a chmod.
bool CannotKeepMode(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool Widens(unsigned shown, unsigned source) { return (shown & ~source & 07777u) != 0; }

// Runs `step` on an attribute and lets a privileged one that may not be touched go.
template <typename Step>
void OnAttribute(const std::string& name, Step step) {
  try {
    step();
  } catch (const SystemError& error) {
    if (IsAccessList(name)) throw IoError(messages::kCannotKeepAccessList);
    if (IsPrivileged(name) && RefusedForLackOfPrivilege(error.Number())) return;
    throw;
  } catch (const IoError&) {
    if (IsAccessList(name)) throw IoError(messages::kCannotKeepAccessList);
    throw;
  }
}

// A reused leftover keeps the attributes of the file it was made for, and a new file may
// inherit a folder's default ACL; neither may reach the new version.
void ClearOtherAttributes(DiskFile& temp, const Names& wanted) {
  const Names present = temp.AttributeNames();
  if (!present) return;
  for (const auto& name : *present) {
    if (!Holds(wanted, name)) OnAttribute(name, [&] { temp.RemoveAttribute(name); });
  }
}

void CopyAttributes(DiskFile& source, DiskFile& temp, const Names& wanted) {
  if (!wanted) return;
  for (const auto& name : *wanted) {
    const std::optional<std::string> value = source.Attribute(name);
    if (value) OnAttribute(name, [&] { temp.SetAttribute(name, *value); });
  }
}

// How the system refuses a change of owner: not root, not a member of the group, or no
// owners to change at all.
bool CannotKeepOwner(int error) { return RefusedForLackOfPrivilege(error) || error == ENOSYS; }

// A new version that belonged to its writer would lock the owner out of their own file, the
// more so as its ACL's owner entry would then mean the writer. Where every file shows the
// mount's owner (vfat, exfat), the new one shows it too, and nothing has to change.
void KeepOwner(DiskFile& temp, const FileStatus& like) {
  const FileStatus shown = temp.Status();
  if (shown.Owner == like.Owner && shown.Group == like.Group) return;
  try {
    temp.SetOwner(like.Owner, like.Group);
  } catch (const SystemError& error) {
    if (CannotKeepOwner(error.Number())) throw IoError(messages::kCannotKeepOwner);
    throw;
  }
}

// After the owner, because a change of owner clears the set-id bits.
void KeepPermissions(DiskFile& temp, const FileStatus& like) {
  try {
    temp.SetPermissions(like.Permissions);
  } catch (const SystemError& error) {
    if (!CannotKeepMode(error.Number()) || Widens(temp.Status().Permissions, like.Permissions)) throw;
  }
}

}  // namespace

FilesToWrite::FilesToWrite(FileSystem& fileSystem, const std::vector<std::string>& paths)
    : fileSystem_(fileSystem) {
  for (const auto& path : paths) {
    if (Learn(path) == Look::Unknown) unknown_.push_back(path);
  }
}

bool FilesToWrite::NamedLikeTheTemporaryIn(const std::string& directory) const {
  return foldingDirectories_.count(directory) > 0;
}

bool FilesToWrite::Holds(const FileIdentity& file) {
  std::vector<std::string> stillUnknown;
  for (const auto& path : unknown_) {
    if (Learn(path) == Look::Unknown) stillUnknown.push_back(path);
  }
  unknown_ = std::move(stillUnknown);
  return !unknown_.empty() || identities_.count(file) > 0;
}

void FilesToWrite::Replaced(const std::string& target, const FileIdentity& now) {
  const auto known = targets_.find(target);
  if (known == targets_.end()) {
    targets_.emplace(target, now);
  } else {
    identities_.erase(identities_.find(known->second));
    known->second = now;
  }
  identities_.insert(now);
}

FilesToWrite::Look FilesToWrite::Learn(const std::string& path) {
  if (FoldsToTemporaryName(BaseNameOf(path))) foldingDirectories_.insert(DirectoryOf(path));
  try {
    const std::string target = fileSystem_.Resolve(path);
    if (FoldsToTemporaryName(BaseNameOf(target))) foldingDirectories_.insert(DirectoryOf(target));
    const std::optional<FileStatus> status = fileSystem_.LinkStatus(target);
    if (!status) return Look::Absent;
    if (targets_.emplace(target, status->Identity).second) identities_.insert(status->Identity);
    return Look::Known;
  } catch (const SystemError& error) {
    return error.Number() == ENOENT || error.Number() == ENOTDIR ? Look::Absent : Look::Unknown;
  } catch (const Error&) {
    return Look::Unknown;
  }
}

SafeReplacement::SafeReplacement(FileSystem& fileSystem, std::string target, FilesToWrite* others)
    : fileSystem_(fileSystem),
      target_(std::move(target)),
      directory_(DirectoryOf(target_)),
      others_(others) {}

void SafeReplacement::Replace(const Writer& write) {
  try {
    TakeTemporary();
    WriteTemporary(write);
    // The turn's handle holds the file the temporary name reaches. Where that is the target
    // under another spelling, exFAT through FUSE fails the rename and drops the whole
    // stick, so the turn ends first: only a second writer of this one file could then slip
    // in between.
    if (turn_ && FoldsToTemporaryName(BaseNameOf(target_))) {
      turn_->Close();
      turn_.reset();
    }
    fileSystem_.Rename(tempPath_, target_);
  } catch (const std::exception& error) {
    CloseQuietly(source_);
    // Removed while the turn is still ours, so the next writer never finds it half gone.
    const std::string stays = RemoveTemporary();
    CloseQuietly(temp_);
    CloseQuietly(turn_);
    if (stays.empty()) throw;
    throw IoError(std::string(error.what()) + "; " + BaseNameOf(tempPath_) +
                  " could not be removed: " + stays);
  }
  ownsTemp_ = false;
  if (others_) others_->Replaced(target_, tempIdentity_);
  try {
    FinishAfterRename();
  } catch (const std::exception& error) {
    throw FailureAfterReplacement(error.what() + std::string(messages::kAfterReplacement));
  }
}

void SafeReplacement::TakeTemporary() {
  const std::string path = JoinPath(directory_, kTemporaryName);
  for (int attempt = 0; attempt < kTurnAttempts; ++attempt) {
    if (TakeTemporaryOnce(path)) return;
  }
  ThrowErrno(EAGAIN);
}

// False when the name no longer reaches the file whose turn came: the writer before us
// renamed or removed it, and the name has to be taken again.
bool SafeReplacement::TakeTemporaryOnce(const std::string& path) {
  // Looked at before it is opened, so a link, a pipe or a device is never opened at all.
  const std::optional<FileStatus> before = fileSystem_.LinkStatus(path);
  if (before) RequireUsableLeftover(*before);
  DiskFilePtr file = fileSystem_.OpenOrCreate(path);
  bool locked = false;
  std::optional<FileStatus> found;
  std::optional<FileStatus> named;
  try {
    locked = file->LockExclusive();
    found = file->Status();
    named = fileSystem_.LinkStatus(path);
  } catch (...) {
    // A file this writer created and holds the turn on is nobody else's yet.
    if (!before && locked) DeleteQuietly(fileSystem_, path);
    CloseQuietly(file);
    throw;
  }
  // Also when the file found is not the one looked at: it is judged from the start again.
  if (!named || named->Identity != found->Identity || (before && before->Identity != found->Identity)) {
    CloseQuietly(file);
    return false;
  }
  try {
    RequireUsableLeftover(*found);
    if (before && NotALeftover(found->Identity)) {
      turn_ = std::move(file);
      CreateFreshTemporary();
      return true;
    }
  } catch (...) {
    CloseQuietly(file);
    throw;
  }
  tempPath_ = path;
  tempIdentity_ = found->Identity;
  temp_ = std::move(file);
  ownsTemp_ = true;
  temp_->Truncate();
  return true;
}

// A file found under the temporary name is a leftover only when it is neither the target,
// nor another file to be written, nor a file that merely folds to the name.
bool SafeReplacement::NotALeftover(const FileIdentity& found) {
  // Some folders that ignore case give a file another inode under each spelling.
  if (FoldsToTemporaryName(BaseNameOf(target_))) return true;
  const std::optional<FileStatus> target = fileSystem_.LinkStatus(target_);
  if (target && target->Identity == found) return true;
  if (others_ && (others_->NamedLikeTheTemporaryIn(directory_) || others_->Holds(found))) return true;
  return !StoredUnderItsOwnName();
}

// On a folder that ignores case, "~temporary.vqf" also finds a song stored as
// "~Temporary.vqf"; only a file the folder lists with exactly our bytes is a leftover of
// ours. The listing decides, not a second look under another spelling: some such file
// systems (exFAT through FUSE) give one file another inode under each spelling.
bool SafeReplacement::StoredUnderItsOwnName() {
  const std::vector<std::string> names = fileSystem_.Names(directory_);
  return std::find(names.begin(), names.end(), kTemporaryName) != names.end();
}

// Exclusive creation: the name is ours alone, and nobody else looks for it.
void SafeReplacement::CreateFreshTemporary() {
  for (int attempt = 1; attempt <= kFreshNameAttempts; ++attempt) {
    const std::string path = JoinPath(directory_, "~temporary-" + std::to_string(attempt) + ".vqf");
    if (fileSystem_.LinkStatus(path)) continue;
    temp_ = fileSystem_.CreateNew(path);
    tempPath_ = path;
    ownsTemp_ = true;
    tempIdentity_ = temp_->Status().Identity;
    return;
  }
  throw IoError(messages::kNoTemporaryName);
}

void SafeReplacement::WriteTemporary(const Writer& write) {
  source_ = fileSystem_.OpenReadWrite(target_);
  const FileStatus status = source_->Status();
  RequireReplaceableSource(status);
  // Before the new version is written, so a refusal costs no copy.
  KeepOwner(*temp_, status);
  write(*source_, *temp_);
  const Names wanted = source_->AttributeNames();
  ClearOtherAttributes(*temp_, wanted);
  // The mode before the ACL, so the ACL's mask stands.
  KeepPermissions(*temp_, status);
  CopyAttributes(*source_, *temp_, wanted);
  temp_->Sync();
  source_->Close();
  source_.reset();
}

void SafeReplacement::FinishAfterRename() {
  try {
    // vfat writes a renamed file's directory entry (start, size) with the file itself, and
    // not with the folder, so the file is made durable again under its new name.
    temp_->Sync();
    temp_->Close();
    if (turn_) turn_->Close();
  } catch (...) {
    CloseQuietly(temp_);
    CloseQuietly(turn_);
    throw;
  }
  temp_.reset();
  turn_.reset();
  fileSystem_.SyncDirectory(directory_);
}

std::string SafeReplacement::RemoveTemporary() {
  if (!ownsTemp_) return {};
  ownsTemp_ = false;
  try {
    fileSystem_.Delete(tempPath_);
  } catch (const SystemError& error) {
    if (error.Number() != ENOENT) return error.what();
  } catch (const IoError& error) {
    return error.what();
  }
  return {};
}

}  // namespace belvane
