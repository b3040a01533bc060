#include "tests/e2e/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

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

std::string_view variable_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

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

// Reads both pipes as output arrives until both are closed: waiting for the
// child first would deadlock once it fills a pipe.
void drain(Pipe& out_pipe, Pipe& err_pipe, ProgramResult& result) {
  std::array<pollfd, 2> fds{{{out_pipe.read_end.get(), POLLIN, 0},
                             {err_pipe.read_end.get(), POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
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

}  // namespace

ProgramResult run_program(const ProgramCall& call) {
  Pipe out_pipe = make_pipe();
  Pipe err_pipe = make_pipe();

  FileActions actions;
  if (const int error = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO,
                                                           "/dev/null", O_RDONLY, 0)) {
    throw_os_error(error, "posix_spawn_file_actions_addopen");
  }
  // dup2 clears close-on-exec on the copies, so only these survive the exec.
  if (const int error = ::posix_spawn_file_actions_adddup2(
          actions.get(), out_pipe.write_end.get(), STDOUT_FILENO)) {
    throw_os_error(error, "posix_spawn_file_actions_adddup2");
  }
  if (const int error = ::posix_spawn_file_actions_adddup2(
          actions.get(), err_pipe.write_end.get(), STDERR_FILENO)) {
    throw_os_error(error, "posix_spawn_file_actions_adddup2");
  }

  std::vector<std::string> argument_texts{call.name.value_or(call.path)};
  argument_texts.insert(argument_texts.end(), call.arguments.begin(), call.arguments.end());
  std::vector<std::string> environment_texts = child_environment(call);
  std::vector<char*> argv = pointers_of(argument_texts);
  std::vector<char*> envp = pointers_of(environment_texts);

  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, call.path.c_str(), actions.get(), nullptr,
                                      argv.data(), envp.data())) {
    throw_os_error(error, ("cannot start " + call.path).c_str());
  }
  // The parent's copies of the write ends must go, or the pipes never close.
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();

  ProgramResult result;
  try {
    drain(out_pipe, err_pipe, result);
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
