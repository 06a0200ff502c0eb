/*
 * Writes VQF files singly or in sets. The files of a set share the same bytes, so VqfStart builds
 * them once in memory and WriteFileOfSize puts them under each name, leaving a hole where the size
 * asked for is larger. WriteVqf instead streams its one file block by block, so a long stream is
 * never held whole. In both cases the header is built for the full stream length, however little
 * of the stream is written.
 */
#include "bench/Fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/VqfBuilder.h"

namespace belvane::bench {
namespace {

constexpr std::uint64_t kBlock = kMiB;
// The same text as WriteVqf's default title, so a set's files and a single file made with the
// default get the same header for the same stream length.
constexpr const char* kSetTitle = "Benchmark title";
constexpr std::uint64_t kWrittenOfSparseStream = 4096;

std::string Header(std::uint64_t streamBytes, const std::string& title) {
  // The length is passed as 32 bits, so streamBytes has to stay below 4 GiB.
  return testing::SampleTags(title).Data("", static_cast<std::uint32_t>(streamBytes)).Build();
}

// The header and the first `written` bytes of the stream, as WriteVqf writes them.
std::string VqfStart(std::uint64_t streamBytes, std::uint64_t written) {
  std::string bytes = Header(streamBytes, kSetTitle);
  const std::string block = testing::PatternBytes(streamBytes < kBlock ? streamBytes : kBlock);
  // The block is repeated as often as needed: 2.5 MiB is appended as 1 MiB, 1 MiB and 0.5 MiB.
  // `written` must be 0 when the stream is empty, since an empty block would never bring `left`
  // down; the callers keep it at or below streamBytes.
  for (std::uint64_t left = written; left > 0;) {
    const std::uint64_t part = left < block.size() ? left : block.size();
    bytes.append(block, 0, part);
    left -= part;
  }
  return bytes;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Writes `bytes` as the start of a new file at `path` of `size` bytes.
void WriteFileOfSize(const std::string& path, const std::string& bytes, std::uint64_t size) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) Fail("cannot create", path);
  // write may take fewer bytes than it was given, so `done` moves on by what it took and the rest
  // is offered again. An interrupted call wrote nothing and is simply repeated.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail("cannot write", path);
    done += static_cast<std::size_t>(written);
  }
  // Extending with ftruncate makes the rest read as zeros without writing them. When size equals
  // the bytes written, as for a full set, this is skipped.
  if (size > bytes.size() && ::ftruncate(descriptor, static_cast<off_t>(size)) != 0)
    Fail("cannot extend", path);
  // close can be the first call to report a failed write on some file systems, so its result
  // counts too.
  if (::close(descriptor) != 0) Fail("cannot close", path);
}

std::vector<std::string> WriteSet(const std::string& folder, int count, const std::string& bytes,
                                  std::uint64_t size) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    names.push_back(SetName(i, count));
    WriteFileOfSize(folder + "/" + names.back(), bytes, size);
  }
  return names;
}

}  // namespace

void WriteVqf(const std::string& path, std::uint64_t streamBytes, const std::string& title) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << Header(streamBytes, title);
  const std::string block = testing::PatternBytes(streamBytes < kBlock ? streamBytes : kBlock);
  for (std::uint64_t left = streamBytes; left > 0;) {
    const std::uint64_t part = left < block.size() ? left : block.size();
    out.write(block.data(), static_cast<std::streamsize>(part));
    left -= part;
  }
  // A stream that has failed stays failed, so this one check also covers the writes above.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> WriteVqfSet(const std::string& folder, int count, std::uint64_t streamBytes) {
  const std::string bytes = VqfStart(streamBytes, streamBytes);
  return WriteSet(folder, count, bytes, bytes.size());
}

std::vector<std::string> WriteSparseVqfSet(const std::string& folder, int count, std::uint64_t streamBytes) {
  const std::string bytes =
      VqfStart(streamBytes, streamBytes < kWrittenOfSparseStream ? streamBytes : kWrittenOfSparseStream);
  // For a 1 MiB stream, 4096 stream bytes are written and the hole covers the other 1 044 480. The
  // header measured here must use the same title and length as the one in VqfStart, or the file
  // would end in the wrong place.
  return WriteSet(folder, count, bytes, Header(streamBytes, kSetTitle).size() + streamBytes);
}

std::vector<std::string> WriteLinkedVqfSet(const std::string& folder, int count, std::uint64_t streamBytes,
                                           int files) {
  const std::string bytes = VqfStart(streamBytes, streamBytes);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    names.push_back(SetName(i, count));
    const std::string path = folder + "/" + names.back();
    // With files = 3, files 0 to 2 are written, then 3 links to 0, 4 to 1, 5 to 2 and 6 to 0
    // again. The written files come first, so a link's target is already there. `files` must be at
    // least 1, and the linked names must not exist yet, because link does not replace a file.
    if (i < files) {
      WriteFileOfSize(path, bytes, bytes.size());
    } else if (::link((folder + "/" + names[static_cast<std::size_t>(i % files)]).c_str(), path.c_str()) !=
               0) {
      Fail("cannot link", path);
    }
  }
  return names;
}

std::vector<std::string> PathsOf(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const auto& name : names) paths.push_back(folder + "/" + name);
  return paths;
}

std::string SetName(int index, int count) {
  char name[32];
  // A set of 100 000 ends at f99999.vqf, which still fits five digits; one more file would need a
  // sixth, and mixed widths would sort out of order.
  std::snprintf(name, sizeof name, count > 100000 ? "f%07d.vqf" : "f%05d.vqf", index);
  return name;
}

}  // namespace belvane::bench
