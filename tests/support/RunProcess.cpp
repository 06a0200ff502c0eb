#include "tests/support/RunProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

// Close-on-exec keeps these ends out of the program: just the copies dup2 makes on 0, 1 and 2
// survive exec. A stray write end left open elsewhere would hide the end of the stream from its
// reader.
Pipe MakePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {ends[0], ends[1]};
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
// 0 stands for a processor the filter does not cover, and CanFailDirectorySyncs then answers
// false.
constexpr std::uint32_t kArchitecture = 0;
#endif

// A seccomp filter that hands every fsync, and every call numbered `hooked`, to a supervisor
// in the test (CallSupervisor), and with `refuseRenameFlags` fails renameat2 with EINVAL, as a
// file system without RENAME_NOREPLACE does; everything else goes through. Returns the
// supervisor's end, or -1 when the kernel refuses.
int HandCallsToSupervisor(long hooked, bool refuseRenameFlags) {
  const auto other = static_cast<std::uint32_t>(hooked < 0 ? SYS_fsync : hooked);
  const auto refused = refuseRenameFlags ? static_cast<std::uint32_t>(SYS_renameat2) : ~std::uint32_t{0};
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 6),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refused, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, other, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
}

// One byte with room for one descriptor beside it, as a socket passes a descriptor on.
struct DescriptorMessage {
  DescriptorMessage() {
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  // The header points into this same object, so a copy would point at the original's buffers.
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;

  // A stream socket carries a descriptor only along with at least one byte of ordinary data.
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};
};

// Passes a descriptor to the other end of a socket pair.
bool SendDescriptor(int socket, int descriptor) {
  DescriptorMessage message;
  cmsghdr* header = CMSG_FIRSTHDR(&message.header);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  return ::sendmsg(socket, &message.header, 0) == 1;
}

int ReceiveDescriptor(int socket) {
  DescriptorMessage message;
  // When the child ends without sending, recvmsg returns 0 and the answer is -1. A descriptor that
  // does arrive is a new one of this process, which the caller must close.
  if (::recvmsg(socket, &message.header, MSG_CMSG_CLOEXEC) != 1) return -1;
  const cmsghdr* header = CMSG_FIRSTHDR(&message.header);
  if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
  int descriptor = -1;
  std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
  return descriptor;
}

// Answers the calls a child hands over until it has ended: with directory syncs failing, EIO
// for the fsync of a directory; the first hooked call after its hook has run; and anything
// else goes through as asked.
class CallSupervisor {
 public:
  CallSupervisor(int listener, const ProcessOptions& options)
      : listener_(listener),
        failDirectorySyncs_(options.failDirectorySyncs),
        hooked_(options.onSystemCall.number),
        hook_(options.onSystemCall.then),
        killThere_(options.onSystemCall.killThere),
        thread_([this] { Run(); }) {}
  ~CallSupervisor() {
    thread_.join();
    ::close(listener_);
  }
  CallSupervisor(const CallSupervisor&) = delete;
  CallSupervisor& operator=(const CallSupervisor&) = delete;

 private:
  void Run() {
    for (;;) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Every process under the filter has ended.
      if ((ready.revents & POLLIN) == 0) return;
      // The kernel expects this structure zeroed before each receive.
      seccomp_notif request{};
      if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
        // ENOENT means the caller was killed or interrupted before its request could be fetched;
        // the next one may still come.
        if (errno == EINTR || errno == ENOENT) continue;
        return;
      }
      Answer(request);
    }
  }

  void Answer(const seccomp_notif& request) {
    if (request.data.nr == hooked_ && hook_) {
      hook_();
      hook_ = nullptr;
      // Left unanswered: the call never goes on, and the kill ends the child inside it.
      if (killThere_) {
        ::kill(static_cast<pid_t>(request.pid), SIGKILL);
        return;
      }
    }
    seccomp_notif_resp response{};
    response.id = request.id;
    if (request.data.nr == SYS_fsync && failDirectorySyncs_ && SyncsADirectory(request)) {
      response.error = -EIO;
    } else {
      response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    }
    if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &response) == 0 || errno != EINVAL) return;
    // A kernel before 5.5 cannot let the call go on: it returns success unsynced, which no
    // test of a late failure minds.
    response.flags = 0;
    ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &response);
  }

  static bool SyncsADirectory(const seccomp_notif& request) {
    const std::string descriptor = "/proc/" + std::to_string(request.pid) + "/fd/" +
                                   std::to_string(static_cast<int>(request.data.args[0]));
    struct stat info {};
    return ::stat(descriptor.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  const int listener_;
  const bool failDirectorySyncs_;
  const long hooked_;
  std::function<void()> hook_;
  const bool killThere_;
  std::thread thread_;
};

// The child's ends of its standard input, output and error, and of the socket its fsync
// supervisor's descriptor goes through (-1 without one).
struct ChildEnds {
  int in;
  int out;
  int err;
  int supervisor = -1;
};

// Only async-signal-safe calls until exec; 127 tells the parent exec failed.
[[noreturn]] void BecomeChild(const std::string& executable, std::vector<char*>& argv,
                              std::vector<char*>& envp, const ProcessOptions& options, ChildEnds ends) {
  ::dup2(ends.in, STDIN_FILENO);
  ::dup2(ends.out, STDOUT_FILENO);
  ::dup2(ends.err, STDERR_FILENO);
  if (options.user >= 0) {
    const auto id = static_cast<uid_t>(options.user);
    if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(127);
  }
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(127);
  if (ends.supervisor >= 0) {
    const int listener = HandCallsToSupervisor(options.onSystemCall.number, options.lacksRenameNoReplace);
    if (listener < 0 || !SendDescriptor(ends.supervisor, listener)) ::_exit(127);
    ::close(listener);
  }
  ::execve(executable.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Removal comes before the additions, so a name found in both `unset` and `env` ends up set. The
  // map keeps one entry a name, and the value from `env` replaces an inherited one.
  for (const auto& name : options.unset) variables.erase(name);
  for (const auto& [name, value] : options.env) variables[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged. The closing null
// is how execve finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Feeds the input and drains both outputs together, so neither pipe can fill and stall the child.
void Exchange(const std::string& input, int inWrite, int outRead, int errRead, ProcessResult& result) {
  std::size_t written = 0;
  // With nothing to send, the child sees the end of its input at once.
  if (input.empty()) CloseIfOpen(inWrite);
  char buffer[65536];
  while (outRead >= 0 || errRead >= 0 || inWrite >= 0) {
    // poll skips a negative descriptor and sets its revents to 0, so a closed pipe keeps its place
    // in the array and the indexes stay fixed.
    pollfd fds[3] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}, {inWrite, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    int* reads[2] = {&outRead, &errRead};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as well as data: once the pipe is empty, read gives 0 and the descriptor
      // is closed, which ends the loop.
      if (*reads[i] < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(*reads[i], buffer, sizeof buffer);
      if (got > 0)
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR)
        CloseIfOpen(*reads[i]);
    }
    if (inWrite >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(inWrite, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A child that closed its input early makes the write fail with EPIPE; the rest of the input
      // is dropped and the outputs are still drained.
      if ((put < 0 && errno != EINTR) || written == input.size()) CloseIfOpen(inWrite);
    }
  }
}

pid_t Fork(const std::string& executable, const std::vector<std::string>& args, const ProcessOptions& options,
           ChildEnds ends) {
  std::vector<std::string> storage{options.user >= 0 ? RunnableByAnyone(executable) : executable};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(storage);
  std::vector<std::string> environment = ChildEnvironment(options);
  std::vector<char*> envp = Pointers(environment);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) BecomeChild(storage.front(), argv, envp, options, ends);
  return child;
}

}  // namespace

ProcessResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
  int sockets[2] = {-1, -1};
  const bool supervised =
      options.failDirectorySyncs || options.onSystemCall.number >= 0 || options.lacksRenameNoReplace;
  if (supervised && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    throw std::runtime_error("socketpair failed");
  // A reader that goes away must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t child = Fork(executable, args, options, {in.read, out.write, err.write, sockets[1]});
  CloseIfOpen(in.read);
  CloseIfOpen(out.write);
  CloseIfOpen(err.write);
  CloseIfOpen(sockets[1]);
  std::optional<CallSupervisor> supervisor;
  if (sockets[0] >= 0) {
    // Nothing arrives when the child could not set its filter up; it then ends with 127.
    const int listener = ReceiveDescriptor(sockets[0]);
    CloseIfOpen(sockets[0]);
    if (listener >= 0) supervisor.emplace(listener, options);
  }

  ProcessResult result;
  Exchange(options.input, in.write, out.read, err.read, result);
  result.exitCode = WaitForProcess(child);
  return result;
}

namespace {

// The file made anew at `path`, or /dev/null where none is named.
int OpenSink(const std::string& path) {
  const int descriptor = path.empty() ? ::open("/dev/null", O_RDWR | O_CLOEXEC)
                                      : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) throw std::runtime_error("cannot open " + (path.empty() ? "/dev/null" : path));
  return descriptor;
}

}  // namespace

pid_t StartProcess(const std::string& executable, const std::vector<std::string>& args,
                   const ProcessOptions& options) {
  int ends[3] = {-1, -1, -1};
  try {
    ends[0] = OpenSink({});
    ends[1] = OpenSink(options.outputFile);
    ends[2] = OpenSink(options.errorFile);
    const pid_t child = Fork(executable, args, options, {ends[0], ends[1], ends[2]});
    for (int& end : ends) CloseIfOpen(end);
    return child;
  } catch (...) {
    for (int& end : ends) CloseIfOpen(end);
    throw;
  }
}

int WaitForProcess(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Shells count the same way: a child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool CanFailDirectorySyncs() {
  // This asks whether the kernel knows the action, without installing a filter.
  std::uint32_t action = SECCOMP_RET_USER_NOTIF;
  return kArchitecture != 0 && ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

namespace {

// Others may search a folder, or run a file, through its mode's last bit.
bool OpenToOthers(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) != 0;
}

}  // namespace

std::string FolderClosedToOthers(const std::string& path) {
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  std::filesystem::path folder = absolute.root_path();
  if (!OpenToOthers(folder)) return folder.string();
  for (const auto& part : absolute.relative_path()) {
    folder /= part;
    if (std::filesystem::is_directory(folder) && !OpenToOthers(folder)) return folder.string();
  }
  return {};
}

const std::string& RunnableByAnyone(const std::string& executable) {
  static const TempDir folder("/tmp");
  static std::map<std::string, std::string> copies;
  const auto known = copies.find(executable);
  if (known != copies.end()) return known->second;
  const std::string parent = std::filesystem::path(executable).parent_path().string();
  if (OpenToOthers(executable) && FolderClosedToOthers(parent.empty() ? "." : parent).empty())
    return copies.emplace(executable, executable).first->second;
  const std::string copy = folder.File(std::to_string(copies.size()) + "-" +
                                       std::filesystem::path(executable).filename().string());
  std::filesystem::copy_file(executable, copy);
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
  // Asked again for the copy, as a caller that chose it already does, it is the answer.
  copies.emplace(copy, copy);
  return copies.emplace(executable, copy).first->second;
}

}  // namespace belvane::testing
