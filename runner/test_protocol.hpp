// The test protocol of a build system that runs a suite as one of its tests
// (Bazel, locally or on a remote-execution cluster): the environment
// variables through which it asks for one shard of the tests, adds a filter,
// wants a JUnit copy of the results and marker files. Every variable counts
// only when set; with none set, nothing here changes what the runner does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "runner/platform/environment.hpp"
#include "runner/platform/files.hpp"
#include "runner/settings.hpp"

namespace runner {

struct TestProtocol {
  std::optional<TestShard> shard;                  // TEST_TOTAL_SHARDS, TEST_SHARD_INDEX
  std::optional<std::string> shard_status_file;    // TEST_SHARD_STATUS_FILE
  std::optional<std::string> xml_output_file;      // XML_OUTPUT_FILE
  std::optional<std::string> test_filter;          // TESTBRIDGE_TEST_ONLY
  std::optional<std::string> premature_exit_file;  // TEST_PREMATURE_EXIT_FILE
};

// Why the protocol cannot be followed, to be printed as "error: <text>".
struct ProtocolError {
  std::string text;
};

// What a variable holds: absent, not text, or its text.
using VariableReader = std::function<platform::EnvironmentValue(const char* name)>;

// Reads the protocol's variables. A variable whose value is not text, a
// shard variable that is not a number, an index not below the total, a
// total of 0 or one of the two without the other is an error naming the
// variable: never a silent run of everything.
std::variant<TestProtocol, ProtocolError> read_test_protocol(
    const VariableReader& variable = &platform::read_environment_variable);

// The protocol's part of the selection: the shard, and the filter as one
// more free argument.
void apply_test_protocol(const TestProtocol& protocol, RunSettings& settings);

// What a run made of the protocol's files, for its end to undo: the
// premature-exit file, when the run created it.
struct ProtocolMarks {
  std::optional<platform::FileIdentity> premature_exit_file;
};

// Before a run: touches the shard status file, which tells the build system
// that the shard was honoured, and creates the premature-exit file, which
// stays behind if the process ends without finishing the run. The
// premature-exit file is created only where nothing stands: what stands
// there already (a file, a link, the null device) is left as it is, and the
// run goes on without a marker of its own.
std::variant<ProtocolMarks, ProtocolError> begin_protocol_run(const TestProtocol& protocol);

// After a run that came to its end: writes the JUnit document to the XML
// output file when there is one (null when the run produced none) and
// removes the premature-exit file that the run created, and nothing else
// that stands at its path. A regular XML output file, or none, is replaced
// whole; anything else (a device, a pipe, what a link points at) is written
// in place. Both are attempted; the first error is the one returned.
std::optional<ProtocolError> end_protocol_run(const TestProtocol& protocol,
                                              const ProtocolMarks& marks,
                                              const std::string* junit_document);

}  // namespace runner
