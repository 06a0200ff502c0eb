/*
 * Copies files, reads their heads, lists a directory and parses JSON with direct system calls and
 * little work on top. A copy goes to a temporary file, is synced and only then renamed over the
 * original, so a failure before the rename leaves the original as it was. The helpers raise
 * std::runtime_error through Fail, which names the path and the system's reason.
 */
#include "bench/Limits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace belvane::bench {
namespace {

// Reads errno, so it must be called before anything else that could change it.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// The mode counts only when flags hold O_CREAT. O_CLOEXEC keeps the descriptor out of programs
// started later.
int OpenOrFail(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (descriptor < 0) Fail("cannot open", path);
  return descriptor;
}

// Takes every event and keeps nothing.
struct IgnoringHandler : nlohmann::json_sax<nlohmann::json> {
  // Returning true tells the parser to go on to the next event, so the whole text is read.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // False makes sax_parse return false, which ParseEventsAlone turns into an exception.
    return false;
  }
};

std::string ReadWhole(const std::string& path) {
  const int descriptor = OpenOrFail(path, O_RDONLY);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // A signal that arrives before any byte is read is no failure, so the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("cannot read", path);
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return text;
}

// The same folder means the same file system, which rename needs. "big/a.vqf" gives
// "big/~limit.tmp" and a bare "a.vqf" gives "./~limit.tmp". The name is fixed, so copies within
// one folder must run one after another.
std::string TemporaryBeside(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return folder + "/~limit.tmp";
}

void CopyWhole(int from, int to, const std::string& path) {
  struct stat info {};
  if (::fstat(from, &info) != 0) Fail("cannot stat", path);
  auto left = static_cast<std::size_t>(info.st_size);
  while (left > 0) {
    // The kernel may copy less than asked, hence the loop. With null offsets both files' own
    // positions move on, so each call resumes where the last one ended.
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, left, 0);
    if (copied < 0 && errno == EINTR) continue;
    // Zero means the source ended before the size fstat gave; going on would loop forever.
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
  // The data must reach the disk before the rename, or a crash could leave the name on a file with
  // missing bytes.
  if (::fsync(to) != 0) Fail("cannot fsync", temporary);
  ::close(to);
  ::close(from);
  if (::rename(temporary.c_str(), path.c_str()) != 0) Fail("cannot rename", temporary);
}

void ReadHeads(const std::string& folder, const std::vector<std::string>& names, std::size_t count) {
  const int directory = OpenOrFail(folder, O_RDONLY | O_DIRECTORY);
  std::string buffer(count, '\0');
  for (const auto& name : names) {
    const int descriptor = ::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) Fail("cannot open", name);
    // A file shorter than count gives a short read, which is accepted. The next file overwrites
    // the buffer.
    if (::read(descriptor, buffer.data(), count) < 0) Fail("cannot read", name);
    ::close(descriptor);
  }
  ::close(directory);
}

std::size_t ReadDirectoryNames(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) Fail("cannot open", folder);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
  ::closedir(directory);
  // The entries "." and ".." are counted too when the directory gives them.
  return names.size();
}

void ParseEventsAlone(const std::string& path) {
  const std::string text = ReadWhole(path);
  IgnoringHandler handler;
  if (!nlohmann::json::sax_parse(text, &handler)) throw std::runtime_error(path + " is not JSON");
}

}  // namespace belvane::bench
