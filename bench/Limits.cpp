/*
 * Copies files, reads their first bytes, lists a folder and parses JSON with little between the
 * caller and the system calls or the parser. A copy goes through CopyWhole into a temporary file
 * that is synced and then renamed, and SyncFolder follows where the new name must be durable as
 * well. Both head readers use ReadHead; the threaded one shares out the names through an atomic
 * counter and brings the first exception back to the calling thread.
 */
#include "bench/Limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/json/basic_parser_impl.hpp>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace belvane::bench {
namespace {

namespace json = boost::json;

// Takes its reason from errno, so it has to follow the failed call before another one can change
// it.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

int OpenOrFail(const std::string& path, int flags) {
  // The mode matters only when flags hold O_CREAT; the other opens ignore it.
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (descriptor < 0) Fail("cannot open", path);
  return descriptor;
}

// Takes every event and keeps nothing.
struct IgnoringHandler {
  // basic_parser requires these constants of its handler. -1 as std::size_t is the largest value
  // there is, so the handler sets no practical limit on lengths.
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
  // Returning true tells the parser to go on; false would stop it, so each event here does.
  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t, json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) { return true; }
  bool on_object_end(std::size_t, json::error_code&) { return true; }
  bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_key_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_key(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return true; }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return true; }
  bool on_double(double, json::string_view, json::error_code&) { return true; }
  bool on_bool(bool, json::error_code&) { return true; }
  bool on_null(json::error_code&) { return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

// Returns 0 at the end of the file, and may return less than a full block before it. The block
// must not be empty, or a read of nothing would look like the end.
std::size_t ReadBlock(int descriptor, std::vector<char>& block, const std::string& path) {
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail("cannot read", path);
  }
}

// "a/b.vqf" gives "a", and a bare "b.vqf" gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// In the same folder because rename cannot cross file systems. The name is fixed, so two copies in
// one folder must not run at the same time.
std::string TemporaryBeside(const std::string& path) { return FolderOf(path) + "/~limit.tmp"; }

// Syncing a file does not promise that its directory entry is on disk; the folder's own fsync does
// that for a rename.
void SyncFolder(const std::string& folder) {
  const int descriptor = OpenOrFail(folder, O_RDONLY | O_DIRECTORY);
  if (::fsync(descriptor) != 0) Fail("cannot fsync", folder);
  if (::close(descriptor) != 0) Fail("cannot close", folder);
}

void ReadHead(int directory, const std::string& name, std::string& buffer) {
  const int descriptor = ::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", name);
  // A file shorter than the buffer just gives fewer bytes, which is no error. The buffer is reused
  // from name to name, so only the last head read remains in it.
  if (::read(descriptor, buffer.data(), buffer.size()) < 0) Fail("cannot read", name);
  ::close(descriptor);
}

void CopyWhole(int from, int to, const std::string& path) {
  struct stat info {};
  if (::fstat(from, &info) != 0) Fail("cannot stat", path);
  auto left = static_cast<std::size_t>(info.st_size);
  // One call may copy less than asked. With null offsets both descriptors move on by what was
  // copied, so the next call carries on from there. A result of 0 means the file ended before the
  // size fstat gave, and raising then keeps the loop from running forever. An empty file needs no
  // call at all.
  while (left > 0) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, left, 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) Fail("cannot copy", path);
    left -= static_cast<std::size_t>(copied);
  }
}

}  // namespace

void SafeCopyInPlace(const std::string& path) {
  const std::string temporary = TemporaryBeside(path);
  const int from = OpenOrFail(path, O_RDONLY);
  const int to = OpenOrFail(temporary, O_WRONLY | O_CREAT | O_TRUNC);
  CopyWhole(from, to, path);
  // Must come before the rename: otherwise a power cut could leave the file's name on data that
  // never reached the disk.
  if (::fsync(to) != 0) Fail("cannot fsync", temporary);
  ::close(to);
  ::close(from);
  if (::rename(temporary.c_str(), path.c_str()) != 0) Fail("cannot rename", temporary);
}

void SafeCopyEachSyncingFolder(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    SafeCopyInPlace(path);
    SyncFolder(FolderOf(path));
  }
}

void ReadHeads(const std::string& folder, const std::vector<std::string>& names, std::size_t count) {
  const int directory = OpenOrFail(folder, O_RDONLY | O_DIRECTORY);
  std::string buffer(count, '\0');
  for (const auto& name : names) ReadHead(directory, name, buffer);
  ::close(directory);
}

void ReadHeadsInThreads(const std::string& folder, const std::vector<std::string>& names, std::size_t count,
                        int threads) {
  const int directory = OpenOrFail(folder, O_RDONLY | O_DIRECTORY);
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto reader = [&] {
    // One buffer per thread, so reads running at once do not write over each other.
    std::string buffer(count, '\0');
    try {
      // fetch_add gives each index to one thread only. With 3 names and 4 threads, indexes 0, 1
      // and 2 are read, and whoever draws 3 or more stops.
      for (std::size_t at; (at = next.fetch_add(1)) < names.size();) ReadHead(directory, names[at], buffer);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      // Puts the counter at the end, so the other readers finish the file they are on and take no
      // more.
      next = names.size();
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < threads; ++i) readers.emplace_back(reader);
  for (auto& thread : readers) thread.join();
  ::close(directory);
  // An exception leaving a thread's function would end the program, so it is kept and raised again
  // here. All threads are joined by now, so `failure` can be read without the lock.
  if (failure) std::rethrow_exception(failure);
}

std::size_t ReadDirectoryNames(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) Fail("cannot open", folder);
  // Each name is copied, because the next readdir may overwrite the entry. The count includes "."
  // and ".." where the file system lists them.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
  ::closedir(directory);
  return names.size();
}

void ParseEventsAlone(const std::string& path) {
  const int descriptor = OpenOrFail(path, O_RDONLY);
  std::vector<char> block(64 * 1024);
  json::parse_options options;
  // Boost.JSON stops at a depth of 32 unless told otherwise; nesting deeper than the value set
  // here is an error.
  options.max_depth = 1000;
  json::basic_parser<IgnoringHandler> parser(options);
  json::error_code error;
  std::size_t length = ReadBlock(descriptor, block, path);
  std::size_t at = 0;
  bool more = length > 0;
  while (more || at < length) {
    // The parser keeps its place between calls, so a value cut by the end of a block continues in
    // the next one. The return value is how many bytes it took.
    at += parser.write_some(more, block.data() + at, length - at, error);
    if (error) throw std::runtime_error(path + " is not JSON: " + error.message());
    // A value has ended with bytes still left in the block: the parser is reset and starts on the
    // next value at `at`, so objects on separate lines are each parsed as a document.
    if (parser.done() && at < length) {
      parser.reset();
      continue;
    }
    if (!more) break;
    length = ReadBlock(descriptor, block, path);
    at = 0;
    more = length > 0;
  }
  ::close(descriptor);
}

}  // namespace belvane::bench
