// The signal seam on POSIX systems: only signal handling; the shared rules are in signals.cpp.
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "runner/platform/signals.hpp"

namespace runner::platform {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler only writes the first signal's number into this pipe: the
// waiting thread does the work, where anything may be called.
int wake_write_fd = -1;
int wake_read_fd = -1;
void (*ending_work)() = nullptr;

// The signal that began the ending (0 before one came), and when it came in
// milliseconds of the monotonic clock (0 until the handler has read it).
// Handlers on any thread read them: they must be lock-free.
std::atomic<int> first_signal{0};
std::atomic<std::int64_t> first_arrival_ms{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t monotonic_ms() {
  timespec now{};
  (void)::clock_gettime(CLOCK_MONOTONIC, &now);  // cannot fail with this clock
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

EndRequest request_of(int signal_number) {
  return signal_number == SIGINT ? EndRequest::Interrupt : EndRequest::Other;
}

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
  const int saved_errno = errno;
  const std::int64_t now = monotonic_ms();
  int first = 0;
  if (first_signal.compare_exchange_strong(first, signal_number)) {
    first_arrival_ms.store(now);
    const auto byte = static_cast<unsigned char>(signal_number);
    // The pipe is empty, so this cannot block; should it fail all the same,
    // nothing would ever end the process but this.
    if (::write(wake_write_fd, &byte, 1) != 1) end_by(signal_number);
  } else {
    // The ending is under way. A signal is often sent twice (to a process
    // and then to its group, as coreutils' timeout does): the clean-up is
    // not cut short for that.
    const std::int64_t began = first_arrival_ms.load();
    if (began != 0 && repeat_ends_at_once(request_of(first), request_of(signal_number),
                                          std::chrono::milliseconds(now - began))) {
      end_by(signal_number);
    }
  }
  errno = saved_errno;
}

void* wait_for_signal(void*) {
  unsigned char byte = 0;
  while (::read(wake_read_fd, &byte, 1) != 1) {
    if (errno != EINTR) return nullptr;  // the pipe is gone: nothing will come
  }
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
