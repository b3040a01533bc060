// What the runner's tests see of POSIX systems: only the system calls those tests need.
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "runner/platform/testing.hpp"

namespace runner::platform::testing {

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

std::size_t current_thread_stack_size() {
  std::size_t size = 0;
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &size);
    ::pthread_attr_destroy(&attributes);
  }
  return size;
}

std::string current_thread_os_name() {
  char buffer[64] = {};
  ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
  return buffer;
}

const char* why_threads_cannot_end_themselves() { return nullptr; }

void end_current_thread() { ::pthread_exit(nullptr); }

const char* why_environment_holds_only_text() { return nullptr; }

// The three fail only for a name that is empty or holds "=", or without
// memory: the callers' names are fixed texts.
void set_environment_variable(const char* name, const char* value) {
  (void)::setenv(name, value, 1);
}

void remove_environment_variable(const char* name) { (void)::unsetenv(name); }

void set_environment_variable_not_text(const char* name) {
  (void)::setenv(name, "not \xff text", 1);
}

std::string message_of_the_system(int code) { return std::strerror(code); }

const char* why_command_lines_hold_only_text() { return nullptr; }

const char* why_build_machine_programs_cannot_run() { return nullptr; }

}  // namespace runner::platform::testing
