// The spawn floor of the golden suite: the child commands that its nine
// scenarios start, each scenario in an isolated home of its own with the
// host's settings file and the five variables, pipes drained, THREADS
// scenarios at a time, and nothing else: no runner, no golden files, no
// checks.
//
//     spawn_floor [REPEAT [THREADS [handoff]]]
//         each scenario REPEAT times, default 1; THREADS default 2, the
//         suite's default on this machine; with `handoff`, each scenario on a
//         thread of its own that the main thread starts and joins, as the
//         runner hands tests over, instead of threads that take the next one
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/golden_commands.hpp"
#include "bench/handoff_lanes.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Scenario = std::vector<bench::GoldenCommand>;

std::string tool_path() { return std::string(GOLDEN_VESK_PROJECT_DIR) + "/target/debug/vesk"; }

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

fs::path make_home() {
  std::string pattern = (fs::temp_directory_path() / "spawn_floor_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) die("mkdtemp");
  fs::path home(pattern);
  fs::create_directories(home / ".claude");
  std::ofstream(home / ".claude" / "settings.json", std::ios::binary)
      << bench::golden_settings(tool_path());
  return home;
}

// The inherited environment with the five variables put last.
std::vector<std::string> environment_for(const fs::path& home) {
  const char* names[] = {"HOME=", "USERPROFILE=", "KIV_HOME=", "VESK=", "LIVE="};
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const char* name : names)
      replaced = replaced || std::string_view(*entry).starts_with(name);
    if (!replaced) entries.emplace_back(*entry);
  }
  const std::string tool = tool_path();
  entries.push_back("HOME=" + home.string());
  entries.push_back("USERPROFILE=" + home.string());
  entries.push_back("KIV_HOME=" + (home / ".kiv").string());
  entries.push_back("VESK=" + tool);
  entries.push_back("LIVE=" + tool + " live");
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Starts the child with an empty standard input and both outputs on pipes,
// reads both to their end, then waits for it.
void run_child(const bench::GoldenCommand& child, std::vector<std::string>& environment) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    die("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  std::vector<std::string> argv_strings;
  std::string program;
  if (child.through_bash) {
    program = "bash";
    argv_strings = {"bash", "-c", child.args[0]};
  } else {
    program = tool_path();
    argv_strings.push_back(program);
    argv_strings.insert(argv_strings.end(), child.args.begin(), child.args.end());
  }
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(environment);
  pid_t pid = 0;
  if (const int code =
          ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())) {
    errno = code;
    die("posix_spawnp");
  }
  posix_spawn_file_actions_destroy(&actions);
  for (const int fd : {in[0], in[1], out[1], err[1]}) ::close(fd);

  pollfd polled[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  char buffer[64 * 1024];
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(polled, 2, -1) < 0) {
      if (errno == EINTR) continue;
      die("poll");
    }
    for (pollfd& entry : polled) {
      if (entry.fd < 0 || entry.revents == 0) continue;
      const ssize_t count = ::read(entry.fd, buffer, sizeof buffer);
      if (count > 0 || (count < 0 && errno == EINTR)) continue;
      ::close(entry.fd);
      entry.fd = -1;
      --open_count;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) die("waitpid");
  }
}

void run_scenario(const Scenario& scenario) {
  const fs::path home = make_home();
  std::vector<std::string> environment = environment_for(home);
  for (const bench::GoldenCommand& child : scenario) run_child(child, environment);
  std::error_code ignored;
  fs::remove_all(home, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long repeat = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
  const unsigned long thread_count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2;
  const std::vector<Scenario> table = bench::golden_commands(tool_path());
  const std::size_t total = table.size() * repeat;
  if (argc > 3 && std::string_view(argv[3]) == "handoff") {
    bench::run_handed_over(total, thread_count,
                           [&table](std::size_t i) { run_scenario(table[i % table.size()]); });
    return 0;
  }
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < total; i = next++) run_scenario(table[i % table.size()]);
  };
  std::vector<std::thread> threads;
  for (unsigned long i = 0; i < thread_count; ++i) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  return 0;
}
