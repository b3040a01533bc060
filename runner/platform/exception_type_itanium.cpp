// For compilers with the Itanium C++ ABI's run-time: GCC and Clang on POSIX
// systems, and mingw-w64's GCC on Windows. A compiler with Microsoft's ABI
// would need a source of its own here.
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
  // The unwinding of an ending thread is no C++ exception, so it has no
  // type. (Catching abi::__forced_unwind by reference would bind a reference
  // to no object.) A thread that ends through ExitThread on Windows does not
  // unwind, so nothing of that kind reaches a handler there. An exception of
  // another language's run-time has no type either, and is no more this
  // program's to stop.
  if (abi::__cxa_current_exception_type() == nullptr) throw;
}

}  // namespace runner::platform
