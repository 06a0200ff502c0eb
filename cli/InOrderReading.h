#pragma once
// The companion's files read ahead by a pool (io/ReadPool.h) and handed out in the order they
// were named, with every message kept in its place: a message said meanwhile (a folder the
// walk could not list) waits until the files named before it are handed out.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "cli/FileNaming.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "io/DiskWatch.h"
#include "io/ReadPool.h"

namespace belvane::cli {

// A file named by the walk, with its folder's descriptor kept open until it is read: the walk
// lets go of a folder it has left, and one opened again is refused once it has moved.
struct HeldFile {
  NamedFile File;
  HeldDescriptor Folder;
};

inline HeldFile Held(const NamedFile& file) {
  return {file, file.At.In ? file.At.In->Descriptor() : HeldDescriptor()};
}

template <typename Result>
class InOrderReading {
 public:
  using Step = std::function<void(const NamedFile&, Result&)>;

  // `read` runs on a reader thread, `handOut` on this one, in order. How many files are
  // read at once is `jobs`, else the default for the first file's folder (JobsFor), settled
  // when that file is added.
  InOrderReading(const std::optional<std::size_t>& jobs, Step read, Step handOut)
      : jobs_(jobs), read_(std::move(read)), handOut_(std::move(handOut)) {}

  void Add(const NamedFile& file) {
    if (!pool_) Start(file);
    pool_->Add(Held(file));
  }

  // Hands out every file added and not yet handed out.
  void Finish() {
    if (pool_) pool_->HandOutAll();
  }

 private:
  using Pool = ReadPool<HeldFile, Result>;

  void Start(const NamedFile& firstFile) {
    const std::size_t readers = JobsFor(jobs_, firstFile.Path);
    // The walk names each file on its own thread; a reader names the file it reads on its.
    typename Pool::Read read = [this](const HeldFile& held, Result& result) { read_(held.File, result); };
    if (readers > 1)
      read = [this](const HeldFile& held, Result& result) {
        const DiskSubject subject(held.File.Path);
        read_(held.File, result);
      };
    pool_.emplace(readers, std::move(read),
                  [this](const HeldFile& held, Result& result) { handOut_(held.File, result); });
  }

  const std::optional<std::size_t>& jobs_;
  const Step read_;
  const Step handOut_;
  std::optional<Pool> pool_;
  const BeforeEachMessage before_{[this] { Finish(); }};
};

}  // namespace belvane::cli
