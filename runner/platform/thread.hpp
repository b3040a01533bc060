// Thread facilities of the operating system: starting a thread with a given
// stack size, naming it, joining or detaching it, its numeric id, and the
// pointers each thread keeps for itself.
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

// The runner's pointers of each thread's own, null in every new thread. On
// Windows a thread_local of the compiler's there registers each thread with
// the threads library the first time it is read, at the cost of kernel
// objects; the system's own thread-local storage costs none.
enum class ThreadSlot : unsigned char { CaptureSink, HeldBuffer, CheckRecord, TestName };
inline constexpr std::size_t kThreadSlotCount = 4;

// The calling thread's pointer in `slot`.
const void* thread_slot(ThreadSlot slot) noexcept;

// Sets the calling thread's pointer in `slot`, for that thread alone.
void set_thread_slot(ThreadSlot slot, const void* value) noexcept;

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
