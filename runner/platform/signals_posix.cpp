#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "runner/platform/signals.hpp"

namespace runner::platform {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler only writes the signal's number into this pipe: the waiting
// thread does the work, where anything may be called.
int wake_write_fd = -1;
int wake_read_fd = -1;
void (*ending_work)() = nullptr;
std::atomic<bool> ending{false};

void end_by(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  // Still here: the signal is blocked elsewhere in a way raise cannot pass.
  _exit(128 + signal_number);
}

// Runs in whatever thread the signal interrupts: only async-signal-safe
// calls.
void on_signal(int signal_number) {
  if (ending.load()) end_by(signal_number);  // a second signal: no waiting
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds a signal for the waiting thread.
  (void)!::write(wake_write_fd, &byte, 1);
  errno = saved_errno;
}

void* wait_for_signal(void*) {
  unsigned char byte = 0;
  while (::read(wake_read_fd, &byte, 1) != 1) {
    if (errno != EINTR) return nullptr;  // the pipe is gone: nothing will come
  }
  ending.store(true);
  ending_work();
  end_by(byte);
  return nullptr;
}

bool at_default_action(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 &&
         (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

}  // namespace

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

void end_by_termination_signals(void (*before_ending)()) {
  if (ending_work != nullptr) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;  // signals then end the process as before
  wake_read_fd = ends[0];
  wake_write_fd = ends[1];
  ending_work = before_ending;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t waiter{};
  const int started = ::pthread_create(&waiter, &attributes, wait_for_signal, nullptr);
  pthread_attr_destroy(&attributes);
  if (started != 0) return;  // as above
  // Naming is a courtesy to debuggers.
  (void)::pthread_setname_np(waiter, "signals");

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted calls of tests and of the runner carry on.
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kTerminationSignals) {
    if (at_default_action(signal_number)) (void)::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace runner::platform
