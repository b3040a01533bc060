// The console: the process's standard output and standard error, written
// unbuffered, and whether standard output is a terminal.
#pragma once

#include <string_view>
#include <system_error>

namespace runner::platform {

// Writes all bytes, retrying short writes; an error comes back as it is.
std::error_code write_stdout(std::string_view bytes);
std::error_code write_stderr(std::string_view bytes);

bool stdout_is_terminal();

// Takes the console for the calling thread until the process ends: other
// threads' writes then wait for ever, so that nothing is printed after a
// failure that ends the process. The calling thread may still write.
void hold_console_until_exit();

// Keeps other threads' console writes out while it lives: each write holds
// it, and so does a coloured piece that takes more than one call (set the
// colour, write, reset). The thread that holds it may still write.
class ConsoleHold {
 public:
  ConsoleHold();
  ~ConsoleHold();
  ConsoleHold(const ConsoleHold&) = delete;
  ConsoleHold& operator=(const ConsoleHold&) = delete;
};

}  // namespace runner::platform
