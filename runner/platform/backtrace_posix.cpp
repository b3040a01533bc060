// The backtrace seam on POSIX systems: only how their C library captures and names frames.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "runner/platform/backtrace.hpp"

namespace runner::platform {

std::vector<void*> capture_frames() {
  // At most 128 frames are kept; on a deeper stack the outermost ones are dropped.
  std::vector<void*> frames(128);
  const int depth = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  frames.resize(depth > 0 ? static_cast<std::size_t>(depth) : 0);
  return frames;
}

namespace {

std::string symbol_name(void* address) {
  Dl_info info{};
  // An address can lie in a loaded module and still match no symbol, so the name is checked as
  // well as the result.
  if (::dladdr(address, &info) == 0 || info.dli_sname == nullptr) return "<unknown>";
  int status = 0;
  // The demangler allocates with malloc, hence std::free as deleter. It fails for unmangled names
  // such as main, which are then returned unchanged.
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(info.dli_sname);
}

}  // namespace

std::string describe_frames(const std::vector<void*>& frames) {
  std::string text;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    text += "  " + std::to_string(i) + ": " + symbol_name(frames[i]) + "\n";
  }
  return text;
}

}  // namespace runner::platform
