/*
 * Feeds command lines and made-up environments to the settings step and compares what comes back
 * with tables of expected results. A table row becomes a FakeHost and a call of parse, and the
 * outcome is turned into text by describe, so settings, errors and shown help can be compared as
 * strings. The fake also keeps what was written and which variables were looked up, and the tests
 * read these after the call. Fatal environment errors end the process, so they run in death tests
 * that match the real standard error. The last test leaves the fake aside and changes the
 * process's own environment. The tables are built in the order they stand in, so the constants
 * they copy must be defined above them.
 */
#include "runner/settings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runner/platform/testing.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

using Environment = std::map<std::string, std::string>;

// A stand-in for the process: a fixed environment that notes every lookup,
// and captured standard output and standard error.
struct FakeHost {
  // Declared because the constructor below would otherwise suppress the default one, which the
  // tests with an empty environment use.
  FakeHost() = default;
  // Explicit, so a bare map never turns into a host by accident. The map is taken by value: a
  // table row's environment is copied and stays unchanged for other uses.
  explicit FakeHost(Environment variables) : environment(std::move(variables)) {}

  Environment environment;
  // Names in the order they were asked for, with repeats and unset variables included.
  std::vector<std::string> looked_up;
  std::string out;
  std::string err;
  // The default value means success. Once a test sets an error here, writes to standard output
  // fail with it.
  std::error_code stdout_error;

  // The three functions hold a pointer to this object, so the FakeHost must outlive the
  // SettingsHost it returns and must not be moved while that is in use. In exchange, the test can
  // read the captured text and lookups from the fake after the call.
  SettingsHost host() {
    return SettingsHost{
        [this](const char* name) -> std::optional<std::string> {
          // Noted before the search, so a variable that is not set still leaves a trace. The
          // lookup tests need this: TEST_NOCAPTURE is expected in the list although their
          // environment holds only TEST_BOOTSTRAP.
          looked_up.emplace_back(name);
          const auto found = environment.find(name);
          if (found == environment.end()) return std::nullopt;
          return found->second;
        },
        [this](std::string_view bytes) {
          // Returns before the text is appended, so a failed write leaves `out` as it was.
          if (stdout_error) return stdout_error;
          out += bytes;
          return std::error_code();
        },
        [this](std::string_view bytes) {
          err += bytes;
          return std::error_code();
        },
    };
  }
};

// Puts a program name in front, because the parser takes the first argument as the name and not as
// an option. The help test expects this same name in its output.
std::vector<std::string> command_line(const std::vector<std::string>& options) {
  std::vector<std::string> arguments{"golden_vesk"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

// The temporary SettingsHost lives until the call returns, while `fake` belongs to the caller and
// can be inspected afterwards.
ParseOutcome parse(const std::vector<std::string>& options, FakeHost& fake) {
  return parse_run_settings(command_line(options), fake.host());
}

// Quotes the items so that an empty list, [], differs from a list with one empty string, [""].
// Rows such as `--skip=` depend on that difference. Quotes inside an item are not escaped.
std::string list_text(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += '"' + items[i] + '"';
  }
  return text + "]";
}

// Counts in nanoseconds, the unit of the fields, so nothing is rounded away: limits of 50 and 100
// ms read as 50000000ns/100000000ns.
std::string limits_text(const TimeLimits& limits) {
  return std::to_string(limits.warn.count()) + "ns/" + std::to_string(limits.critical.count()) +
         "ns";
}

// Every field of the record, one per line, so that a mismatch reads as a diff.
std::string describe(const RunSettings& s) {
  // Flags print as 0 or 1 and enumerators as their position, so ColorMode::Never reads as color=2.
  // A log file's name is put in quotes, which keeps a file called none apart from an absent one.
  std::ostringstream text;
  text << "list=" << s.list << "\nfilters=" << list_text(s.filters) << "\nexact=" << s.exact
       << "\nskip=" << list_text(s.skip) << "\nexclude_should_panic=" << s.exclude_should_panic
       << "\nforce_run_in_process=" << s.force_run_in_process
       << "\nabort_on_failure=" << s.abort_on_failure
       << "\nignored_mode=" << static_cast<int>(s.ignored_mode)
       << "\ntests_enabled=" << s.tests_enabled << "\nbench_mode=" << s.bench_mode
       << "\nlogfile=" << (s.logfile ? '"' + *s.logfile + '"' : "none")
       << "\nno_capture=" << s.no_capture << "\ncolor=" << static_cast<int>(s.color)
       << "\nformat=" << static_cast<int>(s.format) << "\nshuffle=" << s.shuffle
       << "\nshuffle_seed=" << (s.shuffle_seed ? std::to_string(*s.shuffle_seed) : "none")
       << "\ntest_threads=" << (s.test_threads ? std::to_string(*s.test_threads) : "none")
       << "\ntime_settings=";
  // Absent time settings and present ones with zero limits give different texts; a row with the
  // value "0,0" relies on that.
  if (s.time_settings) {
    text << "fail_on_excess=" << s.time_settings->fail_on_excess
         << " unit=" << limits_text(s.time_settings->unit)
         << " integration=" << limits_text(s.time_settings->integration)
         << " doctest=" << limits_text(s.time_settings->doctest);
  } else {
    text << "none";
  }
  text << "\nfail_fast=" << s.fail_fast << "\nshow_output=" << s.show_output << "\n";
  return text.str();
}

// get_if gives null for an alternative that is not held, so what falls through both checks is
// HelpShown. Settings start with "list=" and errors with "error: ", so an outcome of the wrong
// kind cannot compare equal to the expected text.
std::string describe(const ParseOutcome& outcome) {
  if (const auto* settings = std::get_if<RunSettings>(&outcome)) return describe(*settings);
  if (const auto* error = std::get_if<OptionError>(&outcome)) return "error: " + error->text;
  return "help shown";
}

// The setting under which `-Z unstable-options` is accepted. The tables below copy it while they
// are being built, so it has to be defined before them.
const Environment kUnlocked{{"TEST_BOOTSTRAP", "1"}};

// Adds the unlocking variable to a row's own ones. A map's insert leaves existing keys alone, so a
// TEST_BOOTSTRAP given in `more` would keep its value.
Environment unlocked_with(Environment more) {
  more.insert(kUnlocked.begin(), kUnlocked.end());
  return more;
}

// The limits expected when no TEST_TIME_ variable is set. Rows that set some of them start from
// this value and overwrite just those kinds. Milliseconds convert to the nanosecond fields without
// loss.
TimeSettings default_time_settings(bool fail_on_excess) {
  using std::chrono::milliseconds;
  TimeSettings time;
  time.fail_on_excess = fail_on_excess;
  time.unit = {milliseconds(50), milliseconds(100)};
  time.integration = {milliseconds(500), milliseconds(1000)};
  time.doctest = {milliseconds(500), milliseconds(1000)};
  return time;
}

// ---------------------------------------------------------------------------
// Command lines that give settings.

struct SettingsCase {
  // Without the program's name, which command_line adds.
  std::vector<std::string> options;
  Environment environment;
  // Changing a default record keeps a row down to what its options alter. It also means that any
  // other compared field that changes unasked fails the row.
  std::function<void(RunSettings&)> expect;  // applied to the defaults
};

// Several rows differ from a neighbour in one point. `-q` followed by `--format pretty` gives
// Pretty, so the explicit format wins over the quiet flag, and the junit row shows the same with
// the order reversed. For TEST_NOCAPTURE just the exact text "0" means no: "00" and the empty
// string both turn capturing off.
const std::vector<SettingsCase> kSettingsCases = {
    {{}, {}, [](RunSettings&) {}},
    {{"--list"}, {}, [](RunSettings& s) { s.list = true; }},
    {{"--exact", "--show-output"}, {}, [](RunSettings& s) { s.exact = s.show_output = true; }},
    {{"--test-threads=+4"}, {}, [](RunSettings& s) { s.test_threads = 4; }},
    {{"--test-threads", "007"}, {}, [](RunSettings& s) { s.test_threads = 7; }},
    {{"--skip", "a", "--skip", "b"},
     {},
     [](RunSettings& s) {
       // Repeating `--skip` is allowed and collects the values in the order given, unlike the
       // options that must not be given twice.
       s.skip = {"a", "b"};
     }},
    // A value is the next argument, whatever it looks like.
    {{"--skip", "--exact"}, {}, [](RunSettings& s) { s.skip = {"--exact"}; }},
    {{"--skip", "--"}, {}, [](RunSettings& s) { s.skip = {"--"}; }},
    {{"--skip="}, {}, [](RunSettings& s) { s.skip = {""}; }},
    {{"--skip=a=b"}, {}, [](RunSettings& s) { s.skip = {"a=b"}; }},
    {{"--", "--list"}, {}, [](RunSettings& s) { s.filters = {"--list"}; }},
    {{"-"}, {}, [](RunSettings& s) { s.filters = {"-"}; }},
    {{"a", "--exact", "b", "--", "c", "--", "-q"},
     {},
     [](RunSettings& s) {
       // The first `--` ends the options and is dropped. After it everything is a filter, so the
       // second `--` and `-q` are kept as text and the format stays Pretty. Filters from before
       // and after it share one list.
       s.filters = {"a", "b", "c", "--", "-q"};
       s.exact = true;
     }},
    {{"-q"}, {}, [](RunSettings& s) { s.format = ReportFormat::Terse; }},
    {{"--quiet"}, {}, [](RunSettings& s) { s.format = ReportFormat::Terse; }},
    {{"-q", "--format", "pretty"}, {}, [](RunSettings&) {}},
    {{"--format=terse"}, {}, [](RunSettings& s) { s.format = ReportFormat::Terse; }},
    {{"--color", "always"}, {}, [](RunSettings& s) { s.color = ColorMode::Always; }},
    {{"--color=never"}, {}, [](RunSettings& s) { s.color = ColorMode::Never; }},
    {{"--color=auto"}, {}, [](RunSettings&) {}},
    {{"--ignored"}, {}, [](RunSettings& s) { s.ignored_mode = IgnoredMode::Only; }},
    {{"--include-ignored"}, {}, [](RunSettings& s) { s.ignored_mode = IgnoredMode::Include; }},
    {{"--bench"},
     {},
     [](RunSettings& s) {
       // Asking for benchmarks alone turns the tests off. The next row adds `--test`, which keeps
       // both on.
       s.bench_mode = true;
       s.tests_enabled = false;
     }},
    {{"--bench", "--test"}, {}, [](RunSettings& s) { s.bench_mode = true; }},
    {{"--test"}, {}, [](RunSettings&) {}},
    {{"--no-capture"}, {}, [](RunSettings& s) { s.no_capture = true; }},
    {{"--nocapture", "--no-capture"}, {}, [](RunSettings& s) { s.no_capture = true; }},
    {{"--no-capture"}, {{"TEST_NOCAPTURE", "0"}}, [](RunSettings& s) { s.no_capture = true; }},
    {{}, {{"TEST_NOCAPTURE", "0"}}, [](RunSettings&) {}},
    {{}, {{"TEST_NOCAPTURE", ""}}, [](RunSettings& s) { s.no_capture = true; }},
    {{}, {{"TEST_NOCAPTURE", "1"}}, [](RunSettings& s) { s.no_capture = true; }},
    {{}, {{"TEST_NOCAPTURE", "00"}}, [](RunSettings& s) { s.no_capture = true; }},
    // A value that is not text counts as absent.
    {{}, {{"TEST_NOCAPTURE", "\xff"}}, [](RunSettings&) {}},
    // Locked, the experimental variables have no effect, valid or not.
    {{},
     {{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "bad"}, {"TEST_TIME_UNIT", "bad"}},
     [](RunSettings&) {}},
    // Short groups and the ways of writing -Z.
    {{"-Zunstable-options", "--shuffle"}, kUnlocked, [](RunSettings& s) { s.shuffle = true; }},
    {{"-Z", "unstable-options", "--shuffle"}, kUnlocked, [](RunSettings& s) { s.shuffle = true; }},
    {{"--Z=unstable-options", "--shuffle"}, kUnlocked, [](RunSettings& s) { s.shuffle = true; }},
    {{"-qZunstable-options", "--shuffle"},
     kUnlocked,
     [](RunSettings& s) {
       // In a group of short options, q takes no value, so reading goes on to Z, which takes the
       // rest of the group, "unstable-options", as its value. In the next row nothing follows Z in
       // the group, so its value is the next argument.
       s.shuffle = true;
       s.format = ReportFormat::Terse;
     }},
    {{"-qZ", "unstable-options"},
     kUnlocked,
     [](RunSettings& s) { s.format = ReportFormat::Terse; }},
    // Presence alone unlocks, whatever the value.
    {{"-Zunstable-options", "--shuffle"},
     {{"TEST_BOOTSTRAP", "0"}},
     [](RunSettings& s) { s.shuffle = true; }},
    {{"-Zunstable-options", "--shuffle"},
     {{"TEST_BOOTSTRAP", ""}},
     [](RunSettings& s) { s.shuffle = true; }},
    {{"-Zunstable-options"},
     unlocked_with({{"TEST_SHUFFLE", "1"}}),
     [](RunSettings& s) { s.shuffle = true; }},
    {{"-Zunstable-options"}, unlocked_with({{"TEST_SHUFFLE", "0"}}), [](RunSettings&) {}},
    {{"-Zunstable-options"},
     unlocked_with({{"TEST_SHUFFLE", ""}}),
     [](RunSettings& s) { s.shuffle = true; }},
    {{"-Zunstable-options", "--shuffle"},
     unlocked_with({{"TEST_SHUFFLE", "0"}}),
     [](RunSettings& s) { s.shuffle = true; }},
    {{"-Zunstable-options"},
     unlocked_with({{"TEST_SHUFFLE_SEED", "42"}}),
     [](RunSettings& s) { s.shuffle_seed = 42; }},
    {{"-Zunstable-options"},
     unlocked_with({{"TEST_SHUFFLE_SEED", "+18446744073709551615"}}),
     [](RunSettings& s) { s.shuffle_seed = UINT64_MAX; }},
    {{"-Zunstable-options"}, unlocked_with({{"TEST_SHUFFLE_SEED", "\xff"}}), [](RunSettings&) {}},
    // A given seed wins, and the variable is not read at all.
    {{"-Zunstable-options", "--shuffle-seed", "7"},
     unlocked_with({{"TEST_SHUFFLE_SEED", "bad"}}),
     [](RunSettings& s) { s.shuffle_seed = 7; }},
    {{"-Zunstable-options", "--shuffle", "--shuffle-seed=0"},
     kUnlocked,
     [](RunSettings& s) {
       // A seed of 0 is a given seed and differs from having none, so the field must hold 0 and
       // not be empty.
       s.shuffle = true;
       s.shuffle_seed = 0;
     }},
    {{"-Zunstable-options", "--force-run-in-process", "--exclude-should-panic", "--fail-fast"},
     kUnlocked,
     [](RunSettings& s) { s.force_run_in_process = s.exclude_should_panic = s.fail_fast = true; }},
    {{"-Zunstable-options", "--format", "json"},
     kUnlocked,
     [](RunSettings& s) { s.format = ReportFormat::Json; }},
    {{"-Zunstable-options", "--format=junit", "-q"},
     kUnlocked,
     [](RunSettings& s) { s.format = ReportFormat::Junit; }},
    {{"-Zunstable-options", "--report-time"},
     kUnlocked,
     [](RunSettings& s) { s.time_settings = default_time_settings(false); }},
    {{"-Zunstable-options", "--ensure-time"},
     kUnlocked,
     [](RunSettings& s) { s.time_settings = default_time_settings(true); }},
    {{"-Zunstable-options", "--report-time", "--ensure-time"},
     unlocked_with({{"TEST_TIME_UNIT", "100,100"},
                    {"TEST_TIME_INTEGRATION", "+7,0009"},
                    {"TEST_TIME_DOCTEST", "0,0"}}),
     [](RunSettings& s) {
       using std::chrono::milliseconds;
       // Both options together act like `--ensure-time`: excess is a failure. The variables then
       // replace the default limits one kind at a time.
       s.time_settings = default_time_settings(true);
       s.time_settings->unit = {milliseconds(100), milliseconds(100)};
       // A plus sign and leading zeros are accepted in the numbers: "+7,0009" gives 7 and 9 ms.
       s.time_settings->integration = {milliseconds(7), milliseconds(9)};
       // Empty braces set both limits to zero, matching "0,0". Equal limits pass the check that
       // the warning limit is not above the critical one, as "100,100" does too.
       s.time_settings->doctest = {};
     }},
    // Limits too long for the clock's range saturate instead of wrapping.
    {{"-Zunstable-options", "--report-time"},
     unlocked_with({{"TEST_TIME_DOCTEST", "9223372036854,18446744073709551615"}}),
     [](RunSettings& s) {
       s.time_settings = default_time_settings(false);
       // 9223372036854 ms is 9223372036854000000 ns, just below the largest 64-bit count of
       // 9223372036854775807, so it is kept exactly. The second number, the largest unsigned
       // 64-bit one, is far beyond that and becomes the maximum. The warning limit is still the
       // smaller one, so the pair is accepted.
       s.time_settings->doctest = {std::chrono::milliseconds(9223372036854),
                                   std::chrono::nanoseconds::max()};
     }},
    {{"--logfile", "out.log"}, {}, [](RunSettings& s) { s.logfile = "out.log"; }},
    // Arguments are bytes: invalid UTF-8 passes through untouched.
    {{"\xff\xfe", "--skip", "\xc3("},
     {},
     [](RunSettings& s) {
       // The first argument does not start with a dash and so is a filter. In the second, \xc3
       // announces a two-byte character but no continuation byte follows.
       s.filters = {"\xff\xfe"};
       s.skip = {"\xc3("};
     }},
};

// Compares the whole description rather than single fields, so a side effect on another setting
// shows up as well.
TEST(ParseRunSettings, GivesTheExpectedSettings) {
  for (const SettingsCase& c : kSettingsCases) {
    // The rows share the same check lines, so without the options in the trace a failure would not
    // say which row it came from.
    SCOPED_TRACE("options " + list_text(c.options));
    // A new host for each row, so that no output or lookups carry over from the row before.
    FakeHost fake{c.environment};
    RunSettings expected;
    c.expect(expected);
    EXPECT_EQ(describe(parse(c.options, fake)), describe(expected));
    EXPECT_EQ(fake.out, "");
    // `--logfile` makes the settings step write a warning, whose text has its own test below.
    // Successful rows without it must leave standard error empty.
    if (!expected.logfile) {
      EXPECT_EQ(fake.err, "");
    }
  }
}

// Calls the parser directly, because command_line would add a program name and the list would no
// longer be empty.
TEST(ParseRunSettings, WithoutArgumentsAtAllGivesTheDefaults) {
  FakeHost fake;
  EXPECT_EQ(describe(parse_run_settings({}, fake.host())), describe(RunSettings{}));
}

// ---------------------------------------------------------------------------
// Command lines that give an error.

struct ErrorCase {
  std::vector<std::string> options;
  Environment environment;
  // Without the "error: " prefix, which the test adds to match what describe gives.
  std::string message;
};

// The noun follows what is being refused: "flag" for an option without a value, "option" for
// `--shuffle-seed`, and "format" for a value of `--format`. With "json" and "format" the text
// begins: The "json" format is only accepted.
std::string experimental(const std::string& quoted_name, const std::string& noun) {
  return "The \"" + quoted_name + "\" " + noun +
         " is only accepted with -Z unstable-options on a build that permits experimental options";
}

// Given whenever `-Z` is used while TEST_BOOTSTRAP is unset or not text. The value of `-Z` is not
// looked at before that: `-Zother` gets this text when locked, and the complaint about its value
// only when unlocked.
const std::string kRefusedZ =
    "the option `Z` is only accepted by a build that permits experimental options";

// Strings with a zero byte give their length, since the plain constructor would stop at that byte;
// 24 is the message's 22 bytes up to the opening quote, the zero byte and the closing quote. An
// unknown short option is named by its whole character, as the two bytes \xc3\xa9 show, while a
// broken sequence is named by its first byte alone. `-Z=unstable-options` fails because the short
// form keeps the equals sign in the value; the long form `--Z=` drops it.
const std::vector<ErrorCase> kErrorCases = {
    // Reading.
    {{"--lis"}, {}, "Unrecognized option: 'lis'"},
    {{"--LIST"}, {}, "Unrecognized option: 'LIST'"},
    {{"-qx"}, {}, "Unrecognized option: 'x'"},
    {{"--x"}, {}, "Unrecognized option: 'x'"},
    {{"-x", "--bogus"}, {}, "Unrecognized option: 'x'"},
    {{"--=x"}, {}, "Unrecognized option: ''"},
    {{"-q=x"}, {}, "Unrecognized option: '='"},
    {{"---list"}, {}, "Unrecognized option: '-list'"},
    {{std::string("--\0", 3)}, {}, std::string("Unrecognized option: '\0'", 24)},
    {{std::string("-\0", 2)}, {}, std::string("Unrecognized option: '\0'", 24)},
    {{"--\xff"}, {}, "Unrecognized option: '\xff'"},
    {{"-\xc3\xa9"}, {}, "Unrecognized option: '\xc3\xa9'"},
    {{"-q\xe2\x82"}, {}, "Unrecognized option: '\xe2'"},
    {{"--skip"}, {}, "Argument to option 'skip' missing"},
    {{"-Z"}, {}, "Argument to option 'Z' missing"},
    {{"--Z"}, {}, "Argument to option 'Z' missing"},
    {{"-qZ"}, {}, "Argument to option 'Z' missing"},
    {{"--list", "--logfile"}, {}, "Argument to option 'logfile' missing"},
    {{"--help=1"}, {}, "Option 'help' does not take an argument"},
    {{"--h=1"}, {}, "Option 'h' does not take an argument"},
    {{"--list=yes"}, {}, "Option 'list' does not take an argument"},
    {{"--list="}, {}, "Option 'list' does not take an argument"},
    {{"--list", "--list"}, {}, "Option 'list' given more than once"},
    {{"-h", "--help"}, {}, "Option 'help' given more than once"},
    {{"-qq"}, {}, "Option 'quiet' given more than once"},
    {{"--nocapture", "--nocapture"}, {}, "Option 'nocapture' given more than once"},
    {{"-Z", "unstable-options", "-Z", "unstable-options"},
     kUnlocked,
     "Option 'Z' given more than once"},
    // Repetitions are found in table order, and only after all is read.
    {{"--list", "--list", "--ignored", "--ignored"}, {}, "Option 'ignored' given more than once"},
    {{"--list", "--list", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
    {{"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
    {{"--help", "--help"}, {}, "Option 'help' given more than once"},
    // Building: the unlock.
    {{"-Zunstable-options", "--shuffle"}, {}, kRefusedZ},
    {{"-Zunstable-options"}, {{"TEST_BOOTSTRAP", "\xff"}}, kRefusedZ},
    {{"-Zother"}, {}, kRefusedZ},
    {{"-Zother"}, kUnlocked, "Unrecognized option to `Z`"},
    {{"-Z="}, kUnlocked, "Unrecognized option to `Z`"},
    {{"-Z=unstable-options"}, kUnlocked, "Unrecognized option to `Z`"},
    {{"-Z", "Unstable-options"}, kUnlocked, "Unrecognized option to `Z`"},
    // The experimental gates, in their order.
    {{"--force-run-in-process"}, {}, experimental("force-run-in-process", "flag")},
    {{"--exclude-should-panic"}, {}, experimental("exclude-should-panic", "flag")},
    {{"--fail-fast"}, {}, experimental("fail-fast", "flag")},
    {{"--report-time"}, {}, experimental("report-time", "flag")},
    {{"--ensure-time"}, {}, experimental("ensure-time", "flag")},
    {{"--shuffle"}, {}, experimental("shuffle", "flag")},
    {{"--shuffle"}, {{"TEST_SHUFFLE", "1"}}, experimental("shuffle", "flag")},
    {{"--shuffle-seed", "5"}, {}, experimental("shuffle-seed", "option")},
    {{"--ensure-time", "--force-run-in-process"}, {}, experimental("force-run-in-process", "flag")},
    {{"--shuffle", "--fail-fast"}, {}, experimental("fail-fast", "flag")},
    {{"--shuffle-seed", "5", "--shuffle"}, {}, experimental("shuffle", "flag")},
    {{"--format", "json"}, {}, experimental("json", "format")},
    {{"--format=junit"}, {}, experimental("junit", "format")},
    // Values.
    {{"-Zunstable-options", "--shuffle-seed", "abc"},
     kUnlocked,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"-Zunstable-options", "--shuffle-seed="},
     kUnlocked,
     "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
     "string)"},
    {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"},
     kUnlocked,
     "argument for --shuffle-seed must be a number (error: number too large to fit in target "
     "type)"},
    {{"-Zunstable-options", "--shuffle-seed", "-1"},
     kUnlocked,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"--include-ignored", "--ignored"},
     {},
     "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
    {{"--test-threads=+0"}, {}, "argument for --test-threads must not be 0"},
    {{"--test-threads", "-1"},
     {},
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads="},
     {},
     "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
     "string)"},
    {{"--test-threads", "123456789012345678901234567890"},
     {},
     "argument for --test-threads must be a number > 0 (error: number too large to fit in "
     "target type)"},
    {{"--test-threads", " 4"},
     {},
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads", "+"},
     {},
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--color", "ALWAYS"}, {}, "argument for --color must be auto, always, or never (was ALWAYS)"},
    {{"--color="}, {}, "argument for --color must be auto, always, or never (was )"},
    {{"--format", "JSON"},
     {},
     "argument for --format must be pretty, terse, json or junit (was JSON)"},
    {{"--format", "xml"},
     {},
     "argument for --format must be pretty, terse, json or junit (was xml)"},
    // The order in which the steps find their errors.
    {{"--shuffle-seed", "x", "-Zunstable-options", "--include-ignored", "--ignored"},
     kUnlocked,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"--test-threads", "0", "--include-ignored", "--ignored"},
     {},
     "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--color", "x", "--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
    {{"--format", "json", "--color", "x"},
     {},
     "argument for --color must be auto, always, or never (was x)"},
    {{"--format", "json", "--shuffle"}, {}, experimental("shuffle", "flag")},
};

// An error is handed back and not printed: both captured streams must stay empty, which leaves the
// printing to the caller.
TEST(ParseRunSettings, GivesTheExpectedError) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE("options " + list_text(c.options));
    FakeHost fake{c.environment};
    EXPECT_EQ(describe(parse(c.options, fake)), "error: " + c.message);
    EXPECT_EQ(fake.out, "");
    EXPECT_EQ(fake.err, "");
  }
}

// The two halves use the same option but end differently. In the second, the bad colour is found
// while the settings are built, and the missing warning shows that it is written only once nothing
// can fail any more.
TEST(ParseRunSettings, LogfileWarningComesOnlyAfterSuccessWithoutLineBreak) {
  FakeHost fake;
  ASSERT_TRUE(std::holds_alternative<RunSettings>(parse({"--logfile", "out.log"}, fake)));
  EXPECT_EQ(fake.err, "warning: `--logfile` is deprecated");

  // A second host, because `err` of the first already holds the warning and would hide whether
  // this call wrote one.
  FakeHost failing;
  EXPECT_EQ(describe(parse({"--logfile", "out.log", "--color", "x"}, failing)),
            "error: argument for --color must be auto, always, or never (was x)");
  EXPECT_EQ(failing.err, "");
}

// ---------------------------------------------------------------------------
// Which environment variables are read, and when.

struct LookupCase {
  std::vector<std::string> options;
  // The exact sequence of names, so an additional, missing or reordered lookup fails the row.
  std::vector<std::string> looked_up;
};

// A variable is skipped when an option has already settled its value: `--shuffle` makes
// TEST_SHUFFLE irrelevant, and either spelling of no-capture does so for TEST_NOCAPTURE.
// TEST_BOOTSTRAP is read just when `-Z` is given, and the time limits just when times are asked
// for. Asking for help reads nothing.
const std::vector<LookupCase> kLookupCases = {
    {{}, {"TEST_NOCAPTURE"}},
    {{"--no-capture"}, {}},
    {{"--nocapture"}, {}},
    {{"-h"}, {}},
    {{"-Zunstable-options"},
     {"TEST_BOOTSTRAP", "TEST_SHUFFLE", "TEST_SHUFFLE_SEED", "TEST_NOCAPTURE"}},
    {{"-Zunstable-options", "--shuffle", "--shuffle-seed", "1", "--no-capture"},
     {"TEST_BOOTSTRAP"}},
    {{"-Zunstable-options", "--shuffle", "--nocapture"}, {"TEST_BOOTSTRAP", "TEST_SHUFFLE_SEED"}},
    {{"-Zunstable-options", "--ensure-time", "--no-capture"},
     {"TEST_BOOTSTRAP", "TEST_TIME_UNIT", "TEST_TIME_INTEGRATION", "TEST_TIME_DOCTEST",
      "TEST_SHUFFLE", "TEST_SHUFFLE_SEED"}},
};

TEST(ParseRunSettings, ReadsEachVariableOnlyWhenItCounts) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE("options " + list_text(c.options));
    // Unlocked for all rows. Otherwise those with `-Z` would stop at the refusal after one lookup
    // and show nothing of the later ones.
    FakeHost fake{kUnlocked};
    // The outcome is ignored, as this test is about the lookups that the call leaves in the fake.
    parse(c.options, fake);
    EXPECT_EQ(list_text(fake.looked_up), list_text(c.looked_up));
  }
}

// ---------------------------------------------------------------------------
// Fatal environment errors: the report of thread 'main' on standard error,
// status 101.

// Matches a failure report of thread 'main' raised in the settings code
// whose message is exactly `message`.
class MainThreadReport : public testing::MatcherInterface<const std::string&> {
 public:
  // Keeps its own copy of the message, since the matcher is used after the call that created it
  // has ended.
  explicit MainThreadReport(std::string message) : message_(std::move(message)) {}

  // Eats the report from the front, piece by piece. The thread's number and the two numbers after
  // the path may have any digits, so moving code around in the settings source does not break the
  // tests. A report that fits looks like "\nthread 'main' (7) panicked at
  // runner/settings.cpp:12:5:\n", then the message and a line break. What follows that line break
  // is not compared.
  bool MatchAndExplain(const std::string& report,
                       testing::MatchResultListener* listener) const override {
    std::string_view rest = report;
    const bool ok =
        take(rest, "\nthread 'main' (") && take_digits(rest) &&
        take(rest, ") panicked at " + with_native_separators("runner/settings.cpp") + ":") &&
        take_digits(rest) && take(rest, ":") && take_digits(rest) && take(rest, ":\n") &&
        take(rest, message_ + "\n");
    // The chain of checks stops at the first failure and a failed take removes nothing, so `rest`
    // still begins where the report departs from the expected text.
    if (!ok) *listener << "the report does not match at \"" << rest << "\"";
    return ok;
  }
  void DescribeTo(std::ostream* os) const override {
    *os << "is a report of thread 'main' with the message \"" << message_ << "\"";
  }

 private:
  // Removes `expected` from the front, or leaves `rest` untouched and gives false. substr shortens
  // its length to what is there, so a `rest` shorter than `expected` simply compares unequal.
  static bool take(std::string_view& rest, std::string_view expected) {
    if (rest.substr(0, expected.size()) != expected) return false;
    rest.remove_prefix(expected.size());
    return true;
  }
  // Needs at least one digit: from "12:5" it removes "12" and leaves ":5", while from ":5" it
  // removes nothing and gives false.
  static bool take_digits(std::string_view& rest) {
    std::size_t count = 0;
    while (count < rest.size() && rest[count] >= '0' && rest[count] <= '9') ++count;
    rest.remove_prefix(count);
    return count > 0;
  }
  std::string message_;
};

// MakeMatcher takes ownership of the new object, so it must not be deleted here.
testing::Matcher<const std::string&> main_thread_report(std::string message) {
  return testing::MakeMatcher(new MainThreadReport(std::move(message)));
}

struct FatalCase {
  std::vector<std::string> options;
  // Without the unlocking variable, which the test adds to each row.
  Environment environment;
  std::string message;
};

// The time variables are examined only when times are asked for; with `-Z` alone a bad
// TEST_TIME_UNIT would go unnoticed and the runner would not stop.
const std::vector<std::string> kReportTime{"-Zunstable-options", "--report-time"};

// A pair is split at its first comma, then both parts are read, then compared. "100" has no comma
// and gets the message about two numbers. "1,2,3" splits into "1" and "2,3", and the second part
// is what gets reported. "100," leaves an empty second part, so that message ends after "got ".
// "100,50" passes both readings and fails only in the comparison. An empty TEST_SHUFFLE_SEED is
// fatal too and does not count as unset.
const std::vector<FatalCase> kFatalCases = {
    {{"-Zunstable-options"},
     {{"TEST_SHUFFLE_SEED", "abc"}},
     "TEST_SHUFFLE_SEED is `abc`, should be a number."},
    {{"-Zunstable-options", "--shuffle"},
     {{"TEST_SHUFFLE_SEED", ""}},
     "TEST_SHUFFLE_SEED is ``, should be a number."},
    {{"-Zunstable-options"},
     {{"TEST_SHUFFLE_SEED", "18446744073709551616"}},
     "TEST_SHUFFLE_SEED is `18446744073709551616`, should be a number."},
    {kReportTime,
     {{"TEST_TIME_UNIT", "100"}},
     "Duration variable TEST_TIME_UNIT expected to have 2 numbers separated by comma, but got "
     "100"},
    {kReportTime,
     {{"TEST_TIME_UNIT", "100,50"}},
     "Test execution warn time should be less or equal to the critical time"},
    {kReportTime,
     {{"TEST_TIME_UNIT", "1,2,3"}},
     "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got 2,3"},
    {kReportTime,
     {{"TEST_TIME_UNIT", " 100,200"}},
     "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got  100"},
    {kReportTime,
     {{"TEST_TIME_UNIT", "x,y"}},
     "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got x"},
    {kReportTime,
     {{"TEST_TIME_UNIT", "100,"}},
     "Duration value in variable TEST_TIME_UNIT is expected to be a number, but got "},
    {{"-Zunstable-options", "--ensure-time"},
     {{"TEST_TIME_INTEGRATION", ""}},
     "Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, but "
     "got "},
    {kReportTime,
     {{"TEST_TIME_DOCTEST", "2,1"}},
     "Test execution warn time should be less or equal to the critical time"},
    // Read in kind order: the first bad one is reported.
    {kReportTime,
     {{"TEST_TIME_INTEGRATION", "5"}, {"TEST_TIME_DOCTEST", "6"}},
     "Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, but "
     "got 5"},
};

// The suite's name ends in DeathTest, which makes GoogleTest run it ahead of the other suites.
TEST(ParseRunSettingsDeathTest, InvalidVariablesStopTheRunner) {
  for (const FatalCase& c : kFatalCases) {
    SCOPED_TRACE("options " + list_text(c.options));
    // The fake's streams cannot be checked here: the call runs in a child process, so this copy
    // never changes. The matcher is given what the child wrote to its real standard error.
    FakeHost fake{unlocked_with(c.environment)};
    EXPECT_EXIT(parse(c.options, fake), testing::ExitedWithCode(101),
                main_thread_report(c.message));
  }
}

// ---------------------------------------------------------------------------
// Help.

TEST(ParseRunSettings, ShowsTheHelpWhenAskedWithoutExaminingOtherOptions) {
  // Several of these lines would be errors without the help option: an unknown format, the two
  // exclusive ignored flags, a bad `-Z`. They must not get in the way, because help is answered
  // before values are examined. Unknown options and repetitions are still reported first, as the
  // error table shows.
  const std::vector<std::vector<std::string>> asking = {
      {"-h"},
      {"--help"},
      {"--h"},
      {"-qh"},
      {"--help", "--format=xml"},
      {"--help", "--include-ignored", "--ignored", "-Zbad"},
      {"filter", "-h"},
  };
  for (const auto& options : asking) {
    SCOPED_TRACE("options " + list_text(options));
    FakeHost fake{{{"TEST_TIME_UNIT", "bad"}}};
    EXPECT_EQ(describe(parse(options, fake)), "help shown");
    // Compared with the whole text, so the help must arrive complete, once, and with the name from
    // the first argument.
    EXPECT_EQ(fake.out, help_text("golden_vesk"));
    EXPECT_EQ(fake.err, "");
  }
}

// The name goes into the usage line unchanged; directories in front of it, as in path/to/suite,
// are not cut off.
TEST(ParseRunSettings, HelpNamesTheProgramAsInvokedOrAnEllipsis) {
  EXPECT_TRUE(help_text("...").starts_with("Usage: ... [OPTIONS] [FILTERS...]\n\nOptions:\n"));
  FakeHost fake;
  EXPECT_EQ(describe(parse_run_settings({"path/to/suite", "--help"}, fake.host())), "help shown");
  EXPECT_TRUE(fake.out.starts_with("Usage: path/to/suite [OPTIONS] [FILTERS...]\n\nOptions:\n"));
}

TEST(ParseRunSettings, HelpThatCannotBeWrittenIsAnError) {
  FakeHost fake;
  fake.stdout_error = std::make_error_code(std::errc::no_space_on_device);
  const ParseOutcome outcome = parse({"--help"}, fake);
  // Stops the test if another alternative is held, since std::get would throw on it below.
  ASSERT_TRUE(std::holds_alternative<OptionError>(outcome));
  // The wording of a system error differs between platforms, so the expected text is built from
  // the same error code instead of being written out.
  EXPECT_EQ(std::get<OptionError>(outcome).text,
            "io error when writing the help: " +
                std::make_error_code(std::errc::no_space_on_device).message());
}

// The rows that the row and packing rules give, line by line.
TEST(HelpText, BuildsRowsByTheColumnAndPackingRules) {
  const std::string help = help_text("golden_vesk");
  // Descriptions start at column 24 and are packed into rows of at most 54 bytes. `    -Z
  // unstable-options ` is exactly 24 wide and keeps its description beside it; `
  // --include-ignored ` is 26 wide, so its description moves to the next row. For `--ensure-time`,
  // the first row has 48 bytes, and a space plus "error." would make 55, so that word wraps.
  const std::vector<std::string> expected_runs = {
      "\n        --ignored       Run only ignored tests\n",
      "\n    -h, --help          Display this message\n",
      "\nOptions:\n        --include-ignored \n                        Run ignored and not ignored "
      "tests\n",
      "\n        --no-capture    don't capture stdout/stderr of each task, allow\n"
      "                        printing directly\n",
      "\n                        auto = colorize if stdout is a tty and tests are run\n"
      "                        on serially (default);\n",
      "\n    -Z unstable-options Enable the experimental-only flags:\n"
      "                        unstable-options = Allow use of experimental features\n",
      // Exactly 54 bytes still fit one row; the empty lines leave no trace.
      "\n        --ensure-time   Treat excess of the test execution time limit as\n"
      "                        error.\n"
      "                        Threshold values for this option can be configured via\n"
      "                        `TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n",
      "\n        --shuffle-seed SEED\n                        Run tests in random order; seed "
      "the random number\n                        generator with SEED\n\n\nThe FILTER string",
  };
  // Each run begins with a line break, so it matches only from the start of a row, and a change in
  // the indentation is noticed.
  for (const std::string& run : expected_runs) {
    EXPECT_NE(help.find(run), std::string::npos) << "missing from the help:\n" << run;
  }
  // `--nocapture` is accepted but must not be listed. The search respects case, so a mention of
  // TEST_NOCAPTURE would not trip it, and `--no-capture` does not contain the word.
  EXPECT_EQ(help.find("nocapture"), std::string::npos);
  EXPECT_EQ(help.find("Deprecated"), std::string::npos);
  EXPECT_TRUE(help.ends_with("\n                                  runs it.\n"));
}

// ---------------------------------------------------------------------------
// The process's environment.

// On every system, Windows' UTF-16 included: -Z is refused as when the
// variable is unset.
TEST(ProcessSettingsHost, CountsAValueThatIsNotTextAsAbsent) {
  // `-Z` makes the outcome depend on TEST_BOOTSTRAP, so the result shows whether the host passed
  // the value on.
  const std::vector<std::string> arguments = {"suite", "-Zunstable-options"};
  platform::testing::set_environment_variable_not_text("TEST_BOOTSTRAP");
  const ParseOutcome not_text = parse_run_settings(arguments, process_settings_host());
  // The second call is the counterpart: with a proper value the same arguments succeed, so the
  // refusal before it must come from the value and not from a variable that is never seen.
  platform::testing::set_environment_variable("TEST_BOOTSTRAP", "1");
  const ParseOutcome text = parse_run_settings(arguments, process_settings_host());
  // Removed before the checks, so that the process's environment is cleared for later tests
  // whatever the checks find.
  platform::testing::remove_environment_variable("TEST_BOOTSTRAP");
  EXPECT_EQ(describe(not_text), "error: " + kRefusedZ);
  EXPECT_TRUE(std::holds_alternative<RunSettings>(text)) << describe(text);
}

}  // namespace
}  // namespace runner
