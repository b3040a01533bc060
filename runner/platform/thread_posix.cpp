// The thread seam on POSIX systems: only pthreads and the system's thread names and ids.
#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "runner/platform/thread.hpp"

namespace runner::platform {
namespace {

static_assert(sizeof(pthread_t) <= sizeof(NativeThread::handle));

pthread_t to_pthread(const NativeThread& thread) {
  pthread_t id{};
  std::memcpy(&id, &thread.handle, sizeof id);
  return id;
}

// pthread_attr_setstacksize refuses sizes below the minimum, and some
// systems refuse sizes that are not whole pages.
std::size_t usable_stack_size(std::size_t requested) {
  const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  std::size_t size = requested < minimum ? minimum : requested;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) {
    const auto page_size = static_cast<std::size_t>(page);
    const std::size_t rest = size % page_size;
    if (rest != 0 && size <= SIZE_MAX - (page_size - rest)) size += page_size - rest;
  }
  return size;
}

// Constant-initialised: reading a slot costs no thread-local set-up.
thread_local std::array<const void*, kThreadSlotCount> slots{};

void* run_thread_start(void* raw) {
  const auto* start = static_cast<const ThreadStart*>(raw);
  start->entry(start->context);
  return nullptr;
}

}  // namespace

std::uint64_t current_os_thread_id() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

bool is_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

const void* thread_slot(ThreadSlot slot) noexcept { return slots[static_cast<std::size_t>(slot)]; }

void set_thread_slot(ThreadSlot slot, const void* value) noexcept {
  slots[static_cast<std::size_t>(slot)] = value;
}

void set_current_thread_os_name(std::string_view name) {
  std::size_t length = name.size() < kMaxOsThreadName ? name.size() : kMaxOsThreadName;
  // Never end inside a multi-byte character: step back over continuation
  // bytes when the cut falls before one.
  if (length < name.size()) {
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  char buffer[kMaxOsThreadName + 1] = {};
  std::memcpy(buffer, name.data(), length);
  // Naming is a courtesy to debuggers; a refusal changes nothing else.
  (void)::pthread_setname_np(::pthread_self(), buffer);
}

std::error_code start_thread(NativeThread& thread, std::size_t stack_size,
                             const ThreadStart& start) {
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0) {
    return {error, std::system_category()};
  }
  int error = ::pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
  pthread_t id{};
  if (error == 0) {
    error = ::pthread_create(&id, &attributes, run_thread_start, const_cast<ThreadStart*>(&start));
  }
  ::pthread_attr_destroy(&attributes);
  if (error != 0) return {error, std::system_category()};
  thread.handle = 0;
  std::memcpy(&thread.handle, &id, sizeof id);
  thread.joinable = true;
  return {};
}

void join_thread(NativeThread& thread) {
  if (!thread.joinable) return;
  thread.joinable = false;
  // Joining a thread we started and have not joined cannot fail.
  (void)::pthread_join(to_pthread(thread), nullptr);
}

void detach_thread(NativeThread& thread) {
  if (!thread.joinable) return;
  thread.joinable = false;
  (void)::pthread_detach(to_pthread(thread));
}

}  // namespace runner::platform
