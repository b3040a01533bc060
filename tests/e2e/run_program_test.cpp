/*
 * Runs small /bin/sh scripts whose output and ending are known beforehand and checks what
 * run_program gives back for them. Most tests go through shell, which turns a script and optional
 * environment changes into a ProgramCall; those that need a name, another wiring or a path that
 * does not exist build the call themselves.
 */
#include "tests/e2e/run_program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <system_error>

namespace e2e {
namespace {

ProgramResult shell(
    const std::string& script,
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
  return run_program({"/bin/sh", {"-c", script}, std::nullopt, std::move(environment)});
}

TEST(RunProgram, KeepsTheTwoOutputsApartAndGivesTheExitCode) {
  const ProgramResult result = shell("printf 'out\\n'; printf 'err' >&2; printf 'more'; exit 3");
  EXPECT_EQ(result.out, "out\nmore");
  EXPECT_EQ(result.err, "err");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.signal, 0);
}

TEST(RunProgram, DrainsBothPipesPastTheirCapacity) {
  // Far more than a pipe holds, on both outputs at once, interleaved.
  const ProgramResult result = shell(
      "i=0; while [ $i -lt 2000 ]; do "
      "printf '%0100d\\n' $i; printf '%0100d\\n' $i >&2; i=$((i+1)); done");
  // A hundred zero-padded digits and a line feed are 101 bytes, so each output carries 202000.
  // Reading one pipe to its end before the other would hang: the script blocks on the full one.
  EXPECT_EQ(result.out.size(), 2000u * 101u);
  EXPECT_EQ(result.err.size(), 2000u * 101u);
  EXPECT_EQ(result.exit_code, 0);
}

TEST(RunProgram, PassesTheNameAndEmptyInput) {
  // With no argument after the script, sh takes $0 from the name it was started under. cat ends at
  // once because standard input is empty.
  ProgramCall call{"/bin/sh", {"-c", "printf '%s' \"$0\"; cat"}, "chosen-name", {}};
  const ProgramResult result = run_program(call);
  EXPECT_EQ(result.out, "chosen-name");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(RunProgram, ChangesTheInheritedEnvironment) {
  ::setenv("E2E_RUN_PROGRAM_INHERITED", "kept", 1);
  ::setenv("E2E_RUN_PROGRAM_REMOVED", "there", 1);
  // ${NAME-unset} gives the word for an unset variable but not for an empty one, so a variable
  // merely emptied would show here.
  const ProgramResult result = shell(
      "printf '%s|%s|%s' \"$E2E_RUN_PROGRAM_INHERITED\" \"${E2E_RUN_PROGRAM_REMOVED-unset}\" "
      "\"$E2E_RUN_PROGRAM_SET\"",
      {{"E2E_RUN_PROGRAM_REMOVED", std::nullopt}, {"E2E_RUN_PROGRAM_SET", "a=b"}});
  EXPECT_EQ(result.out, "kept|unset|a=b");
}

TEST(RunProgram, ReportsTheSignalThatEndedTheProgram) {
  // $$ is the shell's own process id, so no exit code exists.
  const ProgramResult result = shell("kill -TERM $$");
  EXPECT_EQ(result.exit_code, std::nullopt);
  EXPECT_EQ(result.signal, SIGTERM);
}

TEST(RunProgram, CanJoinStandardErrorToStandardOutputInTheOrderWritten) {
  ProgramCall call{"/bin/sh", {"-c", "printf 'a'; printf 'b' >&2; printf 'c'"}, std::nullopt, {}};
  call.wiring = OutputWiring::ErrIntoOut;
  const ProgramResult result = run_program(call);
  EXPECT_EQ(result.out, "abc");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(RunProgram, CanStartWithOutputIntoAClosedPipeAndSigpipeAtItsDefault) {
  // The shell writes with a builtin: the signal ends the shell itself.
  ProgramCall call{"/bin/sh", {"-c", "printf 'lost'; printf 'not reached' >&2"}, std::nullopt, {}};
  call.wiring = OutputWiring::OutClosed;
  ::signal(SIGPIPE, SIG_IGN);  // what the program gets must not depend on this
  const ProgramResult result = run_program(call);
  ::signal(SIGPIPE, SIG_DFL);
  EXPECT_EQ(result.exit_code, std::nullopt);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.err, "");
}

TEST(RunProgram, ThrowsWhenTheProgramCannotStart) {
  EXPECT_THROW(run_program({"/nonexistent/program", {}, std::nullopt, {}}), std::system_error);
}

}  // namespace
}  // namespace e2e
