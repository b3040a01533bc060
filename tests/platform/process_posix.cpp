// The process seam on POSIX systems: starting, draining and ending a child; process.cpp lists it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "runner/io_error.hpp"
#include "tests/platform/process.hpp"
#include "tests/platform/running_children.hpp"

extern char** environ;

namespace golden::platform {

// A child is listed by its process id until it has exited and before it is
// reaped, so that its id (and its process group's) cannot be taken by
// another process while it is listed.
struct RunningChild {
  pid_t pid = 0;
};

void end_child(const RunningChild& child) noexcept {
  (void)::kill(-child.pid, SIGKILL);  // the group: the child and what it started
  (void)::kill(child.pid, SIGKILL);   // in case the group was left
}

void wait_until_exited(const RunningChild& child) noexcept {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return;  // reaped already: gone too
  }
}

namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    // close() can only fail here with EINTR or EIO on a pipe; the descriptor
    // is gone either way, so there is nothing to retry or report.
    if (fd_ >= 0) (void)::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Moves a descriptor above the three standard ones, so that setting up the
// child's 0, 1 and 2 can never overwrite another of its pipe ends (a process
// started with a standard stream closed hands those numbers out first).
std::error_code lift_above_standard(Fd& fd) {
  if (fd.get() > STDERR_FILENO) return {};
  const int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (lifted < 0) return runner::last_os_error();
  fd.reset(lifted);
  return {};
}

// Both ends close on exec: scenarios start children in parallel, and an end
// leaked into another scenario's child would keep this one's pipe open.
std::error_code make_pipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return runner::last_os_error();
  pipe.read.reset(ends[0]);
  pipe.write.reset(ends[1]);
  if (auto error = lift_above_standard(pipe.read)) return error;
  return lift_above_standard(pipe.write);
}

bool has_name(const std::string& entry, const std::string& name) {
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         entry.compare(0, name.size(), name) == 0;
}

// The child's environment: the inherited one without the added names, then
// the added variables in their order.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::string> entries;
  for (char** inherited = environ; *inherited != nullptr; ++inherited) {
    entries.emplace_back(*inherited);
  }
  for (const auto& variable : added) {
    const std::string& name = variable.first;
    std::erase_if(entries, [&name](const std::string& entry) { return has_name(entry, name); });
    entries.push_back(name + "=" + variable.second);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    (void)::posix_spawn_file_actions_init(&actions_);
    (void)::posix_spawnattr_init(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    (void)::posix_spawn_file_actions_destroy(&actions_);
    (void)::posix_spawnattr_destroy(&attributes_);
  }

  // The child's standard streams become the pipe ends; dup2 clears their
  // close-on-exec flag, while every original end closes at exec.
  std::error_code connect(int stdin_fd, int stdout_fd, int stderr_fd) {
    const int from[] = {stdin_fd, stdout_fd, stderr_fd};
    const int to[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    for (std::size_t i = 0; i < 3; ++i) {
      if (const int code = ::posix_spawn_file_actions_adddup2(&actions_, from[i], to[i])) {
        return {code, std::system_category()};
      }
    }
    return {};
  }

  // The child leads a process group of its own, so that it can be ended
  // with whatever it starts; and it starts with every signal at its default
  // action and none blocked, whatever this process has set up for itself.
  std::error_code set_attributes() {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    int code = ::posix_spawnattr_setsigdefault(&attributes_, &all);
    if (code == 0) code = ::posix_spawnattr_setsigmask(&attributes_, &none);
    if (code == 0) code = ::posix_spawnattr_setpgroup(&attributes_, 0);
    if (code == 0) {
      code = ::posix_spawnattr_setflags(
          &attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    }
    return {code, std::system_category()};
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Reads both outputs as they come until both have ended, so that a child
// filling one pipe is never left blocked while the other is read. A read
// error drops what that output had and stops reading it.
std::error_code drain(Fd& out, Fd& err, std::string& out_bytes, std::string& err_bytes) {
  // On the heap: this runs on a test's worker thread, whose stack may be
  // small (THREAD_MIN_STACK).
  constexpr std::size_t kChunk = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  std::array<pollfd, 2> polled{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
  std::array<Fd*, 2> fds{&out, &err};
  std::array<std::string*, 2> sinks{&out_bytes, &err_bytes};
  while (out || err) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return runner::last_os_error();
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t count = ::read(polled[i].fd, buffer.get(), kChunk);
      if (count > 0) {
        sinks[i]->append(buffer.get(), static_cast<std::size_t>(count));
        continue;
      }
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (count < 0) sinks[i]->clear();
      fds[i]->reset();
      polled[i].fd = -1;  // poll skips negative descriptors
    }
  }
  return {};
}

std::error_code wait_for(const RunningChild& child, int& exit_code) {
  wait_until_exited(child);
  forget(child);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) return runner::last_os_error();
  }
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {};
}

}  // namespace

std::error_code run_process(const ProcessRequest& request, ProcessResult& result) {
  Pipe input;
  Pipe output;
  Pipe errors;
  for (Pipe* pipe : {&input, &output, &errors}) {
    if (auto error = make_pipe(*pipe)) return error;
  }

  SpawnSetup setup;
  if (auto error = setup.connect(input.read.get(), output.write.get(), errors.write.get())) {
    return error;
  }
  if (auto error = setup.set_attributes()) return error;

  std::vector<std::string> argv_strings;
  argv_strings.reserve(request.args.size() + 1);
  argv_strings.push_back(request.program);
  argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_strings = child_environment(request.added_env);
  std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<char*> envp = pointers_to(env_strings);

  // posix_spawnp reports a failed exec as its own result, so no error pipe
  // is needed; a program name with a slash is taken as a path.
  const auto child = std::make_shared<RunningChild>();
  if (auto error = start_listed(child, [&]() -> std::error_code {
        return {::posix_spawnp(&child->pid, request.program.c_str(), setup.actions(),
                               setup.attributes(), argv.data(), envp.data()),
                std::system_category()};
      })) {
    return error;
  }

  // Only the child keeps these ends: closing them here lets the reads below
  // end when the child does, and gives the child end of input at once.
  input.read.reset();
  input.write.reset();
  output.write.reset();
  errors.write.reset();

  result.stdout_bytes.clear();
  result.stderr_bytes.clear();
  const std::error_code drain_error =
      drain(output.read, errors.read, result.stdout_bytes, result.stderr_bytes);
  // After a failed poll the read ends close, so a child still writing gets a
  // broken pipe and ends; it is reaped in any case.
  output.read.reset();
  errors.read.reset();
  const std::error_code wait_error = wait_for(*child, result.exit_code);
  return wait_error ? wait_error : drain_error;
}

const char* executable_suffix() { return ""; }

}  // namespace golden::platform
