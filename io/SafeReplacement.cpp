#include "io/SafeReplacement.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

#include "io/DiskWatch.h"
#include "io/IoError.h"
#include "io/KeptMetadata.h"
#include "io/Paths.h"
#include "io/RecordedFile.h"

namespace belvane {
namespace {

constexpr int kFreshNameAttempts = 1000;
// Each new attempt means some other program changed what the name reaches meanwhile.
constexpr int kNameAttempts = 1000;

void CloseQuietly(DiskFilePtr& file) {
  if (!file) return;
  try {
    file->Close();
  } catch (const std::exception&) {
    // Already failing, or already done; the error worth reporting is elsewhere.
  }
  file.reset();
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

}  // namespace

Place WrittenPlace(FileSystem& fileSystem, const Place& file) {
  return file.In ? file : Place(fileSystem.Resolve(file.Name));
}

void RequireReplaceableSource(const FileStatus& opened) {
  if (opened.Type != FileStatus::Kind::Regular) throw IoError(messages::kNotRegularFile);
  if (opened.Links > 1) throw IoError(messages::kHardLinked);
}

FilesToWrite::FilesToWrite(FileSystem& fileSystem, const std::vector<Place>& files)
    : fileSystem_(fileSystem) {
  for (const auto& file : files) {
    if (Learn(file) == Look::Unknown) unknown_.push_back(file);
  }
}

bool FilesToWrite::NamedLikeTheTemporaryIn(const Place& directory) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return foldingDirectories_.count(directory) > 0;
}

bool FilesToWrite::Holds(const FileIdentity& file) {
  std::vector<Place> stillUnknown;
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& unknown : unknown_) {
    if (Learn(unknown) == Look::Unknown) stillUnknown.push_back(unknown);
  }
  unknown_ = std::move(stillUnknown);
  return !unknown_.empty() || identities_.count(file) > 0;
}

void FilesToWrite::Replaced(const Place& target, const FileIdentity& now) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto known = targets_.find(target);
  if (known == targets_.end()) {
    targets_.emplace(target, now);
  } else {
    identities_.erase(identities_.find(known->second));
    known->second = now;
  }
  identities_.insert(now);
}

FilesToWrite::Look FilesToWrite::Learn(const Place& file) {
  // The batch looks at every file before it starts on the first.
  const DiskSubject subject(file.Shown());
  if (FoldsToTemporaryName(NameOf(file))) foldingDirectories_.insert(FolderOf(file));
  try {
    const Place target = WrittenPlace(fileSystem_, file);
    if (FoldsToTemporaryName(NameOf(target))) foldingDirectories_.insert(FolderOf(target));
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

SafeReplacement::SafeReplacement(FileSystem& fileSystem, Place target, FilesToWrite* others,
                                 ReplacementOptions options)
    : fileSystem_(fileSystem),
      target_(std::move(target)),
      directory_(FolderOf(target_)),
      others_(others),
      options_(std::move(options)) {}

void SafeReplacement::Replace(const Writer& write) {
  WriterOf writer(write);
  Replace(writer);
}

bool SafeReplacement::Replace(ReplacementWriter& writer) {
  try {
    turn_.emplace(fileSystem_, directory_, options_.Waiting);
    TidyFolder();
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
    RequireOwnerKeepable(*temp_, created_, opened_);
    WriteTemporary(writer);
    if (options_.Waiting.Cancelled && options_.Waiting.Cancelled()) throw Cancelled();
    newVersion_ = temp_->Status();
    safety_ = fileSystem_.RenameSafetyIn(directory_);
    if (safety_ != RenameSafety::NotAtomic) LetGoOfSource();
    fileSystem_.Rename(tempPath_, target_);
  } catch (const Cancelled&) {
    // The caller stopped, and asks for nothing more: a temporary file that stays is removed
    // by the next writer.
    Abandon();
    throw;
  } catch (const std::exception& error) {
    const std::string stays = Abandon();
    if (stays.empty()) throw;
    throw IoError(std::string(error.what()) + "; " + NameOf(tempPath_) + " could not be removed: " + stays);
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
  const Place path = EntryIn(directory_, kTemporaryName);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::optional<FileStatus> found = fileSystem_.LinkStatus(path);
    if (found && (!RemovableTemporary(*found) || NotALeftover(found->Identity) || !RemoveLeftover(path)))
      return CreateFreshTemporary();
    if (CreateTemporaryAt(path, false)) return;
  }
  ThrowErrno(EAGAIN);
}

// Only in a turn: without one, another writer may be filling a fresh file this very moment
// and not yet hold its lock; and where there are no locks, no leftover can be told from a
// live writer's file.
void SafeReplacement::TidyFolder() {
  const WriterTurn::Kind kind = turn_->Held();
  if (kind != WriterTurn::Kind::Folder && kind != WriterTurn::Kind::TemporaryFile) return;
  if (others_ && !others_->FirstTurnIn(directory_)) return;
  const std::optional<FileStatus> target = fileSystem_.LinkStatus(target_);
  belvane::TidyFolder(fileSystem_, directory_, [&](const FileIdentity& found) {
    return (target && target->Identity == found) || (others_ && others_->Holds(found));
  });
}

// False when something came to the name meanwhile, or a writer tidying the folder took the
// fresh file for a leftover before this one held its lock.
bool SafeReplacement::CreateTemporaryAt(const Place& path, bool fresh) {
  DiskFilePtr file;
  try {
    file = fileSystem_.CreateNew(path);
  } catch (const SystemError& error) {
    if (error.Number() == EEXIST) return false;
    throw;
  }
  Created(std::move(file), path);
  if (!fresh || ClaimCreated(fileSystem_, *temp_, path)) return true;
  // The name is no longer this file's, and what it reaches now is not ours to remove.
  ownsTemp_ = false;
  CloseQuietly(temp_);
  return false;
}

void SafeReplacement::Created(DiskFilePtr file, const Place& path) {
  temp_ = std::move(file);
  tempPath_ = path;
  ownsTemp_ = true;
  created_ = temp_->Status();
  ClearInheritedAccessList(*temp_);
}

bool SafeReplacement::RemoveLeftover(const Place& path) {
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
  if (FoldsToTemporaryName(NameOf(target_))) return true;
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
    if (CreateTemporaryAt(EntryIn(directory_, FreshTemporaryName(number)), true)) return;
  }
  throw IoError(messages::kNoTemporaryName);
}

void SafeReplacement::WriteTemporary(ReplacementWriter& writer) {
  RecordedFile recorded(*temp_, *source_);
  writer.Write(*source_, recorded);
  KeepMetadataOf(*source_, *temp_, created_, opened_, options_.KeepModificationTime);
  temp_->Sync();
  // The source first: one that changed would not read back as the copy of it either.
  RequireSourceAsOpened();
  if (!recorded.ReadsBackAsWritten()) throw IoError(messages::kNotReadBack);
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

void SafeReplacement::LetGoOfSource() {
  source_->Close();
  source_.reset();
}

void SafeReplacement::FinishAfterRename() {
  try {
    switch (safety_) {
      case RenameSafety::Journaled:
        return FinishJournaled();
      case RenameSafety::Plain:
        return FinishPlain();
      case RenameSafety::NotAtomic:
        return FinishNotAtomic();
    }
  } catch (...) {
    CloseQuietly(temp_);
    CloseQuietly(source_);
    turn_.reset();
    throw;
  }
}

// The journal keeps the rename after the file's own sync, and the folder's sync commits it.
void SafeReplacement::FinishJournaled() {
  temp_->Close();
  temp_.reset();
  turn_.reset();
  if (options_.SyncFolderLater) {
    folderSyncLeft_ = true;
    return;
  }
  fileSystem_.SyncDirectory(directory_);
}

void SafeReplacement::FinishPlain() {
  // Where nothing more is known, the file is made durable again under its new name too.
  temp_->Sync();
  temp_->Close();
  temp_.reset();
  turn_.reset();
  fileSystem_.SyncDirectory(directory_);
}

// vfat keeps the target's entry and writes the new version's start and size into it only when
// the file is synced; were the temporary file's entry still on the disk then, two entries
// would share the new clusters, and were the old version's clusters freed first, the entry
// would point at free ones. So the folder first, then the file, and the old version let go
// of (its clusters freed) only then.
void SafeReplacement::FinishNotAtomic() {
  fileSystem_.SyncDirectory(directory_);
  temp_->Sync();
  temp_->Close();
  temp_.reset();
  LetGoOfSource();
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
