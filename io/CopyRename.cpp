#include "io/CopyRename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "io/IoError.h"
#include "io/KeptMetadata.h"
#include "io/RenameWithoutReplacing.h"
#include "io/SafeReplacement.h"

namespace belvane {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

FileStatus RequireCopyable(FileSystem& fileSystem, const Place& from) {
  const std::optional<FileStatus> named = fileSystem.LinkStatus(from);
  if (!named) ThrowErrno(ENOENT);
  if (named->Type != FileStatus::Kind::Regular) throw IoError(messages::kCannotRenameSafely);
  if (named->Links > 1) throw IoError(messages::kHardLinked);
  return *named;
}

DiskFilePtr CreateCopy(FileSystem& fileSystem, const Place& to) {
  try {
    return fileSystem.CreateNew(to);
  } catch (const SystemError& error) {
    if (error.Number() == EEXIST) throw SystemError(EEXIST, messages::kNameTaken);
    throw;
  }
}

// Exactly `size` bytes, never fewer: a read that ends sooner is no whole copy.
void CopyBytes(File& source, File& copy, std::int64_t size) {
  std::vector<char> buffer(kBlock);
  source.Seek(0);
  for (std::int64_t left = size; left > 0;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlock));
    const std::size_t moved = copy.CopyFrom(source, count, buffer);
    if (moved == 0) throw IoError(messages::kChangedWhileWritten);
    left -= static_cast<std::int64_t>(moved);
  }
}

void ReadBlock(File& file, std::vector<char>& block, std::size_t count) {
  block.resize(count);
  file.ReadExact(block.data(), count);
}

// What the disk gives back for the copy is what the source holds.
void RequireSameBytes(File& source, File& copy, std::int64_t size) {
  std::vector<char> expected;
  std::vector<char> got;
  source.Seek(0);
  copy.Seek(0);
  for (std::int64_t left = size; left > 0;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlock));
    ReadBlock(source, expected, count);
    ReadBlock(copy, got, count);
    if (expected != got) throw IoError(messages::kNotReadBack);
    left -= static_cast<std::int64_t>(count);
  }
  if (copy.Size() != size) throw IoError(messages::kNotReadBack);
}

void RequireUnchanged(FileSystem& fileSystem, DiskFile& source, const FileStatus& opened, const Place& from) {
  const FileStatus now = source.Status();
  const std::optional<FileStatus> named = fileSystem.LinkStatus(from);
  if (now.Size != opened.Size || now.Modified != opened.Modified || !named ||
      named->Identity != opened.Identity)
    throw IoError(messages::kChangedWhileWritten);
}

// Empty when the copy is gone; else why it stays.
std::string RemoveCopy(FileSystem& fileSystem, DiskFilePtr& copy, const Place& to) {
  try {
    copy->Close();
  } catch (const std::exception&) {
    // Already failing; the name is what matters.
  }
  copy.reset();
  try {
    fileSystem.Delete(to);
  } catch (const SystemError& error) {
    if (error.Number() != ENOENT) return error.what();
  } catch (const IoError& error) {
    return error.what();
  }
  return {};
}

}  // namespace

void RenameByCopy(FileSystem& fileSystem, const Place& from, const Place& to) {
  const FileStatus named = RequireCopyable(fileSystem, from);
  DiskFilePtr source = fileSystem.OpenReadOnly(from);
  const FileStatus opened = source->Status();
  if (opened.Identity != named.Identity) throw IoError(messages::kChangedWhileWritten);
  const Place directory = FolderOf(from);
  DiskFilePtr copy = CreateCopy(fileSystem, to);
  try {
    const FileStatus created = copy->Status();
    ClearInheritedAccessList(*copy);
    RequireOwnerKeepable(*copy, created, opened);
    CopyBytes(*source, *copy, opened.Size);
    // A rename keeps the file's time, so the copy does too.
    KeepMetadataOf(*source, *copy, created, opened, true);
    copy->Sync();
    fileSystem.SyncDirectory(directory);
    RequireUnchanged(fileSystem, *source, opened, from);
    RequireSameBytes(*source, *copy, opened.Size);
    fileSystem.Delete(from);
  } catch (const std::exception& error) {
    const std::string stays = RemoveCopy(fileSystem, copy, to);
    if (stays.empty()) throw;
    throw IoError(std::string(error.what()) + "; " + NameOf(to) + " could not be removed: " + stays);
  }
  try {
    copy->Close();
    // The old name's removal reaches the disk while its clusters are still its own, so no entry
    // ever points at freed ones; they are freed once the source is closed.
    fileSystem.SyncDirectory(directory);
    source->Close();
    fileSystem.SyncDirectory(directory);
  } catch (const std::exception& error) {
    throw FailureAfterRename(error.what() + std::string(messages::kAfterRename));
  }
}

}  // namespace belvane
