/* A read-only FUSE file system over a folder that answers every request 1 ms late, as a
 * network share or a slow stick does. Nothing is cached in the kernel (no entry, attribute
 * or page kept), so every round of a benchmark makes the same requests and pays for each.
 * Run multithreaded, requests overlap as on a share; with -s, one waits for the other.
 *
 * Usage: slow_fs FOLDER MOUNTPOINT [-f] [-s] [-o OPTIONS] */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kPathRoom = 4096 };

static const char* folder;

static void AnswerLate(void) {
  const struct timespec late = {0, 1000 * 1000};
  nanosleep(&late, NULL);
}

/* The backing path of `path`, or -ENAMETOOLONG. */
static int Backing(const char* path, char* backing) {
  const int length = snprintf(backing, kPathRoom, "%s%s", folder, path);
  return length < 0 || length >= kPathRoom ? -ENAMETOOLONG : 0;
}

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 1;
  config->use_ino = 1;
  return NULL;
}

static int GetAttr(const char* path, struct stat* info, struct fuse_file_info* file) {
  (void)file;
  char backing[kPathRoom];
  AnswerLate();
  if (Backing(path, backing) != 0) return -ENAMETOOLONG;
  return lstat(backing, info) == 0 ? 0 : -errno;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                   struct fuse_file_info* file, enum fuse_readdir_flags flags) {
  (void)offset, (void)file, (void)flags;
  char backing[kPathRoom];
  AnswerLate();
  if (Backing(path, backing) != 0) return -ENAMETOOLONG;
  DIR* listing = opendir(backing);
  if (!listing) return -errno;
  for (const struct dirent* entry; (entry = readdir(listing)) != NULL;)
    if (fill(buffer, entry->d_name, NULL, 0, 0) != 0) break;
  closedir(listing);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
  char backing[kPathRoom];
  AnswerLate();
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  if (Backing(path, backing) != 0) return -ENAMETOOLONG;
  const int descriptor = open(backing, file->flags & ~O_NOFOLLOW);
  if (descriptor < 0) return -errno;
  file->fh = (uint64_t)descriptor;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file) {
  (void)path;
  AnswerLate();
  const ssize_t got = pread((int)file->fh, buffer, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Flush(const char* path, struct fuse_file_info* file) {
  (void)path, (void)file;
  AnswerLate();
  return 0;
}

static int Release(const char* path, struct fuse_file_info* file) {
  (void)path;
  AnswerLate();
  return close((int)file->fh) == 0 ? 0 : -errno;
}

static int StatFs(const char* path, struct statvfs* info) {
  char backing[kPathRoom];
  AnswerLate();
  if (Backing(path, backing) != 0) return -ENAMETOOLONG;
  return statvfs(backing, info) == 0 ? 0 : -errno;
}

static const struct fuse_operations kOperations = {
    .init = Init,
    .getattr = GetAttr,
    .readdir = ReadDir,
    .open = Open,
    .read = Read,
    .flush = Flush,
    .release = Release,
    .statfs = StatFs,
};

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: slow_fs FOLDER MOUNTPOINT [-f] [-s] [-o OPTIONS]\n");
    return 2;
  }
  folder = argv[1];
  /* The folder is ours; libfuse takes the rest. */
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &kOperations, NULL);
}
