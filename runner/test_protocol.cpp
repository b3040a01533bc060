/*
 * Turns the build system's environment variables into a TestProtocol and carries it out around a
 * run. Reading comes first and either yields a whole protocol or one error; applying copies the
 * shard and filter into the run settings. Beginning a run makes the marker files and returns
 * marks, which the end of the run needs to know whether a premature-exit file is its own to
 * remove. Errors travel as values, with the variable's name in the text.
 */
#include "runner/test_protocol.hpp"

#include <cerrno>
#include <cstdio>
#include <limits>

#include "runner/io_error.hpp"
#include "runner/number_forms.hpp"
#include "runner/platform/files.hpp"

namespace runner {
namespace {

constexpr const char* kTotalShards = "TEST_TOTAL_SHARDS";
constexpr const char* kShardIndex = "TEST_SHARD_INDEX";
constexpr const char* kShardStatusFile = "TEST_SHARD_STATUS_FILE";
constexpr const char* kXmlOutputFile = "XML_OUTPUT_FILE";
constexpr const char* kTestFilter = "TESTBRIDGE_TEST_ONLY";
constexpr const char* kPrematureExitFile = "TEST_PREMATURE_EXIT_FILE";

std::string quoted(const char* name, const std::string& value) {
  return std::string(name) + " is `" + value + "`";
}

// "cannot touch TEST_SHARD_STATUS_FILE `<path>`: <system message> (os error N)"
std::string file_error(std::string_view action, const char* name, const std::string& path,
                       std::error_code error) {
  return std::string(action) + " " + name + " `" + path + "`: " + os_error_text(error);
}

struct ShardNumber {
  std::size_t value = 0;
  std::optional<ProtocolError> error;
};

// The largest size_t is the parser's limit, so the cast below cannot lose digits. On an error the
// value is 0 and means nothing: callers check `error` first.
ShardNumber read_shard_number(const char* name, const std::string& text) {
  const UnsignedNumber number = parse_unsigned(text, std::numeric_limits<std::size_t>::max());
  if (number.error) {
    return {0, ProtocolError{quoted(name, text) + ", which is not a number (" +
                             std::string(number_error_reason(*number.error)) + ")"}};
  }
  return {static_cast<std::size_t>(number.value), std::nullopt};
}

// No shard at all is a success holding an empty optional, which the caller must tell apart from an
// error. Presence is checked before the numbers are parsed, and the total before the index, so a
// lone index reports the missing total even if the index itself is malformed.
std::variant<std::optional<TestShard>, ProtocolError> read_shard(
    const std::optional<std::string>& total_text, const std::optional<std::string>& index_text) {
  if (!total_text && !index_text) return std::optional<TestShard>();
  if (!total_text) {
    return ProtocolError{std::string(kShardIndex) + " is set but " + kTotalShards + " is not"};
  }
  if (!index_text) {
    return ProtocolError{std::string(kTotalShards) + " is set but " + kShardIndex + " is not"};
  }
  const ShardNumber total = read_shard_number(kTotalShards, *total_text);
  if (total.error) return *total.error;
  const ShardNumber index = read_shard_number(kShardIndex, *index_text);
  if (index.error) return *index.error;
  if (total.value == 0) {
    return ProtocolError{quoted(kTotalShards, *total_text) + ": there must be at least one shard"};
  }
  // Indexes count from 0: with a total of 3 the valid ones are 0, 1 and 2. A total of 0 has been
  // refused above, so it gets its own message instead of this one.
  if (index.value >= total.value) {
    return ProtocolError{quoted(kShardIndex, *index_text) + ", which is not below " + kTotalShards +
                         " (" + std::to_string(total.value) + ")"};
  }
  return TestShard{index.value, total.value};
}

// Creates the file if missing and leaves what it holds alone.
std::error_code touch(const std::string& path) {
  // Cleared so that an older error code is not taken for the reason of a failure here.
  errno = 0;
  // Append mode creates a missing file but does not truncate an existing one, as "wb" would.
  std::FILE* file = platform::open_file(path, "ab");
  if (file == nullptr) return last_os_error();
  // Closing can fail too, and the file is then reported as not touched.
  if (std::fclose(file) != 0) return last_os_error();
  return {};
}

}  // namespace

std::variant<TestProtocol, ProtocolError> read_test_protocol(const VariableReader& variable) {
  // The variables hold numbers, paths and a filter, all text: a value that
  // is not is an error, never a variable taken as unset. The first such
  // variable in this order is the one named.
  std::optional<ProtocolError> not_text;
  // Returns nothing both for an unset variable and for one that is not text; the second case is
  // told apart only by `not_text`, which has to be checked once all the reads are done.
  const auto text = [&](const char* name) -> std::optional<std::string> {
    platform::EnvironmentValue value = variable(name);
    if (value.state == platform::VariableState::Text) return std::move(value.text);
    if (value.state == platform::VariableState::NotText && !not_text) {
      not_text =
          ProtocolError{std::string(name) + " is set to a value that is not valid Unicode text"};
    }
    return std::nullopt;
  };
  const std::optional<std::string> total = text(kTotalShards);
  const std::optional<std::string> index = text(kShardIndex);
  TestProtocol protocol;
  protocol.shard_status_file = text(kShardStatusFile);
  protocol.xml_output_file = text(kXmlOutputFile);
  protocol.test_filter = text(kTestFilter);
  protocol.premature_exit_file = text(kPrematureExitFile);
  // Comes before the shard is judged: otherwise an index that is not text would be reported as
  // missing.
  if (not_text) return std::move(*not_text);
  auto shard = read_shard(total, index);
  if (auto* error = std::get_if<ProtocolError>(&shard)) return std::move(*error);
  protocol.shard = std::get<std::optional<TestShard>>(shard);
  return protocol;
}

void apply_test_protocol(const TestProtocol& protocol, RunSettings& settings) {
  // Replaces whatever shard the settings held, even with none, whereas the filter is added to
  // those already there.
  settings.shard = protocol.shard;
  if (protocol.test_filter) settings.filters.push_back(*protocol.test_filter);
}

std::variant<ProtocolMarks, ProtocolError> begin_protocol_run(const TestProtocol& protocol) {
  ProtocolMarks marks;
  if (const auto& path = protocol.shard_status_file) {
    if (std::error_code error = touch(*path)) {
      // Returning here leaves the premature-exit file uncreated, so a run refused at this step
      // leaves no marker behind.
      return ProtocolError{file_error("cannot touch", kShardStatusFile, *path, error)};
    }
  }
  if (const auto& path = protocol.premature_exit_file) {
    if (std::error_code error = platform::create_new_file(*path, marks.premature_exit_file)) {
      return ProtocolError{file_error("cannot create", kPrematureExitFile, *path, error)};
    }
  }
  return marks;
}

std::optional<ProtocolError> end_protocol_run(const TestProtocol& protocol,
                                              const ProtocolMarks& marks,
                                              const std::string* junit_document) {
  std::optional<ProtocolError> first;
  // An XML path without a document is skipped and is no error.
  if (const auto& path = protocol.xml_output_file; path && junit_document != nullptr) {
    if (std::error_code error =
            platform::write_file(*path, *junit_document, platform::LinkHandling::WriteTarget)) {
      first = ProtocolError{file_error("cannot write", kXmlOutputFile, *path, error)};
    }
  }
  const auto& path = protocol.premature_exit_file;
  if (path && marks.premature_exit_file) {
    // An earlier write error is kept, but the removal is still tried: a marker left behind would
    // say that the run never finished.
    if (std::error_code error = platform::remove_created_file(*path, *marks.premature_exit_file);
        error && !first) {
      first = ProtocolError{file_error("cannot remove", kPrematureExitFile, *path, error)};
    }
  }
  return first;
}

}  // namespace runner
