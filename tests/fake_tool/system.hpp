// What the fake tool needs from the operating system: one source per
// system (system_posix.cpp, system_windows.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fake_tool::system {

// The program's own file (UTF-8), or empty when the system cannot say.
std::string own_path();

// Each "NAME=value" of the environment, in its order (UTF-8).
std::vector<std::string> environment();

// Whole buffers, byte for byte; a failure is of no interest to a fake.
void write_stdout(std::string_view bytes);
void write_stderr(std::string_view bytes);

// Standard input to its end.
std::string read_stdin();

// Ends the process with the code: on POSIX systems its low 8 bits, on
// Windows all 32.
[[noreturn]] void end_with(std::int64_t code);

// Ends the process as a crash does: SIGKILL on POSIX systems (the fixture
// reads -1), 0xC0000005 on Windows.
[[noreturn]] void crash();

void sleep_for(int milliseconds);

// How many pipes the process holds beyond its standard input, output and
// error.
int count_pipes();

// Takes write permission away; false when it cannot.
bool make_read_only(const std::string& path);

// Starts `program` with the arguments and no standard streams (a child that
// outlives this process would otherwise hold its output pipes open), calls
// `started` with this process's id and the child's, then, when asked to,
// waits for the child. False when it cannot start.
bool spawn(const std::string& program, const std::vector<std::string>& arguments, bool wait,
           const std::function<void(std::uint64_t own, std::uint64_t child)>& started);

}  // namespace fake_tool::system
