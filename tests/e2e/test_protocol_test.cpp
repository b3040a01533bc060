// The suites run as a build system runs them (Bazel, locally or on a
// remote-execution cluster): the variables of its test protocol for shards,
// a filter, a JUnit file, marker files and a temporary directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "runner/special_files_posix_testing.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/machine_formats.hpp"
#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"
#include "tests/golden_names.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using golden::kScenarioNames;
using runner::testing::make_device;
using Names = std::vector<std::string>;

Environment with(Environment environment, const Environment& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

Environment shard(std::size_t index, std::size_t total) {
  return {{"TEST_TOTAL_SHARDS", std::to_string(total)},
          {"TEST_SHARD_INDEX", std::to_string(index)}};
}

const Environment kUnlocked = {{"TEST_BOOTSTRAP", "1"}};

// The names of the "test <name> ... ok" lines of a pretty report, sorted.
Names passed_tests(const std::string& out) {
  Names names;
  for (const std::string& line : lines_of(out)) {
    if (line.starts_with("test ") && line.ends_with(" ... ok")) {
      names.push_back(line.substr(5, line.size() - 5 - 7));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string pretty_run(const Names& names, std::size_t filtered_out) {
  std::string text =
      "\nrunning " + std::to_string(names.size()) + (names.size() == 1 ? " test\n" : " tests\n");
  for (const std::string& name : names) text += "test " + name + " ... ok\n";
  return text + "\ntest result: ok. " + std::to_string(names.size()) +
         " passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out) +
         " filtered out; finished in <time>s\n\n";
}

std::string listing(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += name + ": test\n";
  return text + "\n" + std::to_string(names.size()) + (names.size() == 1 ? " test" : " tests") +
         ", 0 benchmarks\n";
}

// The golden suite's JUnit document when the scenarios named pass, in this
// order.
std::string golden_document(const Names& names) {
  std::string document =
      R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" )"
      R"(package="test" id="0" errors="0" failures="0" tests=")" +
      std::to_string(names.size()) + R"(" skipped="0" >)";
  for (const std::string& name : names) {
    document += R"(<testcase classname="integration" name=")" + name + R"(" time="0"/>)";
  }
  return document + "<system-out/><system-err/></testsuite></testsuites>\n";
}

// Every shard count from one to one past the suite's size, every index: a
// shard runs the scenarios dealt to it round-robin in name order, whether
// or not the run is shuffled, so the shards are disjoint and together run
// all nine.
TEST(TestProtocol, ShardsAreDisjointCoverTheSuiteAndAgreeWhateverTheSeed) {
  ASSERT_TRUE(std::is_sorted(kScenarioNames.begin(), kScenarioNames.end()));
  const std::vector<Names> orders = {{}, {"--shuffle-seed", "1"}, {"--shuffle"}};
  for (const std::size_t total : {1u, 2u, 3u, 4u, 9u, 10u}) {
    for (const Names& order : orders) {
      Names everything;
      for (std::size_t index = 0; index < total; ++index) {
        SCOPED_TRACE("shard " + std::to_string(index) + " of " + std::to_string(total) + " " +
                     (order.empty() ? "" : order.back()));
        Names dealt;
        for (std::size_t at = index; at < kScenarioNames.size(); at += total) {
          dealt.push_back(kScenarioNames[at]);
        }
        Names arguments = {"-Zunstable-options", "--test-threads", "2"};
        arguments.insert(arguments.end(), order.begin(), order.end());
        const ProgramResult result =
            run_suite(Suite::Golden, arguments, with(kUnlocked, shard(index, total)));
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "");
        const Names ran = passed_tests(result.out);
        EXPECT_EQ(ran, dealt);
        const std::string filtered_out =
            "; " + std::to_string(kScenarioNames.size() - dealt.size()) + " filtered out;";
        EXPECT_NE(result.out.find(filtered_out), std::string::npos) << result.out;
        everything.insert(everything.end(), ran.begin(), ran.end());
      }
      std::sort(everything.begin(), everything.end());
      EXPECT_EQ(everything, kScenarioNames) << total << " shards: disjoint, and all nine";
    }
  }
}

struct ProtocolCase {
  std::string what;
  Names arguments;
  Environment environment;
  std::string out;  // times masked
};

TEST(TestProtocol, ShardAndFilterSelectForRunsAndListingsAlike) {
  const std::vector<ProtocolCase> cases = {
      // Every run of a suite starts without the protocol's variables, so
      // every byte-exact test elsewhere shows the same; these two say so
      // here.
      {"no variable: the whole suite's run",
       {"--test-threads", "1"},
       {},
       pretty_run(kScenarioNames, 0)},
      {"no variable: the whole suite's listing", {"--list"}, {}, listing(kScenarioNames)},
      {"a shard's run",
       {"--test-threads", "1"},
       shard(1, 3),
       pretty_run({"golden_deliver", "golden_session_resume_empty", "golden_stop_nonexistent"}, 6)},
      {"a shard's listing",
       {"--list"},
       shard(2, 3),
       listing({"golden_deliver_no_target", "golden_setup", "golden_unknown_cmd"})},
      {"the filter as a free argument",
       {"--test-threads", "1"},
       {{"TESTBRIDGE_TEST_ONLY", "deliver"}},
       pretty_run({"golden_deliver", "golden_deliver_no_target"}, 7)},
      {"the filter beside a free argument",
       {"--test-threads", "1", "setup"},
       {{"TESTBRIDGE_TEST_ONLY", "deliver"}},
       pretty_run({"golden_deliver", "golden_deliver_no_target", "golden_setup"}, 6)},
      {"the filter under --exact",
       {"--list", "--exact"},
       {{"TESTBRIDGE_TEST_ONLY", "golden_setup"}},
       listing({"golden_setup"})},
      {"a shard of what the filter selects",
       {"--test-threads", "1"},
       with(shard(1, 2), {{"TESTBRIDGE_TEST_ONLY", "stop"}}),
       pretty_run({"golden_stop_nonexistent"}, 8)},
      {"one shard of one is the whole suite", {"--list"}, shard(0, 1), listing(kScenarioNames)},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = run_suite(Suite::Golden, c.arguments, c.environment);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    expect_same_text(c.out, mask_times(result.out));
  }
}

TEST(TestProtocol, BadShardVariablesStopBeforeAnyReportLine) {
  const std::vector<std::pair<Environment, std::string>> cases = {
      {shard(3, 3), "TEST_SHARD_INDEX is `3`, which is not below TEST_TOTAL_SHARDS (3)"},
      {shard(0, 0), "TEST_TOTAL_SHARDS is `0`: there must be at least one shard"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
       "TEST_SHARD_INDEX is `-1`, which is not a number (invalid digit found in string)"},
      {{{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `three`, which is not a number (invalid digit found in string)"},
      {{{"TEST_SHARD_INDEX", "0"}}, "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
      {{{"TEST_TOTAL_SHARDS", "2"}}, "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
  };
  for (const auto& [environment, error] : cases) {
    for (const Names& arguments : {Names{}, Names{"--list"}}) {
      SCOPED_TRACE(error + (arguments.empty() ? ", run" : ", listing"));
      const ProgramResult result = run_suite(Suite::Golden, arguments, environment);
      EXPECT_EQ(result.exit_code, 101);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "error: " + error + "\n");
    }
  }
}

// A value that is not text is no filter, shard or path: never a variable
// taken as unset, which would run the whole suite.
TEST(TestProtocol, AVariableThatIsNotTextStopsBeforeAnyReportLine) {
  const std::vector<std::pair<Environment, std::string>> cases = {
      {{{"TESTBRIDGE_TEST_ONLY", "\xff"}}, "TESTBRIDGE_TEST_ONLY"},
      {{{"TEST_TOTAL_SHARDS", "\xff"}, {"TEST_SHARD_INDEX", "\xff"}}, "TEST_TOTAL_SHARDS"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "\xff"}}, "TEST_SHARD_INDEX"},
      {{{"TEST_SHARD_STATUS_FILE", "\xff"}}, "TEST_SHARD_STATUS_FILE"},
      {{{"XML_OUTPUT_FILE", "\xff"}}, "XML_OUTPUT_FILE"},
      {{{"TEST_PREMATURE_EXIT_FILE", "\xff"}}, "TEST_PREMATURE_EXIT_FILE"},
  };
  for (const auto& [environment, name] : cases) {
    for (const Names& arguments : {Names{}, Names{"--list"}}) {
      SCOPED_TRACE(name + (arguments.empty() ? ", run" : ", listing"));
      const ProgramResult result = run_suite(Suite::Golden, arguments, environment);
      EXPECT_EQ(result.exit_code, 101);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                "error: " + name + " is set to a value that is not valid Unicode text\n");
    }
  }
}

// The error line for a file of the protocol in a directory that does not
// exist.
std::string missing_directory_error(const std::string& action, const std::string& variable,
                                    const std::string& path) {
  return "error: " + action + " " + variable + " `" + path +
         "`: No such file or directory (os error 2)\n";
}

TEST(TestProtocol, StatusAndPrematureExitFilesInAMissingDirectoryStopTheRunAtItsStart) {
  const test_aids::ScratchDirectory directory;
  const std::string missing = (directory.path() / "missing" / "file").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"TEST_SHARD_STATUS_FILE", "cannot touch"},
      {"TEST_PREMATURE_EXIT_FILE", "cannot create"},
  };
  for (const auto& [variable, action] : cases) {
    SCOPED_TRACE(variable);
    const ProgramResult result = run_suite(Suite::Golden, {}, {{variable, missing}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, missing_directory_error(action, variable, missing));
  }
}

TEST(TestProtocol, TheStatusFileIsTouchedAndThePrematureExitFileGoneAfterARun) {
  const test_aids::ScratchDirectory directory;
  const fs::path status = directory.path() / "status";
  const fs::path premature = directory.path() / "premature";
  const Environment files = {{"TEST_SHARD_STATUS_FILE", status.string()},
                             {"TEST_PREMATURE_EXIT_FILE", premature.string()}};
  // Passing and failing runs alike end normally.
  const std::vector<std::pair<Suite, Names>> runs = {
      {Suite::Golden, {"--test-threads", "1"}},
      {Suite::Samples, {"--exact", "fail_message"}},
  };
  for (const auto& [suite, arguments] : runs) {
    fs::remove(status);
    const ProgramResult result = run_suite(suite, arguments, with(files, shard(0, 1)));
    EXPECT_EQ(result.exit_code, suite == Suite::Golden ? 0 : 101);
    EXPECT_TRUE(fs::exists(status));
    EXPECT_FALSE(fs::exists(premature));
  }
  // A listing is no run: it leaves the files alone.
  fs::remove(status);
  EXPECT_EQ(run_suite(Suite::Golden, {"--list"}, files).exit_code, 0);
  EXPECT_FALSE(fs::exists(status));
  EXPECT_FALSE(fs::exists(premature));
}

TEST(TestProtocol, APrematureExitFileStaysWhenTheProcessEndsDuringTheRun) {
  const test_aids::ScratchDirectory directory;
  const fs::path premature = directory.path() / "premature";
  const ProgramResult result =
      run_suite(Suite::Samples, {"--ignored", "--exact", "quit_by_exit"},
                {{"SAMPLE_SUITE_END_PROCESS", "1"}, {"TEST_PREMATURE_EXIT_FILE", premature}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "error: exit was called while tests were still running: quit_by_exit\n");
  EXPECT_TRUE(fs::exists(premature));
}

// The times of a console report in any format.
std::string without_times(const std::string& out) {
  return mask_numbers_after(mask_times(out), "\"exec_time\": ", "<time>");
}

// The file holds what --format junit would show for the same run, whatever
// the console shows, and the console shows what it shows without the file.
TEST(TestProtocol, TheXmlFileHoldsTheRunsJunitDocumentWhateverTheConsoleFormat) {
  const test_aids::ScratchDirectory directory;
  const std::string xml = (directory.path() / "test.xml").string();
  const Names dealt = {"golden_cleanup_session_empty", "golden_list_empty", "golden_stop_all"};
  for (const std::string format : {"pretty", "terse", "json", "junit"}) {
    SCOPED_TRACE(format);
    const Names arguments = {"-Zunstable-options", "--format", format, "--test-threads", "1"};
    const Environment environment = with(kUnlocked, shard(0, 3));
    const ProgramResult without = run_suite(Suite::Golden, arguments, environment);
    const ProgramResult result =
        run_suite(Suite::Golden, arguments, with(environment, {{"XML_OUTPUT_FILE", xml}}));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    expect_same_text(without_times(without.out), without_times(result.out));
    const std::string document = read_file(xml);
    expect_same_report(golden_document(dealt), document);
    if (format == "junit") {
      EXPECT_EQ(document, result.out);
    }
    const ConsumerReading reading = read_back("junit", document);
    EXPECT_TRUE(reading.accepted) << reading.complaint;
    EXPECT_EQ(directory.path(), fs::path(xml).parent_path());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1)
      << "the file alone, no temporary file beside it";
}

// Failing, printing and ignored tests: the file of a pretty run is the
// document of a junit run of the same tests, byte for byte once thread ids
// and source positions are masked.
TEST(TestProtocol, TheXmlFileShowsFailuresOutputAndIgnoredTestsAsTheJunitReportDoes) {
  const test_aids::ScratchDirectory directory;
  const std::string xml = (directory.path() / "test.xml").string();
  const Names selection = {"--test-threads",       "1",
                           "--show-output",        "--exact",
                           "pass_prints",          "print_special_fails",
                           "ignored_with_message", "should_panic_text_mismatch"};
  const ProgramResult junit = run_in_format(SAMPLE_SUITE_PATH, "junit", selection);
  const ProgramResult pretty = run_suite(Suite::Samples, selection, {{"XML_OUTPUT_FILE", xml}});
  EXPECT_EQ(junit.exit_code, 101);
  EXPECT_EQ(pretty.exit_code, 101);
  EXPECT_EQ(pretty.err, "");
  EXPECT_NE(pretty.out.find("test result: FAILED. 1 passed; 2 failed; 1 ignored;"),
            std::string::npos)
      << pretty.out;
  const std::string document = read_file(xml);
  expect_same_report(mask_failure_reports(junit.out), mask_failure_reports(document));
  const ConsumerReading reading = read_back("junit", document);
  EXPECT_TRUE(reading.accepted) << reading.complaint;
}

TEST(TestProtocol, AnXmlFileThatCannotBeWrittenIsAnErrorAfterTheWholeReport) {
  const test_aids::ScratchDirectory directory;
  const std::string missing = (directory.path() / "missing" / "test.xml").string();
  const Names arguments = {"--test-threads", "1"};
  const ProgramResult without = run_suite(Suite::Golden, arguments);
  const ProgramResult result = run_suite(Suite::Golden, arguments, {{"XML_OUTPUT_FILE", missing}});
  EXPECT_EQ(result.exit_code, 101);
  expect_same_text(mask_times(without.out), mask_times(result.out));
  EXPECT_EQ(result.err, missing_directory_error("cannot write", "XML_OUTPUT_FILE", missing));
}

// What a row of the table below puts at the path of a protocol's file.
enum class Entry {
  NullDevice,    // a twin of /dev/null, made in the test's directory
  FullDevice,    // a twin of /dev/full: every write fails with ENOSPC
  NamedPipe,     // with a reader that the test holds open
  LinkToData,    // a symbolic link to a file with data
  LinkToStdout,  // a symbolic link to the process's standard output, as /dev/stdout is
  FileWithData,
};

const std::string kData = "data that is not the run's";

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The entry, made at `path` with the file "data" beside it; false when this
// process may not make it (device nodes need privilege).
bool make_entry(Entry entry, const fs::path& path) {
  const fs::path data = path.parent_path() / "data";
  write_file(data, kData);
  switch (entry) {
    case Entry::NullDevice: return make_device(path, 3);
    case Entry::FullDevice: return make_device(path, 7);
    case Entry::NamedPipe: return ::mkfifo(path.c_str(), 0600) == 0;
    case Entry::LinkToData: fs::create_symlink(data, path); return true;
    case Entry::LinkToStdout: fs::create_symlink("/proc/self/fd/1", path); return true;
    case Entry::FileWithData: write_file(path, kData); return true;
  }
  return false;
}

// The entry's kind and, for a device, its numbers; for a link, its target.
std::string describe(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  if (S_ISCHR(status.st_mode)) {
    return "device " + std::to_string(major(status.st_rdev)) + "," +
           std::to_string(minor(status.st_rdev));
  }
  if (S_ISFIFO(status.st_mode)) return "named pipe";
  if (S_ISLNK(status.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISREG(status.st_mode)) return "regular file";
  return "something else";
}

struct DestinationCase {
  std::string what;
  std::string variable;
  Entry entry;
  int status;
  std::string error;  // after "error: ", "<path>" standing for the path; "" for none
  // What "data" holds after the run: the run's document, or the data kept.
  bool data_holds_document;
};

const std::string kXml = "XML_OUTPUT_FILE";
const std::string kJson = "RUNNER_JSON_FILE";
const std::string kPremature = "TEST_PREMATURE_EXIT_FILE";

const DestinationCase kDestinationCases[] = {
    {"the document into the null device", kXml, Entry::NullDevice, 0, "", false},
    {"the document into the full device: its error, and it stays", kXml, Entry::FullDevice, 101,
     "cannot write XML_OUTPUT_FILE `<path>`: No space left on device (os error 28)", false},
    {"the document into a named pipe, to its reader", kXml, Entry::NamedPipe, 0, "", false},
    {"the document into what a link points at", kXml, Entry::LinkToData, 0, "", true},
    {"the document onto standard output through a link", kXml, Entry::LinkToStdout, 0, "", false},
    // The runner's JSON file follows the same rules.
    {"the stream into the null device", kJson, Entry::NullDevice, 0, "", false},
    {"the stream into the full device: its error, and it stays", kJson, Entry::FullDevice, 101,
     "cannot write RUNNER_JSON_FILE `<path>`: No space left on device (os error 28)", false},
    {"the stream into a named pipe, to its reader", kJson, Entry::NamedPipe, 0, "", false},
    {"the stream into what a link points at", kJson, Entry::LinkToData, 0, "", true},
    {"the stream onto standard output through a link", kJson, Entry::LinkToStdout, 0, "", false},
    {"the marker at the null device", kPremature, Entry::NullDevice, 0, "", false},
    {"the marker at a link to a file with data", kPremature, Entry::LinkToData, 0, "", false},
    {"the marker at a file with data", kPremature, Entry::FileWithData, 0, "", false},
};

// Whatever stands at a protocol file's path, or the JSON file's, stays: the
// document goes into it where it is no regular file, and the marker is
// made, and removed, only where nothing stood.
TEST(TestProtocol, WhatStandsAtTheFilesPathsIsWrittenInPlaceNeverReplacedNorRemoved) {
  for (const DestinationCase& c : kDestinationCases) {
    SCOPED_TRACE(c.what);
    const std::string document_head =
        c.variable == kJson ? R"({ "type": "suite", "event": "started", "test_count": 1 })"
                            : R"(<?xml version="1.0" encoding="UTF-8"?><testsuites>)";
    const test_aids::ScratchDirectory directory;
    const fs::path path = directory.path() / "file";
    if (!make_entry(c.entry, path)) {
      std::cout << "skipped (cannot make the device here): " << c.what << "\n";
      continue;
    }
    const std::string before = describe(path);
    std::optional<int> reader;
    if (c.entry == Entry::NamedPipe) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const ProgramResult result =
        run_suite(Suite::Golden, {"--exact", "golden_setup"}, {{c.variable, path.string()}});
    EXPECT_EQ(result.exit_code, c.status);
    std::string error = c.error;
    if (const std::size_t at = error.find("<path>"); at != std::string::npos) {
      error.replace(at, 6, path.string());
    }
    EXPECT_EQ(result.err, error.empty() ? "" : "error: " + error + "\n");
    EXPECT_EQ(describe(path), before);
    const std::string data = read_file(directory.path() / "data");
    if (c.data_holds_document) {
      EXPECT_TRUE(data.starts_with(document_head)) << data;
    } else {
      EXPECT_EQ(data, kData);
    }
    if (c.entry == Entry::FileWithData) {
      EXPECT_EQ(read_file(path), kData);
    }
    if (c.entry == Entry::LinkToStdout) {
      const std::size_t at = result.out.find("\ntest result: ok.");
      EXPECT_NE(result.out.find(document_head, at), std::string::npos) << result.out;
    }
    if (reader) {
      std::string piped(4096, '\0');
      const ssize_t count = ::read(*reader, piped.data(), piped.size());
      piped.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
      ::close(*reader);
      EXPECT_TRUE(piped.starts_with(document_head)) << piped;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"data", "file"})) << "nothing made beside the file";
  }
}

// A fake tool that notes the home it was given.
TEST(TestProtocol, IsolatedHomesGoUnderTestTmpdir) {
  const test_aids::ScratchDirectory directory;
  const fs::path test_tmpdir = directory.path() / "test_tmpdir";
  const fs::path tmpdir = directory.path() / "tmpdir";
  fs::create_directory(test_tmpdir);
  fs::create_directory(tmpdir);
  const fs::path noted = directory.path() / "home";
  const std::string tool = (directory.path() / "vesk").string();
  write_script(tool, "#!/bin/sh\necho \"$HOME\" > '" + noted.string() + "'\nexit 0\n");
  const ProgramResult result = run_suite(
      Suite::Golden, {"--exact", "golden_cleanup_session_empty"},
      {{"VESK_BINARY", tool}, {"TEST_TMPDIR", test_tmpdir.string()}, {"TMPDIR", tmpdir.string()}});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  const std::string home = read_file(noted);
  EXPECT_EQ(fs::path(home.substr(0, home.find('\n'))).parent_path(), test_tmpdir) << home;
  EXPECT_TRUE(fs::is_empty(test_tmpdir)) << "the home is removed";
  EXPECT_TRUE(fs::is_empty(tmpdir));
}

}  // namespace
}  // namespace e2e
