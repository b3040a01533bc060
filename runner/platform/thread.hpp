// Thread facilities of the operating system: starting a thread with a given
// stack size, naming it, joining or detaching it, and its numeric id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace runner::platform {

// The numeric id that the operating system gives the calling thread.
std::uint64_t current_os_thread_id();

// Whether the calling thread is the process's initial thread.
bool is_main_thread();

// Longest thread name, in bytes, that the operating system keeps.
inline constexpr std::size_t kMaxOsThreadName = 15;

// Names the calling thread for debuggers and process listings. The name is
// cut to kMaxOsThreadName bytes, at a UTF-8 character boundary.
void set_current_thread_os_name(std::string_view name);

// A started thread. Must be joined or detached exactly once.
struct NativeThread {
  std::uint64_t handle = 0;
  bool joinable = false;
};

// What a new thread runs: `entry(context)`. The record must stay valid until
// the thread has ended, so the caller keeps it beside the state it shares
// with the thread; no allocation is needed to start one.
struct ThreadStart {
  void (*entry)(void* context) = nullptr;
  void* context = nullptr;
};

// Starts a new thread with at least `stack_size` bytes of stack. A refusal
// comes back as the system's error; `thread` is then left untouched.
std::error_code start_thread(NativeThread& thread, std::size_t stack_size,
                             const ThreadStart& start);

// Waits for the thread to end. No-op on a thread that is not joinable.
void join_thread(NativeThread& thread);

// Lets the thread run on unobserved. No-op on a thread that is not joinable.
void detach_thread(NativeThread& thread);

}  // namespace runner::platform
