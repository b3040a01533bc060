// A function of a system DLL found by name, for what some Windows versions
// or mingw-w64's headers lack. Windows only.
#pragma once

#include <windows.h>

#include <cstring>

namespace runner::platform {

// The function `name` of the loaded module `module` as a `Function`
// pointer, or null when either is missing.
template <typename Function>
Function system_function(const wchar_t* module, const char* name) noexcept {
  const HMODULE loaded = ::GetModuleHandleW(module);
  const FARPROC found = loaded == nullptr ? nullptr : ::GetProcAddress(loaded, name);
  Function typed = nullptr;
  static_assert(sizeof typed == sizeof found);
  std::memcpy(&typed, &found, sizeof typed);
  return typed;
}

}  // namespace runner::platform
