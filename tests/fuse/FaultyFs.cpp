// A FUSE file system over a folder that misbehaves as some drivers do, for the tests of what
// a write copies and what it reads back. Its files show their real sizes, but with
// reads-end-at=N a read of a file that was there when it was mounted gives nothing past byte
// N; with new-files-read-as-zeros a file created through it reads back as zeros. Every file
// is opened for direct I/O, so no cache hides what it gives.
//
//   belvane-faulty-fs MODE FOLDER MOUNTPOINT -- COMMAND [ARGUMENT...]
//
// mounts FOLDER at MOUNTPOINT, runs COMMAND, serves it until it ends, unmounts, and exits
// with COMMAND's status (125 when the mount fails). Meant for a private mount namespace.
#define FUSE_USE_VERSION 35
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kMountFailed = 125;

struct Faults {
  std::optional<off_t> readsEndAt;
  bool newFilesReadAsZeros = false;
};

std::string g_folder;
Faults g_faults;
// The files created through the mount, by their paths in it.
std::set<std::string> g_created;
struct fuse* g_fuse = nullptr;

std::string Backing(const char* path) { return g_folder + path; }

int Errno(int result) { return result < 0 ? -errno : result; }

int GetAttr(const char* path, struct stat* info, fuse_file_info*) {
  return Errno(::lstat(Backing(path).c_str(), info));
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  DIR* listing = ::opendir(Backing(path).c_str());
  if (!listing) return -errno;
  while (const dirent* entry = ::readdir(listing))
    fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
  ::closedir(listing);
  return 0;
}

int Open(const char* path, fuse_file_info* file) {
  const int descriptor = ::open(Backing(path).c_str(), file->flags & ~O_NOFOLLOW);
  if (descriptor < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(descriptor);
  file->direct_io = 1;
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
  const int descriptor = ::open(Backing(path).c_str(), file->flags, mode);
  if (descriptor < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(descriptor);
  file->direct_io = 1;
  g_created.insert(path);
  return 0;
}

int Read(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info* file) {
  const bool created = g_created.count(path) > 0;
  if (!created && g_faults.readsEndAt) {
    if (offset >= *g_faults.readsEndAt) return 0;
    size = std::min<std::size_t>(size, static_cast<std::size_t>(*g_faults.readsEndAt - offset));
  }
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  if (got < 0) return -errno;
  if (created && g_faults.newFilesReadAsZeros) std::memset(buffer, 0, static_cast<std::size_t>(got));
  return static_cast<int>(got);
}

int Write(const char*, const char* buffer, std::size_t size, off_t offset, fuse_file_info* file) {
  return Errno(static_cast<int>(::pwrite(static_cast<int>(file->fh), buffer, size, offset)));
}

int Release(const char*, fuse_file_info* file) { return Errno(::close(static_cast<int>(file->fh))); }

int Flush(const char*, fuse_file_info*) { return 0; }

int Fsync(const char*, int, fuse_file_info* file) { return Errno(::fsync(static_cast<int>(file->fh))); }

int Rename(const char* from, const char* to, unsigned int flags) {
  if (::renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags) != 0) return -errno;
  const bool created = g_created.erase(from) > 0;
  g_created.erase(to);
  if (created) g_created.insert(to);
  return 0;
}

int Unlink(const char* path) {
  if (::unlink(Backing(path).c_str()) != 0) return -errno;
  g_created.erase(path);
  return 0;
}

int Chmod(const char* path, mode_t mode, fuse_file_info*) {
  return Errno(::chmod(Backing(path).c_str(), mode));
}

int Chown(const char* path, uid_t owner, gid_t group, fuse_file_info*) {
  return Errno(::lchown(Backing(path).c_str(), owner, group));
}

int Utimens(const char* path, const timespec times[2], fuse_file_info*) {
  return Errno(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
  if (file) return Errno(::ftruncate(static_cast<int>(file->fh), size));
  return Errno(::truncate(Backing(path).c_str(), size));
}

int StatFs(const char* path, struct statvfs* info) { return Errno(::statvfs(Backing(path).c_str(), info)); }

void EndWithTheCommand(int) {
  if (g_fuse) fuse_exit(g_fuse);
}

bool ReadMode(const std::string& mode) {
  const std::string endsAt = "reads-end-at=";
  if (mode.rfind(endsAt, 0) == 0) {
    g_faults.readsEndAt = std::stoll(mode.substr(endsAt.size()));
    return true;
  }
  g_faults.newFilesReadAsZeros = mode == "new-files-read-as-zeros";
  return g_faults.newFilesReadAsZeros;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0 || !ReadMode(argv[1])) {
    std::fprintf(stderr, "usage: %s MODE FOLDER MOUNTPOINT -- COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  g_folder = argv[2];
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.release = Release;
  operations.flush = Flush;
  operations.fsync = Fsync;
  operations.rename = Rename;
  operations.unlink = Unlink;
  operations.chmod = Chmod;
  operations.chown = Chown;
  operations.utimens = Utimens;
  operations.truncate = Truncate;
  operations.statfs = StatFs;
  char program[] = "belvane-faulty-fs";
  char* fuseArguments[] = {program, nullptr};
  fuse_args arguments = FUSE_ARGS_INIT(1, fuseArguments);
  g_fuse = fuse_new(&arguments, &operations, sizeof operations, nullptr);
  fuse_opt_free_args(&arguments);
  if (!g_fuse || fuse_mount(g_fuse, argv[3]) != 0) return kMountFailed;
  struct sigaction ended {};
  ended.sa_handler = EndWithTheCommand;
  ::sigaction(SIGCHLD, &ended, nullptr);
  const pid_t command = ::fork();
  if (command == 0) {
    ::execv(argv[5], argv + 5);
    ::_exit(127);
  }
  // The command may have ended before the loop begins; the loop then ends at its first look.
  int status = 0;
  if (command > 0 && ::waitpid(command, &status, WNOHANG) == 0) fuse_loop(g_fuse);
  if (command > 0 && ::waitpid(command, &status, 0) < 0 && errno != ECHILD) status = 0;
  fuse_unmount(g_fuse);
  fuse_destroy(g_fuse);
  if (command < 0) return kMountFailed;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
