// Two objects of apply's input name one file only when their names lead to it together, or
// are spelled alike: a file looked at under one name, then renamed by someone else to the
// name a later object gives, is not the same file twice, and the input is not refused for it.
// The companion reads its input as it comes, so the rename is made between the two looks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

// apply hands its objects over to the looks in batches of this many.
constexpr int kBatch = 256;

// apply started in `dir` with a pipe for its standard input, its output in files of the folder.
struct Started {
  pid_t pid = -1;
  int input = -1;
};

Started StartApply(const TempDir& dir) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe[0], STDIN_FILENO);
    ::close(pipe[0]);
    ::close(pipe[1]);
    const int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
        ::chdir(dir.Path().c_str()) != 0)
      ::_exit(127);
    ::execl(BELVANE_CLI_PATH, BELVANE_CLI_PATH, "apply", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe[0]);
  return {pid, pipe[1]};
}

bool Send(int descriptor, const std::string& text) {
  return ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Waits, a minute at most, until the file watched by `watch` has been opened and closed.
bool LookedAt(int watch) {
  pollfd ready{watch, POLLIN, 0};
  if (::poll(&ready, 1, 60000) != 1) return false;
  char events[4096];
  return ::read(watch, events, sizeof events) > 0;
}

TEST(ApplyRepeatsTest, AFileRenamedBetweenTwoLooksIsNotNamedTwice) {
  TempDir dir;
  const std::string a = dir.Write("a.vqf", FileWith({}));
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, a.c_str(), IN_CLOSE_NOWRITE), 0);

  const Started apply = StartApply(dir);
  ASSERT_GT(apply.pid, 0);
  // A whole batch, so it is looked at while the rest of the input has yet to come.
  std::string first = R"({"file": "a.vqf", "title": "From a"})"
                      "\n";
  for (int i = 1; i < kBatch; ++i)
    first += R"({"file": "missing)" + std::to_string(i) +
             R"(.vqf"})"
             "\n";
  ASSERT_TRUE(Send(apply.input, first));
  ASSERT_TRUE(LookedAt(watch)) << "apply never looked at a.vqf";
  ::close(watch);
  ASSERT_EQ(::rename(a.c_str(), dir.File("b.vqf").c_str()), 0);
  ASSERT_TRUE(Send(apply.input, R"({"file": "b.vqf", "title": "From b"})"
                                "\n"));
  ::close(apply.input);
  const int status = WaitForProcess(apply.pid);

  const std::string err = ReadWholeFile(dir.File("err"));
  EXPECT_EQ(err.find("the same file as"), std::string::npos) << err;
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(ReadWholeFile(dir.File("out")).find("written b.vqf\n"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), FileWith(With([](Tags& tags) { tags.title = "From b"; })));
}

}  // namespace
}  // namespace belvane::testing
