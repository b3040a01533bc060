// Writing bytes to standard output as they are, for the benchmark's floors:
// write_stdout_<system>.cpp.
#pragma once

#include <cstddef>

namespace bench {

// Writes every byte to standard output, with no line-ending translation;
// false when a write fails.
bool write_stdout(const char* data, std::size_t size);

}  // namespace bench
