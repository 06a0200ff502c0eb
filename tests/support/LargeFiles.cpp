/*
 * Writes sparse test files and reads them back with positioned calls, so no step depends on a
 * current file offset. The functions that touch content open their own descriptor through a small
 * owner, which closes it on return or throw. Hashing goes block by block, so its memory use does
 * not grow with the file.
 */
#include "tests/support/LargeFiles.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace belvane::testing {
namespace {

class Descriptor {
 public:
  Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

void WriteAt(int fd, const std::string& bytes, std::int64_t offset) {
  if (::pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error(std::string("pwrite failed: ") + std::strerror(errno));
}

// Word-wise, so that hashing gigabytes costs little next to reading them.
std::uint64_t Mix(std::uint64_t hash, const unsigned char* bytes, std::size_t count) {
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * kPrime;
    // Multiplication carries bits upwards only; the shift brings high bits back into the low ones.
    hash ^= hash >> 29;
  }
  // The last 0 to 7 bytes go in singly: of 20 bytes, two words take 16 and this loop 4.
  for (; i < count; ++i) hash = (hash ^ bytes[i]) * kPrime;
  return hash;
}

}  // namespace

void WriteSparseFile(const std::string& path, const std::string& head, std::int64_t size,
                     const std::vector<Marker>& markers) {
  Descriptor file(path, O_WRONLY | O_CREAT | O_TRUNC);
  WriteAt(file.Get(), head, 0);
  // This cuts a head longer than `size`; a marker written later beyond `size` makes the file
  // longer again.
  if (::ftruncate(file.Get(), size) != 0) throw std::runtime_error("ftruncate failed");
  for (const auto& marker : markers) WriteAt(file.Get(), marker.bytes, marker.offset);
}

std::int64_t FreeBytes(const std::string& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return 0;
  // f_bavail counts in units of f_frsize: 1000 blocks of 4096 make 4096000 bytes.
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

std::string ReadHead(const std::string& path, std::size_t count) {
  Descriptor file(path, O_RDONLY);
  std::string head(count, '\0');
  const ssize_t got = ::pread(file.Get(), head.data(), count, 0);
  if (got < 0) throw std::runtime_error(std::string("pread failed: ") + std::strerror(errno));
  head.resize(static_cast<std::size_t>(got));
  return head;
}

TailHash HashFrom(const std::string& path, std::int64_t offset) {
  Descriptor file(path, O_RDONLY);
  std::vector<unsigned char> block(std::size_t{1} << 20);
  TailHash tail{0, 0xCBF29CE484222325ull};
  for (;;) {
    const ssize_t got = ::pread(file.Get(), block.data(), block.size(), offset + tail.length);
    if (got < 0) throw std::runtime_error(std::string("pread failed: ") + std::strerror(errno));
    // A short read just moves the next offset on. An `offset` at or past the end gives length 0
    // and the starting hash.
    if (got == 0) return tail;
    tail.hash = Mix(tail.hash, block.data(), static_cast<std::size_t>(got));
    tail.length += got;
  }
}

}  // namespace belvane::testing
