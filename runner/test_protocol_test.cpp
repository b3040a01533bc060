/*
 * Checks the build-system protocol from its variables to the files it leaves. The reading tests
 * pass a map of variables in place of the environment, except one that sets the real one. The run
 * tests work in a scratch directory made anew for each test or case, call the begin and end steps
 * around changes to its files, and compare both the error text and the names or contents left
 * behind.
 */
#include "runner/test_protocol.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <variant>

#include "runner/environment_testing.hpp"
#include "runner/files_testing.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/testing.hpp"
#include "test_aids/scratch_directory.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;

using testing::label_of;
using testing::Variables;

// The lambda borrows `variables` by reference, which is enough because the reader is used only
// during this call.
std::variant<TestProtocol, ProtocolError> read_from(const Variables& variables) {
  return read_test_protocol(
      [&](const char* name) { return testing::read_variable(variables, name); });
}

// A row expects either a shard or an error. An empty `error` means the read must succeed, and an
// empty `shard` then means that no sharding was asked for.
struct ShardCase {
  Variables variables;
  std::optional<TestShard> shard;  // when read
  std::string error;               // when refused
};

TEST(ReadTestProtocol, ShardVariables) {
  // The accepted rows cover both ends of the index range and the forms "+12" and "011", read as
  // decimal 12 and 11. The refused rows go through each way out of the shard reading: a part
  // missing, a part that is not a number, a total of 0, and an index equal to the total.
  const ShardCase cases[] = {
      {{}, std::nullopt, ""},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}}, TestShard{0, 3}, ""},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}, TestShard{2, 3}, ""},
      {{{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}}, TestShard{0, 1}, ""},
      {{{"TEST_TOTAL_SHARDS", "+12"}, {"TEST_SHARD_INDEX", "011"}}, TestShard{11, 12}, ""},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       std::nullopt,
       "TEST_SHARD_INDEX is `3`, which is not below TEST_TOTAL_SHARDS (3)"},
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is `0`: there must be at least one shard"},
      {{{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is `three`, which is not a number (invalid digit found in string)"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
       std::nullopt,
       "TEST_SHARD_INDEX is `-1`, which is not a number (invalid digit found in string)"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", " 1"}},
       std::nullopt,
       "TEST_SHARD_INDEX is ` 1`, which is not a number (invalid digit found in string)"},
      {{{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is ``, which is not a number (cannot parse integer from empty string)"},
      {{{"TEST_TOTAL_SHARDS", "99999999999999999999"}, {"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is `99999999999999999999`, which is not a number (number too large "
       "to fit in target type)"},
      {{{"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
      {{{"TEST_TOTAL_SHARDS", "2"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
  };
  for (const ShardCase& c : cases) {
    const std::string label = label_of(c.variables);
    const auto read = read_from(c.variables);
    if (c.error.empty()) {
      // A fatal check, since std::get on the other alternative would throw and the label would be
      // lost.
      ASSERT_TRUE(std::holds_alternative<TestProtocol>(read)) << label;
      const std::optional<TestShard> shard = std::get<TestProtocol>(read).shard;
      // Both sides must agree on having a shard before either is dereferenced below.
      ASSERT_EQ(shard.has_value(), c.shard.has_value()) << label;
      if (shard) {
        EXPECT_EQ(shard->index, c.shard->index) << label;
        EXPECT_EQ(shard->total, c.shard->total) << label;
      }
    } else {
      ASSERT_TRUE(std::holds_alternative<ProtocolError>(read)) << label;
      EXPECT_EQ(std::get<ProtocolError>(read).text, c.error) << label;
    }
  }
}

// Paths are not checked at this stage, so these need not exist. The empty filter matters most: a
// variable set to an empty value counts as set and must not turn into an absent one.
TEST(ReadTestProtocol, FilesAndFilterAreTakenAsTheyStand) {
  const auto read = read_from({{"TEST_SHARD_STATUS_FILE", "/out/status"},
                               {"XML_OUTPUT_FILE", "/out/test.xml"},
                               {"TESTBRIDGE_TEST_ONLY", ""},
                               {"TEST_PREMATURE_EXIT_FILE", "/out/premature"}});
  ASSERT_TRUE(std::holds_alternative<TestProtocol>(read));
  const TestProtocol& protocol = std::get<TestProtocol>(read);
  EXPECT_EQ(protocol.shard_status_file, "/out/status");
  EXPECT_EQ(protocol.xml_output_file, "/out/test.xml");
  EXPECT_EQ(protocol.test_filter, "");
  EXPECT_EQ(protocol.premature_exit_file, "/out/premature");

  // With no variables the read still succeeds, and each of these optionals stays empty.
  const auto none = read_from({});
  ASSERT_TRUE(std::holds_alternative<TestProtocol>(none));
  const TestProtocol& empty = std::get<TestProtocol>(none);
  EXPECT_FALSE(empty.shard_status_file || empty.xml_output_file || empty.test_filter ||
               empty.premature_exit_file);
}

// Each value holds bytes that cannot stand in UTF-8, such as a lone 0xFF, a stray continuation
// byte 0x80, or 0xC3 followed by "(" where a continuation byte is due. Where two variables are
// bad, the one read first is named.
TEST(ReadTestProtocol, AValueThatIsNotTextIsAnErrorNamingTheVariable) {
  const std::pair<Variables, std::string> cases[] = {
      {{{"TESTBRIDGE_TEST_ONLY", "\xff"}}, "TESTBRIDGE_TEST_ONLY"},
      {{{"TEST_TOTAL_SHARDS", "\xff"}, {"TEST_SHARD_INDEX", "\xff"}}, "TEST_TOTAL_SHARDS"},
      // Not "TEST_SHARD_INDEX is not set".
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "\xff"}}, "TEST_SHARD_INDEX"},
      {{{"TEST_SHARD_INDEX", "\xc3("}}, "TEST_SHARD_INDEX"},
      {{{"TEST_SHARD_STATUS_FILE", "/out/\xff"}}, "TEST_SHARD_STATUS_FILE"},
      {{{"XML_OUTPUT_FILE", "/out/\xfe.xml"}}, "XML_OUTPUT_FILE"},
      {{{"TEST_PREMATURE_EXIT_FILE", "\x80"}}, "TEST_PREMATURE_EXIT_FILE"},
      // Before any other complaint about the values.
      {{{"TEST_TOTAL_SHARDS", "three"}, {"XML_OUTPUT_FILE", "\xff"}}, "XML_OUTPUT_FILE"},
  };
  for (const auto& [variables, name] : cases) {
    const auto read = read_from(variables);
    ASSERT_TRUE(std::holds_alternative<ProtocolError>(read)) << name;
    EXPECT_EQ(std::get<ProtocolError>(read).text,
              name + " is set to a value that is not valid Unicode text");
  }
}

// The process's own environment, through the system's seam: on Windows a
// value with an unpaired surrogate.
TEST(ReadTestProtocol, ReadsTheProcessEnvironmentAsTheSystemHoldsIt) {
  // Both reads are taken and the variable is removed before the first assertion, so that a failing
  // check cannot leave it set for later tests in this process.
  platform::testing::set_environment_variable_not_text("TESTBRIDGE_TEST_ONLY");
  // Without an argument the reader defaults to the process environment.
  const auto not_text = read_test_protocol();
  platform::testing::set_environment_variable("TESTBRIDGE_TEST_ONLY", "deliver");
  const auto text = read_test_protocol();
  platform::testing::remove_environment_variable("TESTBRIDGE_TEST_ONLY");
  ASSERT_TRUE(std::holds_alternative<ProtocolError>(not_text));
  EXPECT_EQ(std::get<ProtocolError>(not_text).text,
            "TESTBRIDGE_TEST_ONLY is set to a value that is not valid Unicode text");
  ASSERT_TRUE(std::holds_alternative<TestProtocol>(text));
  EXPECT_EQ(std::get<TestProtocol>(text).test_filter, "deliver");
}

TEST(ApplyTestProtocol, AddsTheShardAndOneMoreFilter) {
  RunSettings settings;
  settings.filters = {"setup"};
  // A protocol with nothing set must leave the user's own filter as the only one.
  apply_test_protocol(TestProtocol{}, settings);
  EXPECT_EQ(settings.filters, std::vector<std::string>{"setup"});
  EXPECT_FALSE(settings.shard);

  TestProtocol protocol;
  protocol.shard = TestShard{1, 2};
  protocol.test_filter = "deliver";
  apply_test_protocol(protocol, settings);
  // The order shows that the protocol's filter goes after the ones already given.
  EXPECT_EQ(settings.filters, (std::vector<std::string>{"setup", "deliver"}));
  // Stops here if there is no shard, as the next lines dereference it.
  ASSERT_TRUE(settings.shard);
  EXPECT_EQ(settings.shard->index, 1u);
  EXPECT_EQ(settings.shard->total, 2u);
}

using test_aids::ScratchDirectory;
using testing::contents;
using testing::write;

// The marks of a run begun without an error.
ProtocolMarks begun(const TestProtocol& protocol) {
  // An error is recorded as a test failure but does not stop the caller, which goes on with empty
  // marks. ASSERT macros cannot be used here because they need a function returning void.
  auto begun = begin_protocol_run(protocol);
  if (const auto* error = std::get_if<ProtocolError>(&begun)) {
    ADD_FAILURE() << error->text;
    return {};
  }
  return std::get<ProtocolMarks>(begun);
}

// Both files must exist between begin and end. Only the premature-exit file goes away at the end;
// the status file stays for the build system to find.
TEST(ProtocolRun, TouchesTheStatusFileAndMarksTheRunUntilItEnds) {
  const ScratchDirectory scratch;
  TestProtocol protocol;
  protocol.shard_status_file = scratch / "status";
  protocol.premature_exit_file = scratch / "premature";
  const ProtocolMarks marks = begun(protocol);
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"premature", "status"}));

  // Comparing the text with "" rather than testing for an error makes a failure print the reason.
  EXPECT_EQ(end_protocol_run(protocol, marks, nullptr).value_or(ProtocolError{}).text, "");
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"status"});
}

// The status file may already hold data, which opening it for a touch must not truncate.
TEST(ProtocolRun, TouchingKeepsWhatTheStatusFileHolds) {
  const ScratchDirectory scratch;
  write(scratch / "status", "kept");
  TestProtocol protocol;
  protocol.shard_status_file = scratch / "status";
  begun(protocol);
  EXPECT_EQ(contents(scratch / "status"), "kept");
}

TEST(ProtocolRun, ReplacesTheXmlFileWithTheDocumentAndLeavesNothingElse) {
  const ScratchDirectory scratch;
  // Longer than the new document, so that writing over it without cutting it off would leave a
  // tail and fail the comparison.
  write(scratch / "test.xml", "an older, longer document than the new one");
  TestProtocol protocol;
  protocol.xml_output_file = scratch / "test.xml";
  const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites/>\n";
  // Empty marks will do, as this protocol has no premature-exit file and begin was never called.
  EXPECT_FALSE(end_protocol_run(protocol, {}, &document));
  EXPECT_EQ(contents(scratch / "test.xml"), document);
  // The listing would show any temporary file left beside the target.
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"test.xml"});

  // A run that made no document leaves the file alone.
  EXPECT_FALSE(end_protocol_run(protocol, {}, nullptr));
  EXPECT_EQ(contents(scratch / "test.xml"), document);
}

// The error names the variable and the file, then gives the system's reason,
// whose words differ between systems (and between Windows and Wine).
void expect_file_error(const std::string& text, const std::string& head, const char* what) {
  // Must hold before the next line, which cuts `head` off by its length.
  ASSERT_TRUE(text.starts_with(head)) << what << ": " << text;
  // The whole rest has to match: at least one character of reason, a space, then a form such as
  // "(os error 2)".
  EXPECT_TRUE(std::regex_match(text.substr(head.size()), std::regex(R"(.+ \(os error \d+\))")))
      << what << ": " << text;
}

struct FileErrorCase {
  const char* what;
  // A pointer to member, so that one loop can set whichever path of the protocol the row is about.
  std::optional<std::string> TestProtocol::*file;
  std::string name;  // the file's name in the scratch directory
  // Chooses the step expected to fail: true for the files made before the run, false for the XML
  // file written after it.
  bool at_begin;
  std::string error;  // after "<scratch>/<name>`: "
};

TEST(ProtocolRun, FilesThatCannotBeMadeAreErrorsNamingTheVariable) {
  const FileErrorCase cases[] = {
      {"status file in a missing directory", &TestProtocol::shard_status_file, "missing/status",
       true, "cannot touch TEST_SHARD_STATUS_FILE `"},
      {"premature-exit file in a missing directory", &TestProtocol::premature_exit_file,
       "missing/premature", true, "cannot create TEST_PREMATURE_EXIT_FILE `"},
      {"XML file in a missing directory", &TestProtocol::xml_output_file, "missing/test.xml", false,
       "cannot write XML_OUTPUT_FILE `"},
      {"XML file where a directory stands", &TestProtocol::xml_output_file, "directory", false,
       "cannot write XML_OUTPUT_FILE `"},
  };
  for (const FileErrorCase& c : cases) {
    // Made anew for each row, so the listing at the end shows only what that row left.
    const ScratchDirectory scratch;
    // Serves as the obstacle for the row that writes where a directory stands. The other rows name
    // a parent, "missing", that is never created.
    fs::create_directory(scratch / "directory");
    TestProtocol protocol;
    // Sets just the one path under test, so no other file can cause the error.
    protocol.*c.file = scratch / c.name;
    const std::string document = "<testsuites/>\n";
    std::optional<ProtocolError> error;
    if (c.at_begin) {
      auto begun = begin_protocol_run(protocol);
      // If begin unexpectedly succeeds, `error` stays empty and the assertion below reports the
      // row.
      if (auto* refused = std::get_if<ProtocolError>(&begun)) error = std::move(*refused);
    } else {
      error = end_protocol_run(protocol, {}, &document);
    }
    ASSERT_TRUE(error) << c.what;
    expect_file_error(error->text, c.error + (scratch / c.name) + "`: ", c.what);
    // Nothing is left half made beside it.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"directory"}) << c.what;
  }
}

// The failed removal must not cost the XML document, and it must still be returned as the error.
TEST(ProtocolRun, AMissingPrematureExitFileIsAnErrorAfterTheXmlIsWritten) {
  const ScratchDirectory scratch;
  TestProtocol protocol;
  protocol.xml_output_file = scratch / "test.xml";
  protocol.premature_exit_file = scratch / "premature";
  const ProtocolMarks marks = begun(protocol);
  // Takes the marker away behind the run's back while `marks` still says that the run created it.
  fs::remove(scratch / "premature");
  const std::string document = "<testsuites/>\n";
  const std::optional<ProtocolError> error = end_protocol_run(protocol, marks, &document);
  ASSERT_TRUE(error);
  expect_file_error(error->text,
                    "cannot remove TEST_PREMATURE_EXIT_FILE `" + (scratch / "premature") + "`: ",
                    "a premature-exit file already gone");
  EXPECT_EQ(contents(scratch / "test.xml"), document);
}

// A file that stood there before is not the run's marker: the run goes on
// and leaves it as it found it. One that takes the marker's place during the
// run is left too, and said.
TEST(ProtocolRun, OnlyThePrematureExitFileTheRunCreatedIsRemoved) {
  const ScratchDirectory scratch;
  TestProtocol protocol;
  protocol.premature_exit_file = scratch / "premature";
  write(scratch / "premature", "someone's data");
  // Begin succeeds although the path is taken; the empty mark is what later tells the end step to
  // leave that file alone.
  const ProtocolMarks stood = begun(protocol);
  EXPECT_FALSE(stood.premature_exit_file);
  EXPECT_FALSE(end_protocol_run(protocol, stood, nullptr));
  EXPECT_EQ(contents(scratch / "premature"), "someone's data");

  fs::remove(scratch / "premature");
  const ProtocolMarks marks = begun(protocol);
  // Renaming keeps the run's own file in existence, so the one written next at the old path is
  // certainly a different file.
  fs::rename(scratch / "premature", scratch / "moved");
  write(scratch / "premature", "someone's data");
  const std::optional<ProtocolError> error = end_protocol_run(protocol, marks, nullptr);
  // This message is made by the runner and not by the system, so it can be compared word for word.
  EXPECT_EQ(error.value_or(ProtocolError{}).text,
            "cannot remove TEST_PREMATURE_EXIT_FILE `" + (scratch / "premature") +
                "`: another file stands where this run created its own");
  // Checked after the error, to show that the refusal came without deleting the file.
  EXPECT_EQ(contents(scratch / "premature"), "someone's data");
}

}  // namespace
}  // namespace runner
