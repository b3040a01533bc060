// Starts a built program for an end-to-end test and collects what it
// leaves: its standard output, its standard error and how it ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Where the program's standard output and standard error go.
enum class OutputWiring {
  Separate,    // each into a pipe of its own: ProgramResult::out and ::err
  ErrIntoOut,  // both into one pipe, read as ProgramResult::out: shows their order
  OutClosed,   // output into a pipe whose reading end is closed before the start
  OutNone,     // no standard output at all: the descriptor is closed
  Inherited,   // both this process's own (on Windows whatever its standard
               // handles are then, a console's screen buffer, say); nothing read
};

struct ProgramCall {
  std::string path;                    // the executable
  std::vector<std::string> arguments;  // after the program's name
  std::optional<std::string> name;     // the program's name as invoked; the path when absent
  // Changes to the inherited environment, in order: a value sets the
  // variable, nullopt removes it. A value that is not UTF-8 is not text on
  // Windows either: there each byte outside a valid sequence becomes an
  // unpaired surrogate.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  OutputWiring wiring = OutputWiring::Separate;
};

struct ProgramResult {
  std::optional<int> exit_code;  // absent when a signal ended the program
  int signal = 0;                // the ending signal, or 0
  std::string out;
  std::string err;
};

// Runs the program to its end with an empty standard input and with
// SIGPIPE, SIGINT, SIGTERM and SIGHUP at their default actions, whatever
// this process does with them (Windows has no signals: there a program
// always ends with an exit code). Throws
// std::system_error when it cannot be started or its output cannot be read.
// `while_running`, when given, runs on a thread of its own once the program
// has started, with its process id, while its output is read, and is joined
// before the program is reaped: for tests that act on a running program (a
// signal).
ProgramResult run_program(const ProgramCall& call,
                          const std::function<void(int pid)>& while_running = {});

}  // namespace e2e
