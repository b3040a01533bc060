// The backtrace seam on Windows: only how the system captures and names frames.
#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <cstdio>
#include <mutex>

#include "runner/platform/backtrace.hpp"
#include "runner/platform/wide_text.hpp"

namespace runner::platform {

std::vector<void*> capture_frames() {
  std::vector<void*> frames(128);
  const USHORT depth =
      ::RtlCaptureStackBackTrace(0, static_cast<DWORD>(frames.size()), frames.data(), nullptr);
  frames.resize(depth);
  return frames;
}

namespace {

// The symbol handler is one per process and not thread-safe.
std::mutex symbols_lock;
bool symbols_ready = false;

// The frame's function from the symbols the debug help library finds (a
// PDB, or a module's exports), else empty. GCC's DWARF debug information is
// not among them, so under mingw-w64 most frames have no name here.
std::string symbol_name(void* address) {
  const std::lock_guard lock(symbols_lock);
  if (!symbols_ready) {
    ::SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    symbols_ready = ::SymInitialize(::GetCurrentProcess(), nullptr, TRUE) != 0;
    if (!symbols_ready) return {};
  }
  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MAX_SYM_NAME] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  DWORD64 displacement = 0;
  if (!::SymFromAddr(::GetCurrentProcess(), reinterpret_cast<DWORD64>(address), &displacement,
                     symbol)) {
    return {};
  }
  return std::string(symbol->Name, symbol->NameLen);
}

// "<module>+0x<offset>": where the frame is when it has no name.
std::string module_offset(void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
  }
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring_view name(path, length);
  if (const std::size_t slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos) {
    name.remove_prefix(slash + 1);
  }
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address) -
                                                reinterpret_cast<std::uintptr_t>(module)));
  return from_wide(name) + offset;
}

}  // namespace

std::string describe_frames(const std::vector<void*>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string name = symbol_name(frames[i]);
    if (name.empty()) name = module_offset(frames[i]);
    text += "  " + std::to_string(i) + ": " + name + "\n";
  }
  return text;
}

}  // namespace runner::platform
