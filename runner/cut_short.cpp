#include "runner/cut_short.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runner/exit_status.hpp"
#include "runner/hook_list.hpp"
#include "runner/platform/console.hpp"
#include "runner/runner.hpp"

namespace runner {
namespace {

constinit HookList cleanups;
constinit bool cleanups_run = false;

// Made on first use and never destroyed: std::mutex has no constant
// initialiser with every standard library (winpthreads' has none), and the
// exit handler takes them after static destructors may have begun.
std::mutex& cleanups_lock() {
  static auto* const lock = new std::mutex();
  return *lock;
}

std::mutex& running_lock() {
  static auto* const lock = new std::mutex();
  return *lock;
}

// Never destroyed: the exit handler reads it after static destructors may
// have begun.
std::vector<const std::string*>& running() {
  static auto* const names = new std::vector<const std::string*>();
  return *names;
}

void end_exit_while_running() {
  const std::vector<std::string> names = running_test_names();
  if (names.empty()) return;
  // Nothing is printed after this line.
  platform::hold_console_until_exit();
  // The process ends with 101 either way.
  (void)platform::write_stderr(exit_while_running_line(names));
  exit_process(kExitFailure);
}

}  // namespace

void at_cut_short(void (*cleanup)()) { cleanups.add(cleanup); }

void run_cut_short_cleanups() noexcept {
  // Held throughout, so that a second caller (a signal while an exit ends
  // the process, say) returns only once everything is released.
  const std::lock_guard lock(cleanups_lock());
  if (cleanups_run) return;
  cleanups_run = true;
  cleanups.call_all();
}

void exit_process(int status) {
  // Tests may still be running (--fail-fast, an I/O error): what they hold
  // outside the process goes first.
  run_cut_short_cleanups();
  // The runner writes standard output unbuffered; this flushes what a test
  // may have left in stdio's buffers.
  std::fflush(nullptr);
  std::_Exit(status);
}

RunningTest::RunningTest(const std::string& name) : name_(&name) {
  const std::lock_guard lock(running_lock());
  running().push_back(name_);
}

RunningTest::~RunningTest() {
  const std::lock_guard lock(running_lock());
  std::vector<const std::string*>& names = running();
  names.erase(std::find(names.begin(), names.end(), name_));
}

std::vector<std::string> running_test_names() {
  std::vector<std::string> names;
  {
    const std::lock_guard lock(running_lock());
    for (const std::string* name : running()) names.push_back(*name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool any_test_running() noexcept {
  const std::lock_guard lock(running_lock());
  return !running().empty();
}

void refuse_exit_while_tests_run() {
  static const bool installed = std::atexit(&end_exit_while_running) == 0;
  (void)installed;  // without it, an exit ends the process as it would have
}

std::string exit_while_running_line(const std::vector<std::string>& names) {
  std::string line = "error: exit was called while tests were still running: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += names[i];
  }
  line += '\n';
  return line;
}

}  // namespace runner
