// Masks for the parts of a console report that change from run to run: the
// operating system's thread ids, durations, source positions and benchmark
// figures. Each mask
// puts a fixed placeholder where the varying part stood and leaves every
// other byte alone, so that the rest can be compared exactly. A part whose
// form is wrong (two decimals where three belong) is left unmasked, so the
// comparison shows it.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

// "thread 'name' (12345) panicked" becomes "thread 'name' (<id>) panicked".
std::string mask_thread_ids(std::string_view text);

// A test's time " <0.731s>" becomes " <time>"; the summary's
// "finished in 2.53s" becomes "finished in <time>s".
std::string mask_times(std::string_view text);

// "file.cpp:88:4" becomes "file.cpp:<line>:<column>" for C++ sources and
// headers; the path stays.
std::string mask_locations(std::string_view text);

// A benchmark's figures ": 1,234.56 ns/iter (+/- 7.00) = 3292 MB/s" become
// ": <median> ns/iter (+/- <deviation>) = <throughput> MB/s" when the median
// stands right-aligned in its field of 14 places.
std::string mask_bench_figures(std::string_view text);

// The thread ids, times and source positions.
std::string mask_varying(std::string_view text);

}  // namespace e2e
