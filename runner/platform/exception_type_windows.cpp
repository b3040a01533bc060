// mingw-w64's GCC keeps C++ exceptions in the Itanium ABI's run-time, as on
// POSIX systems; a compiler with Microsoft's ABI would need a source of its
// own here.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "runner/platform/exception_type.hpp"

namespace runner::platform {

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "<unknown>";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

void rethrow_if_thread_exit() {
  // A thread that ends through ExitThread does not unwind, so nothing of
  // that kind reaches a handler here; an exception of another language's
  // run-time has no C++ type and is not this program's to stop.
  if (abi::__cxa_current_exception_type() == nullptr) throw;
}

}  // namespace runner::platform
