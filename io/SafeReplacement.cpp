#include "io/SafeReplacement.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

#include "io/DiskWatch.h"
#include "io/IoError.h"
#include "io/Paths.h"
#include "io/RecordedFile.h"

namespace belvane {
namespace {

constexpr int kFreshNameAttempts = 1000;
// Each new attempt means some other program changed what the name reaches meanwhile.
constexpr int kNameAttempts = 1000;

using Names = std::optional<std::vector<std::string>>;

void CloseQuietly(DiskFilePtr& file) {
  if (!file) return;
  try {
    file->Close();
  } catch (const std::exception&) {
    // Already failing, or already done; the error worth reporting is elsewhere.
  }
  file.reset();
}

bool Holds(const Names& names, const std::string& name) {
  return names && std::find(names->begin(), names->end(), name) != names->end();
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The POSIX ACL and its kin live under "system.".
bool IsAccessList(const std::string& name) { return StartsWith(name, "system."); }

// The access ACL a folder's default ACL gives every new file in it.
constexpr const char* kAccessListAttribute = "system.posix_acl_access";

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

// A new file may take a security label, or an ACL from the folder's default ACL; neither may
// reach the new version unless the old one had it.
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

// How the system refuses a change that only the owner or root may make (a time) or only root
// (an owner): not privileged, not a member of the group, or nothing of the kind to change.
bool MayNotChange(int error) { return RefusedForLackOfPrivilege(error) || error == ENOSYS; }

// Makes the change, or refuses the file with `refusal` where the system will not make it.
template <typename Change>
void KeepOrRefuse(const char* refusal, Change change) {
  try {
    change();
  } catch (const SystemError& error) {
    if (MayNotChange(error.Number())) throw IoError(refusal);
    throw;
  }
}

bool NeedsNewOwner(const FileStatus& shown, const FileStatus& like) {
  return shown.Owner != like.Owner || shown.Group != like.Group;
}

// What a refusal names: the owner, unless it stays and the group alone is to change.
const char* OwnerRefusal(const FileStatus& shown, const FileStatus& like) {
  return shown.Owner == like.Owner ? messages::kCannotKeepGroup : messages::kCannotKeepOwner;
}

// The file system may still refuse what the system's rule allowed.
void KeepOwner(DiskFile& temp, const FileStatus& shown, const FileStatus& like) {
  if (!NeedsNewOwner(shown, like)) return;
  KeepOrRefuse(OwnerRefusal(shown, like), [&] { temp.SetOwner(like.Owner, like.Group); });
}

// A folder's default ACL gives a new file an access ACL; created 0600, its entries are masked
// to nothing, and it is removed before the first byte is written.
void ClearInheritedAccessList(DiskFile& temp) {
  if (Holds(temp.AttributeNames(), kAccessListAttribute)) temp.RemoveAttribute(kAccessListAttribute);
}

// A leftover that may not be removed (a sticky folder, a folder the writer may not change).
bool MayNotRemove(int error) { return error == EACCES || error == EPERM || error == EBUSY; }

// Always writes, with a function.
class WriterOf final : public ReplacementWriter {
 public:
  explicit WriterOf(const SafeReplacement::Writer& write) : write_(write) {}
  bool WantsNewVersion(File&, const FileStatus&) override { return true; }
  void Write(File& source, File& temp) override { write_(source, temp); }

 private:
  const SafeReplacement::Writer& write_;
};

// Where the file system will not set a time (vfat, for anyone but the mount's owner), the file
// is refused rather than given a time it did not have.
void KeepModificationTime(DiskFile& temp, const FileStatus& like) {
  KeepOrRefuse(messages::kCannotKeepModificationTime, [&] { temp.SetModificationTime(like.Modified); });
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

void RequireReplaceableSource(const FileStatus& opened) {
  if (opened.Type != FileStatus::Kind::Regular) throw IoError(messages::kNotRegularFile);
  if (opened.Links > 1) throw IoError(messages::kHardLinked);
}

// A new version that belonged to its writer would lock the owner out of their own file, the
// more so as its ACL's owner entry would then mean the writer. Where every file shows the
// mount's owner (vfat, exfat), the new one shows it too, and nothing has to change.
void RequireOwnerKeepable(const FileStatus& shown, const FileStatus& like,
                          const std::function<bool()>& mayGive) {
  if (NeedsNewOwner(shown, like) && !mayGive()) throw IoError(OwnerRefusal(shown, like));
}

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
  // The batch looks at every file before it starts on the first.
  const DiskSubject subject(path);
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

SafeReplacement::SafeReplacement(FileSystem& fileSystem, std::string target, FilesToWrite* others,
                                 ReplacementOptions options)
    : fileSystem_(fileSystem),
      target_(std::move(target)),
      directory_(DirectoryOf(target_)),
      others_(others),
      options_(std::move(options)) {}

void SafeReplacement::Replace(const Writer& write) {
  WriterOf writer(write);
  Replace(writer);
}

bool SafeReplacement::Replace(ReplacementWriter& writer) {
  try {
    turn_.emplace(fileSystem_, directory_, options_.Waiting);
    OpenSource();
    if (!writer.WantsNewVersion(*source_, opened_)) {
      source_->Close();
      source_.reset();
      turn_.reset();
      return false;
    }
    ChooseTemporary();
    // Asked before anything is written, so a refusal costs no copy, and without giving the
    // file away yet: it stays its creator's alone until it holds the new version.
    RequireOwnerKeepable(created_, opened_, [&] { return temp_->MaySetOwner(opened_.Owner, opened_.Group); });
    WriteTemporary(writer);
    if (options_.Waiting.Cancelled && options_.Waiting.Cancelled()) throw Cancelled();
    newVersion_ = temp_->Status();
    fileSystem_.Rename(tempPath_, target_);
  } catch (const Cancelled&) {
    // The caller stopped, and asks for nothing more: a temporary file that stays is removed
    // by the next writer.
    Abandon();
    throw;
  } catch (const std::exception& error) {
    const std::string stays = Abandon();
    if (stays.empty()) throw;
    throw IoError(std::string(error.what()) + "; " + BaseNameOf(tempPath_) +
                  " could not be removed: " + stays);
  }
  ownsTemp_ = false;
  if (others_) others_->Replaced(target_, newVersion_.Identity);
  try {
    FinishAfterRename();
  } catch (const std::exception& error) {
    throw FailureAfterReplacement(error.what() + std::string(messages::kAfterReplacement));
  }
  return true;
}

std::string SafeReplacement::Abandon() {
  CloseQuietly(source_);
  // Removed while the turn is still ours, so the next writer never finds it half gone.
  const std::string stays = RemoveTemporary();
  CloseQuietly(temp_);
  turn_.reset();
  return stays;
}

void SafeReplacement::OpenSource() {
  source_ = fileSystem_.OpenReadWrite(target_);
  opened_ = source_->Status();
  RequireReplaceableSource(opened_);
}

// Nothing at the temporary name is opened: the new version goes into a file created there
// exclusively, once a leftover of ours has been removed, or else under a fresh name. Where
// the folder ignores case the temporary name may reach a song, which is never removed; and
// a file another user keeps open there must never come to hold someone's song.
void SafeReplacement::ChooseTemporary() {
  // On a network file system the turn is the lock of "~temporary.vqf" itself, which stays
  // the lock.
  if (turn_->Held() == WriterTurn::Kind::TemporaryFile) return CreateFreshTemporary();
  // Without a turn, "~temporary.vqf" may be another writer's at this very moment.
  if (turn_->Held() == WriterTurn::Kind::HeldByNonWriters) return CreateFreshTemporary();
  const std::string path = JoinPath(directory_, kTemporaryName);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::optional<FileStatus> found = fileSystem_.LinkStatus(path);
    if (found && (!RemovableTemporary(*found) || NotALeftover(found->Identity) || !RemoveLeftover(path)))
      return CreateFreshTemporary();
    if (CreateTemporaryAt(path)) return;
  }
  ThrowErrno(EAGAIN);
}

// False when something came to the name meanwhile.
bool SafeReplacement::CreateTemporaryAt(const std::string& path) {
  DiskFilePtr file;
  try {
    file = fileSystem_.CreateNew(path);
  } catch (const SystemError& error) {
    if (error.Number() == EEXIST) return false;
    throw;
  }
  Created(std::move(file), path);
  return true;
}

void SafeReplacement::Created(DiskFilePtr file, const std::string& path) {
  temp_ = std::move(file);
  tempPath_ = path;
  ownsTemp_ = true;
  created_ = temp_->Status();
  ClearInheritedAccessList(*temp_);
}

bool SafeReplacement::RemoveLeftover(const std::string& path) {
  try {
    fileSystem_.Delete(path);
  } catch (const SystemError& error) {
    if (error.Number() == ENOENT) return true;
    if (MayNotRemove(error.Number())) return false;
    throw;
  }
  return true;
}

// A file found under the temporary name is a leftover only when it is neither the target,
// nor another file to be written, nor a file that merely folds to the name.
bool SafeReplacement::NotALeftover(const FileIdentity& found) {
  // Some folders that ignore case give a file another inode under each spelling.
  if (FoldsToTemporaryName(BaseNameOf(target_))) return true;
  if (opened_.Identity == found) return true;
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
  for (int number = 1; number <= kFreshNameAttempts; ++number) {
    if (CreateTemporaryAt(JoinPath(directory_, FreshTemporaryName(number)))) return;
  }
  throw IoError(messages::kNoTemporaryName);
}

void SafeReplacement::WriteTemporary(ReplacementWriter& writer) {
  RecordedFile recorded(*temp_, *source_);
  writer.Write(*source_, recorded);
  const Names wanted = source_->AttributeNames();
  ClearOtherAttributes(*temp_, wanted);
  // The mode before the ACL, so the ACL's mask stands.
  KeepOwner(*temp_, created_, opened_);
  KeepPermissions(*temp_, opened_);
  CopyAttributes(*source_, *temp_, wanted);
  // Last, since every write moves it.
  if (options_.KeepModificationTime) KeepModificationTime(*temp_, opened_);
  temp_->Sync();
  // The source first: one that changed would not read back as the copy of it either.
  RequireSourceAsOpened();
  if (!recorded.ReadsBackAsWritten()) throw IoError(messages::kNotReadBack);
  source_->Close();
  source_.reset();
}

// The copy ended at the size the source had when it was opened; that is a whole copy only
// if the source still is that file, at that size and time, and its name still reaches it.
void SafeReplacement::RequireSourceAsOpened() {
  const FileStatus now = source_->Status();
  const std::optional<FileStatus> named = fileSystem_.LinkStatus(target_);
  if (now.Size != opened_.Size || now.Modified != opened_.Modified || !named ||
      named->Identity != opened_.Identity)
    throw IoError(messages::kChangedWhileWritten);
}

void SafeReplacement::FinishAfterRename() {
  try {
    // vfat writes a renamed file's directory entry (start, size) with the file itself, and
    // not with the folder, so the file is made durable again under its new name.
    temp_->Sync();
    temp_->Close();
  } catch (...) {
    CloseQuietly(temp_);
    turn_.reset();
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
