// What the runner's tests see of Windows: only the system calls those tests need.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "runner/platform/os_error.hpp"
#include "runner/platform/testing.hpp"
#include "runner/platform/wide_text.hpp"

namespace runner::platform::testing {

std::uint64_t current_process_id() { return ::GetCurrentProcessId(); }

std::size_t current_thread_stack_size() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

std::string current_thread_os_name() {
  using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC found =
      kernel == nullptr ? nullptr : ::GetProcAddress(kernel, "GetThreadDescription");
  if (found == nullptr) return {};
  GetThreadDescriptionFunction describe = nullptr;
  std::memcpy(&describe, &found, sizeof describe);
  PWSTR name = nullptr;
  if (FAILED(describe(::GetCurrentThread(), &name)) || name == nullptr) return {};
  std::string text = from_wide(name);
  ::LocalFree(name);
  return text;
}

const char* why_threads_cannot_end_themselves() {
  return "ExitThread ends a thread without unwinding its stack, so no test can end its thread "
         "the way the runner notices";
}

void end_current_thread() { std::abort(); }

const char* why_environment_holds_only_text() {
  return "Windows keeps the environment as UTF-16 text, and its C library keeps no empty "
         "variables";
}

// _putenv_s changes the C library's copy, which getenv reads, and the
// process's, which children inherit. It fails only for a name that is empty
// or holds "=", or without memory: the callers' names are fixed texts.
void set_environment_variable(const char* name, const char* value) {
  (void)::_putenv_s(name, value);
}

void remove_environment_variable(const char* name) {
  (void)::_putenv_s(name, "");
  // A value set in the process's environment alone, which the C library's
  // copy never held, goes too.
  std::wstring wide_name;
  if (to_wide(name, wide_name)) (void)::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
}

void set_environment_variable_not_text(const char* name) {
  // As a process that starts with it holds it: the C library's narrow copy
  // as text, U+FFFD in place of the surrogate; the process's environment
  // as it is.
  std::wstring wide_name;
  if (_putenv_s(name, "not \xEF\xBF\xBD text") != 0 || !to_wide(name, wide_name) ||
      !::SetEnvironmentVariableW(wide_name.c_str(), L"not \xD800 text")) {
    throw std::system_error(last_os_error(), "cannot set " + std::string(name));
  }
}

std::string message_of_the_system(int code) {
  wchar_t text[4096] = {};
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 4096, nullptr);
  if (length >= 2 && text[length - 2] == L'\r' && text[length - 1] == L'\n') length -= 2;
  return from_wide({text, length});
}

const char* why_command_lines_hold_only_text() {
  return "a Windows command line is UTF-16 text: bytes that are not UTF-8 cannot be passed";
}

const char* why_build_machine_programs_cannot_run() {
  return "a Windows program cannot start the build machine's Linux programs (under Wine they "
         "seem to start and tell nothing)";
}

}  // namespace runner::platform::testing
