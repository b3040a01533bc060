// Other processes seen on POSIX systems: only what /proc and kill(pid, 0) tell of them.
#include "tests/e2e/process_watch_posix.hpp"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace e2e {
namespace {

// The process's status text from /proc; empty once it is reaped.
std::string status_text(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  return {std::istreambuf_iterator<char>(status), std::istreambuf_iterator<char>()};
}

// The signals pending for the whole process (not for one of its threads):
// where kill puts one until a thread takes it.
std::uint64_t shared_pending(int pid) {
  std::istringstream lines(status_text(pid));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ShdPnd:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

}  // namespace

bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 60'000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

bool process_is_gone(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && text.compare(end, 4, ") Z ") == 0;
}

void wait_until_taken(int pid, int signal_number) {
  const std::uint64_t bit = std::uint64_t{1} << (signal_number - 1);
  wait_until([&] { return process_is_gone(pid) || (shared_pending(pid) & bit) == 0; });
}

}  // namespace e2e
