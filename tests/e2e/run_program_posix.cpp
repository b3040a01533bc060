// Starting a program on POSIX systems: only posix_spawn, its pipes, the wait and the signals.
#include "tests/e2e/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

[[noreturn]] void throw_os_error(int code, const char* what) {
  throw std::system_error(code, std::system_category(), what);
}

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Pipe make_pipe() {
  // Close-on-exec, so that a program started at the same time by another
  // thread does not inherit the write end and hold the pipe open.
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw_os_error(errno, "pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

class FileActions {
 public:
  FileActions() {
    if (const int error = ::posix_spawn_file_actions_init(&actions_)) {
      throw_os_error(error, "posix_spawn_file_actions_init");
    }
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }

  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    if (const int error = ::posix_spawnattr_init(&attributes_)) {
      throw_os_error(error, "posix_spawnattr_init");
    }
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }

  // An ignored signal stays ignored across exec: reset SIGPIPE, so that how
  // the program meets a closed pipe is its own doing.
  // SIGPIPE, and the signals a terminal or a shell sends, at their default
  // action: a test run from a background job would otherwise pass on an
  // ignored SIGINT.
  void default_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
      sigaddset(&signals, signal_number);
    }
    if (const int error = ::posix_spawnattr_setsigdefault(&attributes_, &signals)) {
      throw_os_error(error, "posix_spawnattr_setsigdefault");
    }
    if (const int error = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF)) {
      throw_os_error(error, "posix_spawnattr_setflags");
    }
  }

  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

std::string_view variable_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> child_environment(const ProgramCall& call) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& change : call.environment) {
    const std::string& name = change.first;
    std::erase_if(entries, [&](const std::string& entry) { return variable_name(entry) == name; });
    if (change.second) entries.push_back(name + "=" + *change.second);
  }
  return entries;
}

std::vector<char*> pointers_of(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads the pipes as output arrives until all are closed: waiting for the
// child first would deadlock once it fills a pipe. A pipe whose reading end
// is already closed (-1) is skipped.
void drain(std::array<int, 2> read_ends, std::array<std::string*, 2> sinks) {
  std::array<pollfd, 2> fds{{{read_ends[0], POLLIN, 0}, {read_ends[1], POLLIN, 0}}};
  std::array<char, 65536> buffer{};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw_os_error(errno, "poll");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (count < 0) {
        if (errno == EINTR) continue;
        throw_os_error(errno, "read");
      }
      if (count == 0) {
        fds[i].fd = -1;  // closed: poll skips negative descriptors
      } else {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
      }
    }
  }
}

void add_dup2(FileActions& actions, int from, int to) {
  if (const int error = ::posix_spawn_file_actions_adddup2(actions.get(), from, to)) {
    throw_os_error(error, "posix_spawn_file_actions_adddup2");
  }
}

}  // namespace

ProgramResult run_program(const ProgramCall& call,
                          const std::function<void(int pid)>& while_running) {
  Pipe out_pipe = make_pipe();
  Pipe err_pipe = make_pipe();

  FileActions actions;
  if (const int error = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                                           O_RDONLY, 0)) {
    throw_os_error(error, "posix_spawn_file_actions_addopen");
  }
  // dup2 clears close-on-exec on the copies, so only these survive the exec.
  switch (call.wiring) {
    case OutputWiring::Separate:
      add_dup2(actions, out_pipe.write_end.get(), STDOUT_FILENO);
      add_dup2(actions, err_pipe.write_end.get(), STDERR_FILENO);
      break;
    case OutputWiring::ErrIntoOut:
      add_dup2(actions, out_pipe.write_end.get(), STDOUT_FILENO);
      add_dup2(actions, out_pipe.write_end.get(), STDERR_FILENO);
      err_pipe.read_end.reset();
      break;
    case OutputWiring::OutClosed:
      out_pipe.read_end.reset();
      add_dup2(actions, out_pipe.write_end.get(), STDOUT_FILENO);
      add_dup2(actions, err_pipe.write_end.get(), STDERR_FILENO);
      break;
    case OutputWiring::OutNone:
      out_pipe.read_end.reset();
      if (const int error = ::posix_spawn_file_actions_addclose(actions.get(), STDOUT_FILENO)) {
        throw_os_error(error, "posix_spawn_file_actions_addclose");
      }
      add_dup2(actions, err_pipe.write_end.get(), STDERR_FILENO);
      break;
    case OutputWiring::Inherited:
      out_pipe.read_end.reset();
      err_pipe.read_end.reset();
      break;
  }
  SpawnAttributes attributes;
  attributes.default_signals();

  std::vector<std::string> argument_texts{call.name.value_or(call.path)};
  argument_texts.insert(argument_texts.end(), call.arguments.begin(), call.arguments.end());
  std::vector<std::string> environment_texts = child_environment(call);
  std::vector<char*> argv = pointers_of(argument_texts);
  std::vector<char*> envp = pointers_of(environment_texts);

  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, call.path.c_str(), actions.get(), attributes.get(),
                                      argv.data(), envp.data())) {
    throw_os_error(error, ("cannot start " + call.path).c_str());
  }
  // The parent's copies of the write ends must go, or the pipes never close.
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();

  ProgramResult result;
  // Joined when this scope ends, whichever way it ends.
  std::jthread side;
  if (while_running) side = std::jthread([&while_running, pid] { while_running(pid); });
  try {
    drain({out_pipe.read_end.get(), err_pipe.read_end.get()}, {&result.out, &result.err});
    if (side.joinable()) side.join();
  } catch (...) {
    // Close the pipes, so that a child still writing ends, and reap it before
    // giving up, so that no zombie outlives the test.
    out_pipe.read_end.reset();
    err_pipe.read_end.reset();
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    throw;
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw_os_error(errno, "waitpid");
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace e2e
