#include "vqf/Batch.h"

#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "io/FileImage.h"
#include "io/Paths.h"
#include "vqf/BatchAcrossFolders.h"
#include "vqf/HeaderRestore.h"

namespace belvane {
namespace {

// A planner's refusal of the file it was asked about.
class Refusal : public Error {
 public:
  using Error::Error;
};

// One entry's new version, decided and written inside its turn: its edits, or its old header.
class EntryRewrite final : public ReplacementWriter {
 public:
  EntryRewrite(const BatchEntry& entry, const ProgressSink& progress, bool keepHeaders)
      : entry_(entry), progress_(progress), keepHeaders_(keepHeaders) {}

  bool WantsNewVersion(File& source, const FileStatus& opened) override {
    if (entry_.Restore) return WantsRestore(source, opened, *entry_.Restore);
    edits_ = entry_.Plan ? Planned(source, opened) : entry_.Edits;
    if (!edits_) return false;
    source.Seek(0);
    FileImage image(source);
    const RewrittenHeader header = RewriteHeader(source, image, *edits_, {});
    if (image.SameAsSource()) return false;
    if (keepHeaders_) KeepHeaders(source, image, header);
    source.Seek(0);
    return true;
  }

  void Write(File& source, File& temp) override {
    if (entry_.Restore) return RestoreHeader(source, temp, *entry_.Restore, progress_);
    RewriteHeader(source, temp, *edits_, progress_);
  }

  // Its planner passed the file over, which is then left as it is.
  bool PassedOver() const { return entry_.Plan && !edits_; }

  // What an undo needs, `replaced` being the replacement that put the new version in place.
  ReplacedFile Replaced(const SafeReplacement& replaced) {
    ReplacedFile file{headersKept_, std::move(oldHeader_), std::move(newHeader_), {}, 0, {}};
    const FileStatus& now = replaced.NewVersion();
    file.Identity = now.Identity;
    file.Size = now.Size;
    file.Modified = now.Modified;
    return file;
  }

 private:
  std::shared_ptr<const TagEdits> Planned(File& source, const FileStatus& opened) {
    FilePlan plan = entry_.Plan(source, opened);
    if (plan.PassOver) return nullptr;
    if (!plan.Edits) throw Refusal(plan.Refusal);
    return std::move(plan.Edits);
  }

  // The restore's own undo gives back the header it takes away.
  bool WantsRestore(File& source, const FileStatus& opened, const ReplacedFile& left) {
    if (!left.HeadersKept) throw std::logic_error("A file is restored without its headers");
    if (!StillAsLeft(source, opened, left)) throw Refusal(messages::kChangedSinceWrite);
    if (left.OldHeader == left.NewHeader) return false;
    if (keepHeaders_) {
      oldHeader_ = left.NewHeader;
      newHeader_ = left.OldHeader;
      headersKept_ = true;
    }
    source.Seek(0);
    return true;
  }

  void KeepHeaders(File& source, FileImage& image, const RewrittenHeader& header) {
    if (header.OldStreamStart > kKeptHeaderLimit || header.NewStreamStart > kKeptHeaderLimit) return;
    oldHeader_ = LeadingBytes(source, header.OldStreamStart);
    newHeader_ = LeadingBytes(image, header.NewStreamStart);
    headersKept_ = true;
  }

  const BatchEntry& entry_;
  const ProgressSink& progress_;
  const bool keepHeaders_;
  std::shared_ptr<const TagEdits> edits_;
  bool headersKept_ = false;
  std::string oldHeader_;
  std::string newHeader_;
};

// What became of one file.
enum class Outcome { Replaced, Unchanged, PassedOver };

// What the batch tells of its files, in their order: at once, or, from a file whose new version
// waits for its folder's sync on, held with everything told of the files after it until the
// sync is done, so a file is reported written only once it is durable. Progress and the start of
// each file are told as they come all the same.
class Teller {
 public:
  Teller(FileSystem& fileSystem, const BatchCallbacks& callbacks)
      : fileSystem_(fileSystem), callbacks_(callbacks) {}

  void Tell(std::function<void()> tell) {
    if (held_.empty()) return tell();
    held_.push_back({std::move(tell), {}, {}, {}});
  }

  // The file holds its new version; `syncLeft`, when set, the folder whose sync it waits for.
  void Replaced(const std::string& name, ReplacedFile replaced, std::optional<Place> syncLeft) {
    if (!syncLeft && held_.empty()) {
      if (callbacks_.FileReplaced) callbacks_.FileReplaced(name, replaced);
      return;
    }
    held_.push_back({{}, name, std::move(replaced), std::move(syncLeft)});
  }

  // Syncs the folders the held files wait for, then tells everything held; a file whose folder's
  // sync failed holds its new version, which may not be durable (FailureAfterReplacement).
  // Returns how many such files there were.
  int Release() {
    std::vector<Held> held = std::move(held_);
    held_.clear();
    const std::map<Place, std::string> failed = SyncFolders(held);
    int notWritten = 0;
    for (Held& file : held) {
      if (file.tell) {
        file.tell();
        continue;
      }
      if (callbacks_.FileReplaced) callbacks_.FileReplaced(file.name, file.replaced);
      const auto failure = file.folder ? failed.find(*file.folder) : failed.end();
      if (failure == failed.end()) continue;
      ++notWritten;
      if (callbacks_.FileFailed)
        callbacks_.FileFailed(file.name, failure->second, FileAfterFailure::Replaced);
    }
    return notWritten;
  }

 private:
  struct Held {
    std::function<void()> tell;
    std::string name;
    ReplacedFile replaced;
    std::optional<Place> folder;
  };

  // Each folder's error, for those whose sync failed.
  std::map<Place, std::string> SyncFolders(const std::vector<Held>& held) {
    std::set<Place> synced;
    std::map<Place, std::string> failed;
    for (const Held& file : held) {
      if (!file.folder || !synced.insert(*file.folder).second) continue;
      try {
        fileSystem_.SyncDirectory(*file.folder);
      } catch (const std::exception& error) {
        failed[*file.folder] = error.what() + std::string(messages::kAfterReplacement);
      }
    }
    return failed;
  }

  FileSystem& fileSystem_;
  const BatchCallbacks& callbacks_;
  std::vector<Held> held_;
};

// Folders whose turn did not come in time, shared by the runs of a batch written at once.
class TimedOutFolders {
 public:
  bool Holds(const Place& folder) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return folders_.count(folder) > 0;
  }
  void Add(const Place& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    folders_.insert(folder);
  }

 private:
  mutable std::mutex mutex_;
  std::set<Place> folders_;
};

// What the runs of one batch share: its files and its folders that timed out.
struct BatchShared {
  const std::vector<BatchEntry>& Entries;
  const std::vector<Place>& Places;
  const BatchOptions& Options;
  FileSystem& Files;
  FilesToWrite& ToWrite;
  TimedOutFolders TimedOut;
};

// One file through its own replacement, each step of it open to the caller's cancellation.
class EntryWriter {
 public:
  EntryWriter(BatchShared& shared, const BatchCallbacks& callbacks, const TurnWaiting& waiting,
              Teller& teller)
      : fileSystem_(shared.Files),
        files_(shared.ToWrite),
        callbacks_(callbacks),
        options_(shared.Options),
        waiting_(waiting),
        teller_(teller),
        timedOut_(shared.TimedOut) {}

  Outcome Write(const Place& file, const BatchEntry& entry) {
    const Place target = WrittenPlace(fileSystem_, file);
    const Place directory = FolderOf(target);
    ReplacementOptions replacementOptions{waiting_, options_.KeepModificationTime,
                                          options_.OneFolderSyncPerRun};
    if (timedOut_.Holds(directory)) replacementOptions.Waiting.Limit = std::chrono::milliseconds(0);
    const auto& cancelled = waiting_.Cancelled;
    const ProgressSink progress = [&](int percent) {
      if (callbacks_.Progress) callbacks_.Progress(percent);
      if (cancelled && cancelled()) throw Cancelled();
    };
    EntryRewrite rewrite(entry, progress, static_cast<bool>(callbacks_.FileReplaced));
    SafeReplacement replacement(fileSystem_, target, &files_, std::move(replacementOptions));
    try {
      if (!replacement.Replace(rewrite))
        return rewrite.PassedOver() ? Outcome::PassedOver : Outcome::Unchanged;
    } catch (const TurnTimedOut&) {
      timedOut_.Add(directory);
      throw;
    } catch (const FailureAfterReplacement&) {
      teller_.Replaced(entry.Name, rewrite.Replaced(replacement), std::nullopt);
      throw;
    }
    teller_.Replaced(
        entry.Name, rewrite.Replaced(replacement),
        replacement.FolderSyncLeft() ? std::make_optional(replacement.Directory()) : std::nullopt);
    return Outcome::Replaced;
  }

 private:
  FileSystem& fileSystem_;
  FilesToWrite& files_;
  const BatchCallbacks& callbacks_;
  const BatchOptions& options_;
  const TurnWaiting& waiting_;
  Teller& teller_;
  TimedOutFolders& timedOut_;
};

void TellRefused(const BatchCallbacks& callbacks, const std::string& name, const std::string& reason) {
  if (callbacks.FileRefused) {
    callbacks.FileRefused(name, reason);
  } else if (callbacks.FileFailed) {
    callbacks.FileFailed(name, reason, FileAfterFailure::Kept);
  }
}

// Writes the entries from `begin` to `end` one after another, in their order; how many failed
// or were refused.
int WriteRun(BatchShared& shared, std::size_t begin, std::size_t end, const BatchCallbacks& callbacks,
             const TurnWaiting& waiting) {
  const std::vector<BatchEntry>& entries = shared.Entries;
  const std::vector<Place>& places = shared.Places;
  Teller teller(shared.Files, callbacks);
  EntryWriter writer(shared, callbacks, waiting, teller);
  int notWritten = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const std::string& name = entries[i].Name;
    // A run of files of one folder ends here: its folder's sync, and then what is told of them.
    if (i > begin && !(FolderOf(places[i]) == FolderOf(places[i - 1]))) notWritten += teller.Release();
    if (callbacks.FileStarted) callbacks.FileStarted(name);
    try {
      const Outcome outcome = writer.Write(places[i], entries[i]);
      if (outcome == Outcome::PassedOver && callbacks.FilePassedOver) {
        teller.Tell([&callbacks, name] { callbacks.FilePassedOver(name); });
      } else if (outcome != Outcome::Replaced && callbacks.FileUnchanged) {
        teller.Tell([&callbacks, name] { callbacks.FileUnchanged(name); });
      }
    } catch (const Cancelled&) {
      teller.Release();
      if (callbacks.FileFinished) callbacks.FileFinished(name);
      throw;
    } catch (const Refusal& refusal) {
      ++notWritten;
      teller.Tell(
          [&callbacks, name, reason = std::string(refusal.what())] { TellRefused(callbacks, name, reason); });
    } catch (const FailureAfterReplacement& error) {
      ++notWritten;
      if (callbacks.FileFailed)
        teller.Tell([&callbacks, name, reason = std::string(error.what())] {
          callbacks.FileFailed(name, reason, FileAfterFailure::Replaced);
        });
    } catch (const std::exception& error) {
      ++notWritten;
      if (callbacks.FileFailed)
        teller.Tell([&callbacks, name, reason = std::string(error.what())] {
          callbacks.FileFailed(name, reason, FileAfterFailure::Kept);
        });
    }
    if (callbacks.FileFinished) teller.Tell([&callbacks, name] { callbacks.FileFinished(name); });
  }
  return notWritten + teller.Release();
}

}  // namespace

int WriteBatch(const std::vector<BatchEntry>& entries, const BatchCallbacks& callbacks,
               const BatchOptions& options, FileSystem& fileSystem) {
  std::vector<Place> places;
  places.reserve(entries.size());
  for (const auto& entry : entries)
    places.push_back(entry.At ? *entry.At : Place(JoinPath(options.Directory, entry.Name)));
  FilesToWrite files(fileSystem, places);
  BatchShared shared{entries, places, options, fileSystem, files, {}};
  if (options.FoldersAtOnce <= 1) return WriteRun(shared, 0, entries.size(), callbacks, options.Waiting);
  return WriteAcrossFolders(
      places, options, callbacks,
      [&shared](std::size_t begin, std::size_t end, const BatchCallbacks& told, const TurnWaiting& waiting) {
        return WriteRun(shared, begin, end, told, waiting);
      });
}

std::vector<BatchEntry> EntriesWith(const std::vector<std::string>& names, const TagEdits& edits) {
  const auto shared = std::make_shared<const TagEdits>(edits);
  std::vector<BatchEntry> entries;
  entries.reserve(names.size());
  for (const auto& name : names) entries.push_back({name, shared, {}});
  return entries;
}

std::string FailureMessage(const std::string& name, const std::string& reason) {
  return "Error in " + name + " - " + reason;
}

}  // namespace belvane
