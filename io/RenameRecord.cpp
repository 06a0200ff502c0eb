#include "io/RenameRecord.h"

#include <cerrno>
#include <exception>
#include <optional>
#include <utility>

#include "io/IoError.h"
#include "io/Leftovers.h"
#include "io/TemporaryName.h"

namespace belvane {
namespace {

constexpr int kRecordAttempts = 1000;
constexpr std::string_view kHeading = "belvane rename\n";
// The heading and two names of 255 bytes, each ended by a zero byte, with room to spare.
constexpr std::size_t kLongestRecord = 1024;

std::string Text(const std::string& from, const std::string& to) {
  return std::string(kHeading) + from + '\0' + to + '\0';
}

bool IsBareName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The two names the record holds; nothing when it was cut short or holds anything else.
std::optional<std::pair<std::string, std::string>> NamesIn(const std::string& text) {
  if (!text.starts_with(kHeading) || text.back() != '\0') return std::nullopt;
  const std::string names = text.substr(kHeading.size());
  const std::size_t end = names.find('\0');
  const std::string from = names.substr(0, end);
  const std::string to = names.substr(end + 1, names.size() - end - 2);
  if (to.find('\0') != std::string::npos || !IsBareName(from) || !IsBareName(to) || from == to)
    return std::nullopt;
  return std::make_pair(from, to);
}

std::string ReadRecord(File& record) {
  std::string text(kLongestRecord, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const std::size_t read = record.ReadSome(text.data() + got, text.size() - got);
    if (read == 0) break;
    got += read;
  }
  text.resize(got);
  return text;
}

}  // namespace

RenameRecord::RenameRecord(FileSystem& fileSystem, const Place& directory, const std::string& from,
                           const std::string& to)
    : fileSystem_(fileSystem) {
  for (int number = 1; number <= kRecordAttempts && !file_; ++number) {
    const Place path = EntryIn(directory, RenameRecordName(number));
    try {
      file_ = fileSystem_.CreateNew(path);
    } catch (const SystemError& error) {
      if (error.Number() == EEXIST) continue;
      throw;
    }
    path_ = path;
    bool claimed = false;
    try {
      claimed = ClaimCreated(fileSystem_, *file_, path_);
    } catch (...) {
      RemoveQuietly();
      throw;
    }
    // Taken for a leftover in the moment before its lock: the name is no longer ours.
    if (!claimed) {
      file_.reset();
      path_ = Place(std::string());
    }
  }
  if (!file_) throw IoError(messages::kNoTemporaryName);
  const std::string text = Text(from, to);
  try {
    file_->WriteExact(text.data(), text.size());
  } catch (...) {
    RemoveQuietly();
    throw;
  }
}

RenameRecord::~RenameRecord() { RemoveQuietly(); }

void RenameRecord::RemoveQuietly() {
  try {
    Remove();
  } catch (const std::exception&) {
    // Left for the next writer of the folder, which removes it.
  }
}

void RenameRecord::Remove() {
  if (!file_) return;
  // Removed while it is still held, so no writer tidying the folder takes it meanwhile.
  fileSystem_.Delete(path_);
  file_->Close();
  file_.reset();
}

void RenameRecord::Keep() {
  if (!file_) return;
  file_->Close();
  file_.reset();
}

void FinishRecordedRename(FileSystem& fileSystem, const Place& directory, File& record) {
  const auto names = NamesIn(ReadRecord(record));
  if (!names) return;
  const Place from = EntryIn(directory, names->first);
  const std::optional<FileStatus> old = fileSystem.LinkStatus(from);
  const std::optional<FileStatus> renamed = fileSystem.LinkStatus(EntryIn(directory, names->second));
  if (old && renamed && old->Identity == renamed->Identity && old->Links > 1) fileSystem.Delete(from);
}

}  // namespace belvane
