// The thread seam on Windows: only the system's threads, their names and ids.
#include <windows.h>
// After windows.h, which it needs.
#include <process.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "runner/platform/system_function_windows.hpp"
#include "runner/platform/thread.hpp"
#include "runner/platform/wide_text.hpp"

namespace runner::platform {
namespace {

static_assert(sizeof(HANDLE) <= sizeof(NativeThread::handle));

// Static initialisation runs on the process's initial thread.
const DWORD main_thread_id = ::GetCurrentThreadId();

HANDLE to_handle(const NativeThread& thread) {
  HANDLE handle = nullptr;
  std::memcpy(&handle, &thread.handle, sizeof handle);
  return handle;
}

unsigned __stdcall run_thread_start(void* raw) {
  const auto* start = static_cast<const ThreadStart*>(raw);
  start->entry(start->context);
  return 0;
}

// One index of the system's thread-local storage per slot, taken on the
// first use of any slot, so that a slot used during static initialisation
// already has its index.
struct SlotIndices {
  std::array<DWORD, kThreadSlotCount> index{};
  // A process that has used up the system's indices keeps its slots in
  // thread_locals instead: correct, only dearer per thread.
  bool system = true;
};

const SlotIndices& slot_indices() {
  static const SlotIndices indices = [] {
    SlotIndices taken;
    for (std::size_t at = 0; at < kThreadSlotCount; ++at) {
      taken.index[at] = ::TlsAlloc();
      if (taken.index[at] == TLS_OUT_OF_INDEXES) {
        while (at > 0) (void)::TlsFree(taken.index[--at]);
        taken.system = false;
        break;
      }
    }
    return taken;
  }();
  return indices;
}

thread_local std::array<const void*, kThreadSlotCount> fallback_slots{};

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Windows 10 1607 and later; looked up, as older systems (and the headers of
// mingw-w64 10) lack it.
SetThreadDescriptionFunction set_thread_description() {
  static const auto function =
      system_function<SetThreadDescriptionFunction>(L"kernel32.dll", "SetThreadDescription");
  return function;
}

}  // namespace

std::uint64_t current_os_thread_id() { return ::GetCurrentThreadId(); }

bool is_main_thread() { return ::GetCurrentThreadId() == main_thread_id; }

const void* thread_slot(ThreadSlot slot) noexcept {
  const auto at = static_cast<std::size_t>(slot);
  const SlotIndices& indices = slot_indices();
  if (!indices.system) return fallback_slots[at];
  // TlsGetValue clears the last error on success; a caller between a failed
  // call and its error code must still read that call's error.
  const DWORD last_error = ::GetLastError();
  const void* value = ::TlsGetValue(indices.index[at]);
  ::SetLastError(last_error);
  return value;
}

void set_thread_slot(ThreadSlot slot, const void* value) noexcept {
  const auto at = static_cast<std::size_t>(slot);
  const SlotIndices& indices = slot_indices();
  if (!indices.system) {
    fallback_slots[at] = value;
    return;
  }
  // Cannot fail for an index this process holds.
  (void)::TlsSetValue(indices.index[at], const_cast<void*>(value));
}

void set_current_thread_os_name(std::string_view name) {
  // Windows keeps longer names; the same cut as elsewhere keeps them alike.
  std::size_t length = name.size() < kMaxOsThreadName ? name.size() : kMaxOsThreadName;
  if (length < name.size()) {
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  const SetThreadDescriptionFunction describe = set_thread_description();
  std::wstring wide;
  if (describe == nullptr || !to_wide(name.substr(0, length), wide)) return;
  // Naming is a courtesy to debuggers; a refusal changes nothing else.
  (void)describe(::GetCurrentThread(), wide.c_str());
}

std::error_code start_thread(NativeThread& thread, std::size_t stack_size,
                             const ThreadStart& start) {
  // The size reserves the stack's address range; pages are committed as it
  // grows. Windows raises tiny sizes to its allocation granularity, and 0
  // means the program's default.
  // A stack the system has no room for is refused as std::thread reports
  // it, "resource unavailable, try again", as on POSIX systems.
  const std::error_code no_room = std::make_error_code(std::errc::resource_unavailable_try_again);
  if (stack_size > UINT_MAX) return no_room;
  unsigned id = 0;
  const std::uintptr_t handle =
      ::_beginthreadex(nullptr, static_cast<unsigned>(stack_size), run_thread_start,
                       const_cast<ThreadStart*>(&start), STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  if (handle == 0) {
    const unsigned long code = _doserrno;
    if (code == 0 || code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY ||
        code == ERROR_COMMITMENT_LIMIT) {
      return no_room;
    }
    return {static_cast<int>(code), std::system_category()};
  }
  thread.handle = 0;
  std::memcpy(&thread.handle, &handle, sizeof handle);
  thread.joinable = true;
  return {};
}

void join_thread(NativeThread& thread) {
  if (!thread.joinable) return;
  thread.joinable = false;
  const HANDLE handle = to_handle(thread);
  // Waiting for a thread we started and have not joined cannot fail.
  (void)::WaitForSingleObject(handle, INFINITE);
  (void)::CloseHandle(handle);
}

void detach_thread(NativeThread& thread) {
  if (!thread.joinable) return;
  thread.joinable = false;
  (void)::CloseHandle(to_handle(thread));
}

}  // namespace runner::platform
