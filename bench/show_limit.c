/* The least a `belvane-cli show --json` of many files can cost, in plain C with no Belvane
 * code: for each file the system calls an inspection needs (open, fstat to refuse what is not
 * a regular file, one read of the first block, close), and the bytes show prints, gathered
 * and written in blocks of the same size. The bytes are show's own output, captured before
 * and mapped here, so nothing is parsed or formatted and the limit keeps matching whatever
 * keys the objects gain. Each file is followed by its share of those bytes.
 *
 * Usage: show_limit PRINTED FILE... (PRINTED holds what show printed for the same files.) */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 64 * 1024, kHeaderBlock = 4096 };

static char block[kBlock];
static size_t held;

static void Fail(const char* what, const char* name) {
  fprintf(stderr, "show_limit: %s %s: %s\n", what, name, strerror(errno));
  exit(1);
}

static void WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail("cannot write", "standard output");
    bytes += written;
    count -= (size_t)written;
  }
}

static void Print(const char* bytes, size_t count) {
  while (count > 0) {
    const size_t room = kBlock - held;
    const size_t part = count < room ? count : room;
    memcpy(block + held, bytes, part);
    held += part;
    bytes += part;
    count -= part;
    if (held == kBlock) {
      WriteAll(block, held);
      held = 0;
    }
  }
}

/* Mapped, not read: pages come from the page cache as they are copied out, as show's bytes
 * are made as it goes, and the limit pays for no allocation of its own. */
static const char* MapWhole(const char* name, size_t* size) {
  const int descriptor = open(name, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (descriptor < 0 || fstat(descriptor, &info) != 0) Fail("cannot open", name);
  *size = (size_t)info.st_size;
  if (*size == 0) return "";
  void* bytes = mmap(NULL, *size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (bytes == MAP_FAILED) Fail("cannot map", name);
  close(descriptor);
  return bytes;
}

static void Inspect(const char* name) {
  char header[kHeaderBlock];
  const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", name);
  struct stat info;
  if (fstat(descriptor, &info) != 0) Fail("cannot stat", name);
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    Fail("not a regular file:", name);
  }
  if (pread(descriptor, header, sizeof header, 0) < 0) Fail("cannot read", name);
  close(descriptor);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: show_limit PRINTED FILE...\n");
    return 2;
  }
  size_t size = 0;
  const char* printed = MapWhole(argv[1], &size);
  const size_t files = (size_t)(argc - 2);
  size_t done = 0;
  for (size_t i = 0; i < files; ++i) {
    Inspect(argv[i + 2]);
    const size_t due = size * (i + 1) / files;
    Print(printed + done, due - done);
    done = due;
  }
  Print(printed + done, size - done);
  WriteAll(block, held);
  return 0;
}
