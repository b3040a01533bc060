// The public face of the test runner: what a suite includes to describe its
// tests, check and fail, print and benchmark, and the entry its main hands
// the table to.
//
//   #include "runner/runner.hpp"
//
//   void adds_up() { if (2 + 2 != 4) runner::fail("arithmetic is broken"); }
//
//   const runner::TestEntry table[] = {runner::test<&adds_up>("adds_up")};
//
//   int main(int argc, char** argv) { runner::run_test_table(table, argc, argv); }
#pragma once

#if __cplusplus < 202002L
#error "the runner needs C++20 or later: compile with -std=c++20"
#endif

#include <span>

#include "runner/assertions.hpp"
#include "runner/bencher.hpp"
#include "runner/failure.hpp"
#include "runner/print.hpp"
#include "runner/rows.hpp"
#include "runner/test_case.hpp"
#include "runner/value_form.hpp"

namespace runner {

// Registers cleanup work for a run that is cut short: when the process ends
// before its tests have (SIGINT, SIGTERM or SIGHUP; a test calling exit;
// --fail-fast leaving tests running; an I/O error on the report), every
// registered function runs once first, on whichever thread ends the process,
// while tests may still be running. A cleanup ends or releases what tests
// hold outside the process (child processes, temporary directories); it
// must be safe to call from any thread, print nothing, and not wait for
// tests to end. A signal that arrives again while they run waits for them;
// only a second SIGINT (Ctrl-C) more than a second after the first ends the
// process at once.
void at_cut_short(void (*cleanup)());

// Registers a function that runs once a run's report has been written in
// full: on the main thread, after the report's closing part and before the
// exit status is acted on, whether tests failed or not (after --fail-fast,
// tests it left behind may still be running). Not after a listing or
// --help, nor when a signal or an I/O error on the report cuts the run
// short. It lets a suite end the run with a summary of its own, written to
// standard error: standard output carries the report, which must stay
// parseable. May be called from tests while the run goes on.
void at_run_end(void (*hook)());

// The runner's entry: reads the process's arguments, lists or runs the
// table, and ends the process with 101 on failure; returns for status 0.
void run_test_table(std::span<const TestEntry> table, int argc, char** argv);

}  // namespace runner
