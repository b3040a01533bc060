/*
 * Turns the command line and some environment variables into the settings of a test run, into a
 * help screen or into an error text. `parse_run_settings` works in two stages: `read_arguments`
 * sorts the raw strings by option with the help of `kOptions`, then `build_settings` interprets
 * the values, applies the lock on experimental features and falls back to the environment. Help is
 * decided between the stages, so syntax errors come before help, and help comes before errors
 * about values. The environment and the output streams are reached through a `SettingsHost`, which
 * a caller may supply. Errors in arguments are returned, while malformed numbers in the
 * environment end the process through `fatal_stop`.
 */
#include "runner/settings.hpp"

#include <array>
#include <limits>
#include <utility>

#include "runner/failure_report.hpp"
#include "runner/io_error.hpp"
#include "runner/number_forms.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/environment.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

// ---------------------------------------------------------------------------
// The option table: the one source of both the reader and the help rows.

enum class Opt : std::size_t {
  // The enumerators double as indexes into `kOptions` and `ReadArguments::occurrences`, so their
  // order must be that of the table.
  IncludeIgnored,
  Ignored,
  ForceRunInProcess,
  ExcludeShouldPanic,
  Test,
  Bench,
  List,
  FailFast,
  Help,
  Logfile,
  NoCapture,
  TestThreads,
  Skip,
  Quiet,
  Exact,
  Color,
  Format,
  ShowOutput,
  Unstable,
  ReportTime,
  EnsureTime,
  Shuffle,
  ShuffleSeed,
  // The old spelling has an id of its own, apart from `NoCapture`. Either one sets `no_capture`,
  // and giving each of them once does not count as a repetition.
  Nocapture,
};

struct OptionDef {
  Opt id;
  char short_name;              // '\0': none
  std::string_view long_name;   // empty: none
  // Does two jobs: its presence makes the reader demand a value, and its text is printed after the
  // option's name in the help.
  std::string_view value_name;  // empty: the option takes no value
  std::string_view description;
  bool listed;  // whether the help shows a row for it
};

// The line breaks given here survive in the help, but the blank lines do not, since
// `description_rows` yields no row for them. Lines longer than a help row are wrapped again.
constexpr std::string_view kReportTimeText =
    "Show execution time of each test.\n"
    "\n"
    "Threshold values for colorized output can be configured via\n"
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
    "`TEST_TIME_DOCTEST` environment variables.\n"
    "\n"
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
    "is 0.5 seconds, and the critical time is 2 seconds.\n"
    "\n"
    "Not available for --format=terse";

constexpr std::string_view kEnsureTimeText =
    "Treat excess of the test execution time limit as error.\n"
    "\n"
    "Threshold values for this option can be configured via\n"
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
    "`TEST_TIME_DOCTEST` environment variables.\n"
    "\n"
    "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "\n"
    "`CRITICAL_TIME` here means the limit that should not be exceeded by test.";

// The row order is also the order of the help and the order in which repetitions are looked for. A
// new option needs an enumerator, a row at the same position and a larger array size.
constexpr std::array<OptionDef, 24> kOptions{{
    {Opt::IncludeIgnored, '\0', "include-ignored", "", "Run ignored and not ignored tests", true},
    {Opt::Ignored, '\0', "ignored", "", "Run only ignored tests", true},
    {Opt::ForceRunInProcess, '\0', "force-run-in-process", "",
     "Forces tests to run in-process when panic=abort", true},
    {Opt::ExcludeShouldPanic, '\0', "exclude-should-panic", "",
     "Excludes tests marked as should_panic", true},
    {Opt::Test, '\0', "test", "", "Run tests and not benchmarks", true},
    {Opt::Bench, '\0', "bench", "", "Run benchmarks instead of tests", true},
    {Opt::List, '\0', "list", "", "List all tests and benchmarks", true},
    {Opt::FailFast, '\0', "fail-fast", "", "Don't start new tests after the first failure", true},
    {Opt::Help, 'h', "help", "", "Display this message", true},
    {Opt::Logfile, '\0', "logfile", "PATH", "Write logs to the specified file (deprecated)", true},
    {Opt::NoCapture, '\0', "no-capture", "",
     "don't capture stdout/stderr of each task, allow printing directly", true},
    {Opt::TestThreads, '\0', "test-threads", "n_threads",
     "Number of threads used for running tests in parallel", true},
    {Opt::Skip, '\0', "skip", "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)", true},
    {Opt::Quiet, 'q', "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse", true},
    {Opt::Exact, '\0', "exact", "", "Exactly match filters rather than by substring", true},
    {Opt::Color, '\0', "color", "auto|always|never",
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;",
     true},
    {Opt::Format, '\0', "format", "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document",
     true},
    {Opt::ShowOutput, '\0', "show-output", "", "Show captured stdout of successful tests", true},
    {Opt::Unstable, 'Z', "", "unstable-options",
     "Enable the experimental-only flags:\n"
     "unstable-options = Allow use of experimental features",
     true},
    {Opt::ReportTime, '\0', "report-time", "", kReportTimeText, true},
    {Opt::EnsureTime, '\0', "ensure-time", "", kEnsureTimeText, true},
    {Opt::Shuffle, '\0', "shuffle", "", "Run tests in random order", true},
    {Opt::ShuffleSeed, '\0', "shuffle-seed", "SEED",
     "Run tests in random order; seed the random number generator with SEED", true},
    {Opt::Nocapture, '\0', "nocapture", "", "Deprecated, use `--no-capture`", false},
}};

constexpr std::size_t kOptionCount = kOptions.size();

constexpr std::size_t index_of(Opt id) { return static_cast<std::size_t>(id); }

// Runs at compile time. It also catches an array size larger than the number of rows: the surplus
// elements are zeroed, so their id is 0 and does not match their index.
constexpr bool table_is_in_id_order() {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    if (index_of(kOptions[i].id) != i) return false;
  }
  return true;
}
// Lets `long_name`, `given` and `value` index by id without a search.
static_assert(table_is_in_id_order(), "each option sits at the index of its id");

// Returns a pointer into the static table, so it stays valid for the whole run, or null for an
// unknown letter.
const OptionDef* find_short(char name) {
  // Options without a short name hold '\0' there; a NUL in an argument must
  // not find them.
  if (name == '\0') return nullptr;
  for (const OptionDef& option : kOptions) {
    if (option.short_name == name) return &option;
  }
  return nullptr;
}

// Exact match only; an abbreviation such as `--inc` is unknown. The check for an empty name
// matters because the `Z` row has an empty long name, which `--=x` would otherwise find.
const OptionDef* find_long(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const OptionDef& option : kOptions) {
    if (option.long_name == name) return &option;
  }
  return nullptr;
}

bool takes_value(const OptionDef& option) { return !option.value_name.empty(); }

// ---------------------------------------------------------------------------
// Reading the arguments.

struct ReadArguments {
  std::string program_name;
  // One entry per occurrence of each option: its value, or empty for a flag.
  std::array<std::vector<std::string>, kOptionCount> occurrences;
  // Arguments that are no options, in the order given; they become the test filters.
  std::vector<std::string> free;
  // Set by the first malformed argument, after which reading stops and the other members are
  // incomplete. Test it before using them.
  std::optional<std::string> error;

  // Works for flags too, because a flag is recorded as an empty string: the list then has one
  // element, even though that element has no text.
  bool given(Opt id) const { return !occurrences[index_of(id)].empty(); }
  // The value of an option that occurs at most once.
  const std::string* value(Opt id) const {
    // The pointer reaches into this object and must not outlive it. An empty value, as from
    // `--logfile=`, gives a pointer to an empty string, not null. `Skip` may occur many times, so
    // its list is read directly.
    const auto& values = occurrences[index_of(id)];
    return values.empty() ? nullptr : &values.front();
  }
};

std::string quoted_name_message(std::string_view before, std::string_view name,
                                std::string_view after) {
  std::string message(before);
  message += name;
  message += after;
  return message;
}

// The byte length of the character at the start of `text`: a well-formed
// UTF-8 sequence as a whole, any other byte on its own. Messages then show a
// mistyped non-ASCII character whole rather than a fragment of it.
std::size_t character_length(std::string_view text) {
  // `text` must not be empty. An ASCII byte is a character by itself, so the validity checks are
  // needed only for higher bytes.
  if (static_cast<unsigned char>(text.front()) < 0x80) return 1;
  // Growing the prefix byte by byte stops at exactly one character, since a cut sequence is not
  // valid. A three-byte character fails at length 2 and passes at 3.
  for (std::size_t length = 2; length <= 4 && length <= text.size(); ++length) {
    if (is_valid_utf8(text.substr(0, length))) return length;
  }
  return 1;
}

// Records one occurrence of `option`, written as `name`. `next` is the index
// of the argument after the current one; a value taken from there moves it.
// Returns false with `read.error` set when the occurrence is malformed.
bool record_occurrence(const OptionDef& option, std::string_view name,
                       std::optional<std::string_view> attached,
                       const std::vector<std::string>& arguments, std::size_t& next,
                       ReadArguments& read) {
  auto& values = read.occurrences[index_of(option.id)];
  if (!takes_value(option)) {
    // `attached` is set even when nothing follows the equals sign, so `--list=` is refused just as
    // `--list=x` is.
    if (attached) {
      read.error = quoted_name_message("Option '", name, "' does not take an argument");
      return false;
    }
    // The empty entry marks that the flag was present; without it `given` would report false.
    values.emplace_back();
    return true;
  }
  // An attached value wins even when empty, so `--skip= foo` records an empty value and leaves
  // `foo` to be read as an argument of its own.
  if (attached) {
    values.emplace_back(*attached);
  } else if (next < arguments.size()) {
    // Takes the next argument whatever it looks like: in `--skip --list` the text `--list` becomes
    // the filter and is not read as an option. Moving `next` keeps the caller's loop from reading
    // it again.
    values.push_back(arguments[next++]);
  } else {
    read.error = quoted_name_message("Argument to option '", name, "' missing");
    return false;
  }
  return true;
}

bool read_long_option(std::string_view argument, const std::vector<std::string>& arguments,
                      std::size_t& next, ReadArguments& read) {
  // The caller has checked that the argument starts with two dashes and is longer than that.
  const std::string_view body = argument.substr(2);
  const std::size_t equals = body.find('=');
  // Splits at the first equals sign only, so `--skip=a=b` has the name `skip` and the value `a=b`.
  // Without an equals sign `equals` is `npos` and the name is the whole body.
  const std::string_view name = body.substr(0, equals);
  std::optional<std::string_view> attached;
  if (equals != std::string_view::npos) attached = body.substr(equals + 1);
  // A name of one byte is looked up among the short names, so `--h` means the same as `-h`, and
  // `--Z=unstable-options` works as well.
  const OptionDef* option = name.size() == 1 ? find_short(name.front()) : find_long(name);
  if (option == nullptr) {
    read.error = quoted_name_message("Unrecognized option: '", name, "'");
    return false;
  }
  return record_occurrence(*option, name, attached, arguments, next, read);
}

bool read_short_group(std::string_view argument, const std::vector<std::string>& arguments,
                      std::size_t& next, ReadArguments& read) {
  // Skips the dash. The caller ensures that at least one byte follows it.
  std::size_t at = 1;
  while (at < argument.size()) {
    const std::size_t length = character_length(argument.substr(at));
    const std::string_view name = argument.substr(at, length);
    // Short names are single bytes, so a longer character cannot match. It is still cut out whole,
    // for the error message.
    const OptionDef* option = length == 1 ? find_short(name.front()) : nullptr;
    if (option == nullptr) {
      read.error = quoted_name_message("Unrecognized option: '", name, "'");
      return false;
    }
    at += length;
    if (takes_value(*option)) {
      // The first option that takes a value ends the group; the rest of the
      // argument is its value.
      std::optional<std::string_view> attached;
      // The rest is taken as it stands, with no equals sign removed: `-Zunstable-options` gives
      // `unstable-options`, but `-Z=unstable-options` gives `=unstable-options`, which
      // `build_settings` refuses.
      if (at < argument.size()) attached = argument.substr(at);
      return record_occurrence(*option, name, attached, arguments, next, read);
    }
    // A flag inside a group cannot have a value attached, so it is recorded directly and the loop
    // goes on: `-qh` records `q`, then `h`.
    read.occurrences[index_of(option->id)].emplace_back();
  }
  return true;
}

// Ensures that `ReadArguments::value` has a single value to return. Spellings are counted
// together: `-q --quiet` is two occurrences of one id and is reported under the name `quiet`. With
// several repeated options, the first in table order is named, not the first on the command line.
void check_repetitions(ReadArguments& read) {
  for (const OptionDef& option : kOptions) {
    if (option.id == Opt::Skip || read.occurrences[index_of(option.id)].size() < 2) continue;
    // The option without a long name is named by its letter. The view points at the character in
    // the static table, so no temporary is involved.
    const std::string_view name =
        option.long_name.empty() ? std::string_view(&option.short_name, 1) : option.long_name;
    read.error = quoted_name_message("Option '", name, "' given more than once");
    return;
  }
}

ReadArguments read_arguments(const std::vector<std::string>& arguments) {
  ReadArguments read;
  // The first argument is the program's name and is used only in the help; an empty list gets a
  // placeholder.
  read.program_name = arguments.empty() ? "..." : arguments.front();
  bool options_ended = false;
  // Index 0 is the program name. With an empty list the loop does not run at all.
  std::size_t next = 1;
  while (next < arguments.size()) {
    const std::string& argument = arguments[next++];
    // An empty argument and a lone `-` count as free, and so does everything after `--`. The size
    // check also makes `argument[1]` valid in the branches below.
    if (options_ended || argument.size() < 2 || argument.front() != '-') {
      read.free.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument[1] == '-') {
      // Returning at once means that a malformed argument is reported in preference to a repeated
      // option.
      if (!read_long_option(argument, arguments, next, read)) return read;
    } else {
      if (!read_short_group(argument, arguments, next, read)) return read;
    }
  }
  check_repetitions(read);
  return read;
}

// ---------------------------------------------------------------------------
// The help.

constexpr std::size_t kDescriptionColumn = 24;
// Together with the 24 columns of indent, a description row ends at column 78 at the latest,
// unless a single word is longer than 54 bytes.
constexpr std::size_t kDescriptionWidth = 54;

// Printed as it stands, without passing through `description_rows`, so its lines are wrapped by
// hand and it brings its own final newline.
constexpr std::string_view kClosingText =
    "\n\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    `runner::test_entry<&fn>`   - A test. Its function takes no arguments; the\n"
    "                                  suite lists it in its runner::TestEntry table\n"
    "                                  and the test passes by returning.\n"
    "    `fn(runner::Bencher&)`      - A benchmark. Its function takes one argument,\n"
    "                                  the runner::Bencher that times it; without\n"
    "                                  --bench it runs once, as a test.\n"
    "    `TestCaseInfo.should_panic` - The test passes only if it stops with a\n"
    "                                  failure. An expected text may be given, and\n"
    "                                  then the failure message must contain it.\n"
    "    `TestCaseInfo.ignore`       - The runner skips the test in normal runs.\n"
    "                                  Running with --ignored or --include-ignored\n"
    "                                  runs it.\n";

// A fixed set of characters, independent of the locale. Bytes of non-ASCII characters are not
// blank, so words are not split inside them.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns a part of the same buffer, not a copy, and an empty view when the text is all blanks.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Packs each line's words greedily into rows of at most kDescriptionWidth
// bytes; a longer word stands alone. A line without words yields no row.
std::vector<std::string> description_rows(std::string_view description) {
  std::vector<std::string> rows;
  std::string_view rest = trim(description);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // At the last line there is no newline, and the empty view ends the outer loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string row;
    while (true) {
      while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
      if (line.empty()) break;
      std::size_t length = 0;
      while (length < line.size() && !is_blank(line[length])) ++length;
      const std::string_view word = line.substr(0, length);
      line.remove_prefix(length);
      if (row.empty()) {
        row = word;
      } else if (row.size() + 1 + word.size() <= kDescriptionWidth) {
        // The added 1 is the space between the words: a row of 48 bytes still takes a word of 5,
        // giving 54, but a word of 6 starts a new row.
        row += ' ';
        row += word;
      } else {
        rows.push_back(std::move(row));
        // The moved-from row gets a new value right away, so nothing reads its unspecified
        // content.
        row = word;
      }
    }
    // Flushes the row before the next line is begun, which is how line breaks in the text are
    // kept. A line of blanks leaves the row empty and adds nothing.
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// Appends without a newline at the end; `help_text` puts the separators between rows.
void append_option_row(const OptionDef& option, std::string& help) {
  const std::size_t start = help.size();
  help += "    ";
  if (option.short_name != '\0') {
    help += '-';
    help += option.short_name;
    // The comma is written only if a long name follows. The row for `Z` has none and reads `-Z
    // unstable-options`.
    help += option.long_name.empty() ? " " : ", ";
  } else {
    // As wide as a short name with its comma and space, so the long names line up in one column.
    help += "    ";
  }
  if (!option.long_name.empty()) {
    help += "--";
    help += option.long_name;
    help += ' ';
  }
  help += option.value_name;
  const std::size_t width = help.size() - start;
  // `-Z unstable-options` is 23 bytes wide with its indent and gets one space. `--test-threads
  // n_threads` comes to 32, so its description starts on the next line. At exactly 24 it also
  // moves down, since no gap would be left.
  if (width < kDescriptionColumn) {
    help.append(kDescriptionColumn - width, ' ');
  } else {
    help += '\n';
    help.append(kDescriptionColumn, ' ');
  }
  bool first = true;
  for (const std::string& row : description_rows(option.description)) {
    if (!first) {
      help += '\n';
      help.append(kDescriptionColumn, ' ');
    }
    help += row;
    first = false;
  }
}

// ---------------------------------------------------------------------------
// Building the settings.

// Why the settings could not be built; a fatal environment error never gets
// here, it ends the process where it is found.
struct BuildError {
  std::string text;
};

// `noun` names the kind of thing refused, as in `The "shuffle" flag` or `The "json" format`.
std::string experimental_message(std::string_view name, std::string_view noun) {
  std::string message = "The \"";
  message += name;
  message += "\" ";
  message += noun;
  message +=
      " is only accepted with -Z unstable-options on a build that permits experimental "
      "options";
  return message;
}

// For the variables that hold numbers, this means that invalid UTF-8 leads to the default and not
// to the fatal stop that other malformed text causes.
std::optional<std::string> read_text(const SettingsHost& host, const char* name) {
  std::optional<std::string> value = host.variable(name);
  // A value that is no text counts as absent.
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// Set and not exactly "0".
bool read_switch(const SettingsHost& host, const char* name) {
  const std::optional<std::string> value = read_text(host, name);
  // An empty value differs from "0" too, so a variable that is set to nothing switches the feature
  // on.
  return value && *value != "0";
}

std::chrono::nanoseconds from_milliseconds(std::uint64_t milliseconds) {
  // Saturates: a limit of some hundred years is as good as none, and the
  // product must not overflow.
  constexpr auto kMost =
      static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count() / 1'000'000);
  // With a 64-bit count the bound is 9,223,372,036,854 milliseconds, about 292 years. The return
  // below converts to nanoseconds by multiplying by a million, which cannot overflow under this
  // bound.
  if (milliseconds > kMost) return std::chrono::nanoseconds::max();
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

// `name` serves only the message. The part is handed to the parser without trimming, including
// blanks after the comma.
std::uint64_t duration_part(std::string_view part, const char* name) {
  const UnsignedNumber number = parse_unsigned(part);
  if (number.error) {
    fatal_stop(std::string("Duration value in variable ") + name +
               " is expected to be a number, but got " + std::string(part));
  }
  return number.value;
}

TimeLimits read_time_limits(const SettingsHost& host, const char* name, TimeLimits defaults) {
  const std::optional<std::string> value = read_text(host, name);
  // Both limits come from the variable or both are defaults; one cannot be set without the other.
  if (!value) return defaults;
  const std::size_t comma = value->find(',');
  if (comma == std::string::npos) {
    fatal_stop(std::string("Duration variable ") + name +
               " expected to have 2 numbers separated by comma, but got " + *value);
  }
  const std::string_view text = *value;
  // For `500,2000` the parts are `500` and `2000`. The split is at the first comma, so a further
  // comma stays in the critical part.
  const std::uint64_t warn = duration_part(text.substr(0, comma), name);
  const std::uint64_t critical = duration_part(text.substr(comma + 1), name);
  // Equal limits are allowed. The raw numbers are compared because conversion can saturate both to
  // the same duration.
  if (critical < warn) {
    fatal_stop("Test execution warn time should be less or equal to the critical time");
  }
  return {from_milliseconds(warn), from_milliseconds(critical)};
}

// Reads the variables for all three kinds of test, so a malformed one ends the process even if the
// run has no tests of that kind.
TimeSettings read_time_settings(const SettingsHost& host, bool fail_on_excess) {
  using std::chrono::milliseconds;
  TimeSettings time;
  time.fail_on_excess = fail_on_excess;
  time.unit = read_time_limits(host, "TEST_TIME_UNIT", {milliseconds(50), milliseconds(100)});
  time.integration =
      read_time_limits(host, "TEST_TIME_INTEGRATION", {milliseconds(500), milliseconds(1000)});
  time.doctest =
      read_time_limits(host, "TEST_TIME_DOCTEST", {milliseconds(500), milliseconds(1000)});
  return time;
}

// Absent gives no seed, but text that is no number ends the process. The same mistake in
// `--shuffle-seed` is returned as an ordinary error by `build_settings`.
std::optional<std::uint64_t> read_shuffle_seed(const SettingsHost& host) {
  const std::optional<std::string> value = read_text(host, "TEST_SHUFFLE_SEED");
  if (!value) return std::nullopt;
  const UnsignedNumber number = parse_unsigned(*value);
  if (number.error) fatal_stop("TEST_SHUFFLE_SEED is `" + *value + "`, should be a number.");
  return number.value;
}

// `before` must end inside an open parenthesis, as in `(error: `; the closing one is added here.
std::string with_reason(std::string_view before, NumberError error) {
  std::string message(before);
  message += number_error_reason(error);
  message += ')';
  return message;
}

// The experimental flags, in the order they are checked while locked.
struct ExperimentalFlag {
  Opt id;
  bool RunSettings::*field;  // nullptr: the flag only asks for time settings
};
// The two time flags have no field because they share `time_settings`, which `build_settings`
// fills after the loop once it knows whether either was given.
constexpr std::array<ExperimentalFlag, 5> kExperimentalFlags{{
    {Opt::ForceRunInProcess, &RunSettings::force_run_in_process},
    {Opt::ExcludeShouldPanic, &RunSettings::exclude_should_panic},
    {Opt::FailFast, &RunSettings::fail_fast},
    {Opt::ReportTime, nullptr},
    {Opt::EnsureTime, nullptr},
}};

std::string_view long_name(Opt id) { return kOptions[index_of(id)].long_name; }

// Returns nothing on success. On failure `settings` may be half filled and must be discarded. The
// checks run in a fixed order, so with several mistakes the first check to fail decides the
// message, whatever the order of the arguments.
std::optional<BuildError> build_settings(const ReadArguments& read, const SettingsHost& host,
                                         RunSettings& settings) {
  bool unlocked = false;
  if (const std::string* value = read.value(Opt::Unstable)) {
    // Only the presence of the variable counts, so even "0" or an empty value permits the option.
    // Both this variable and the exact value `unstable-options` are needed to unlock.
    if (!read_text(host, "TEST_BOOTSTRAP")) {
      return BuildError{
          "the option `Z` is only accepted by a build that permits experimental options"};
    }
    if (*value != "unstable-options") return BuildError{"Unrecognized option to `Z`"};
    unlocked = true;
  }

  for (const ExperimentalFlag& flag : kExperimentalFlags) {
    if (!read.given(flag.id)) continue;
    // While locked, the first given flag in table order is named: `--fail-fast
    // --force-run-in-process` complains about `force-run-in-process`.
    if (!unlocked) return BuildError{experimental_message(long_name(flag.id), "flag")};
    if (flag.field != nullptr) settings.*flag.field = true;
  }

  const bool report_time = read.given(Opt::ReportTime);
  const bool ensure_time = read.given(Opt::EnsureTime);
  // Comes after the lock check in the loop, so the time variables are read only for a permitted
  // flag. Without either flag a malformed `TEST_TIME_UNIT` goes unnoticed.
  if (report_time || ensure_time) settings.time_settings = read_time_settings(host, ensure_time);

  if (read.given(Opt::Shuffle)) {
    if (!unlocked) return BuildError{experimental_message("shuffle", "flag")};
    settings.shuffle = true;
  } else if (unlocked) {
    // The variable counts only when unlocked. While locked it is ignored without an error, unlike
    // the flag.
    settings.shuffle = read_switch(host, "TEST_SHUFFLE");
  }

  // The option takes precedence over `TEST_SHUFFLE_SEED`, which is then not read, so a malformed
  // variable cannot stop the run.
  if (const std::string* value = read.value(Opt::ShuffleSeed)) {
    if (!unlocked) return BuildError{experimental_message("shuffle-seed", "option")};
    const UnsignedNumber seed = parse_unsigned(*value);
    if (seed.error) {
      return BuildError{
          with_reason("argument for --shuffle-seed must be a number (error: ", *seed.error)};
    }
    // Stores the seed only; `settings.shuffle` keeps the value it got above.
    settings.shuffle_seed = seed.value;
  } else if (unlocked) {
    settings.shuffle_seed = read_shuffle_seed(host);
  }

  settings.exact = read.given(Opt::Exact);
  settings.list = read.given(Opt::List);
  settings.skip = read.occurrences[index_of(Opt::Skip)];
  settings.bench_mode = read.given(Opt::Bench);
  // Tests are off only for `--bench` without `--test`. With neither flag, with `--test` alone or
  // with both, they stay on.
  settings.tests_enabled = !(settings.bench_mode && !read.given(Opt::Test));
  if (const std::string* path = read.value(Opt::Logfile)) settings.logfile = *path;

  const bool include_ignored = read.given(Opt::IncludeIgnored);
  const bool only_ignored = read.given(Opt::Ignored);
  if (include_ignored && only_ignored) {
    return BuildError{"the options --include-ignored and --ignored are mutually exclusive"};
  }
  settings.ignored_mode = include_ignored ? IgnoredMode::Include
                          : only_ignored  ? IgnoredMode::Only
                                          : IgnoredMode::Normal;

  settings.filters = read.free;

  // Either spelling overrides the variable, so `TEST_NOCAPTURE=0` cannot turn capturing back on
  // once a flag is given. Neither the flags nor the variable need the unlock.
  if (read.given(Opt::NoCapture) || read.given(Opt::Nocapture)) {
    settings.no_capture = true;
  } else {
    settings.no_capture = read_switch(host, "TEST_NOCAPTURE");
  }

  if (const std::string* value = read.value(Opt::TestThreads)) {
    // The largest `std::size_t` is passed as the bound, so the narrowing cast below loses nothing
    // where that type is smaller than 64 bits.
    const UnsignedNumber threads = parse_unsigned(*value, std::numeric_limits<std::size_t>::max());
    if (threads.error) {
      return BuildError{
          with_reason("argument for --test-threads must be a number > 0 (error: ", *threads.error)};
    }
    // Zero parses as a number, so it needs a check of its own. Without the option `test_threads`
    // keeps its initial value.
    if (threads.value == 0) return BuildError{"argument for --test-threads must not be 0"};
    settings.test_threads = static_cast<std::size_t>(threads.value);
  }

  // The words are compared exactly, including case. An empty value is an error as well, and the
  // default stands only if the option is absent.
  if (const std::string* value = read.value(Opt::Color)) {
    if (*value == "auto") {
      settings.color = ColorMode::Auto;
    } else if (*value == "always") {
      settings.color = ColorMode::Always;
    } else if (*value == "never") {
      settings.color = ColorMode::Never;
    } else {
      return BuildError{"argument for --color must be auto, always, or never (was " + *value + ")"};
    }
  }

  if (const std::string* value = read.value(Opt::Format)) {
    if (*value == "pretty") {
      settings.format = ReportFormat::Pretty;
    } else if (*value == "terse") {
      settings.format = ReportFormat::Terse;
    } else if (*value == "json" || *value == "junit") {
      // These two formats need the unlock although `--format` itself does not, so the check sits
      // with the value and not in the table of flags.
      if (!unlocked) return BuildError{experimental_message(*value, "format")};
      settings.format = *value == "json" ? ReportFormat::Json : ReportFormat::Junit;
    } else {
      return BuildError{"argument for --format must be pretty, terse, json or junit (was " +
                        *value + ")"};
    }
  } else {
    // `--quiet` matters only without `--format`: `-q --format=pretty` gives the pretty report.
    settings.format = read.given(Opt::Quiet) ? ReportFormat::Terse : ReportFormat::Pretty;
  }

  settings.show_output = read.given(Opt::ShowOutput);
  return std::nullopt;
}

}  // namespace

ParseOutcome parse_run_settings(const std::vector<std::string>& arguments) {
  return parse_run_settings(arguments, process_settings_host());
}

ParseOutcome parse_run_settings(const std::vector<std::string>& arguments,
                                const SettingsHost& host) {
  const ReadArguments read = read_arguments(arguments);
  // Checked before help, so `--help` together with an unknown option gives the error.
  if (read.error) return OptionError{*read.error};

  // Comes before the settings are built, so help appears even next to a bad value such as
  // `--color=pink`, and no time or seed variable is read.
  if (read.given(Opt::Help)) {
    if (const std::error_code error = host.write_stdout(help_text(read.program_name))) {
      // Help that never arrived must not end with the status of success.
      return OptionError{"io error when writing the help: " + error_message(error)};
    }
    return HelpShown{};
  }

  RunSettings settings;
  if (std::optional<BuildError> error = build_settings(read, host, settings)) {
    return OptionError{std::move(error->text)};
  }
  // Reached only with valid settings, so a run refused for another reason shows no deprecation
  // warning.
  if (settings.logfile) {
    // Only a warning: the run goes on whether or not it could be written.
    (void)host.write_stderr("warning: `--logfile` is deprecated");
  }
  return settings;
}

// The members are filled by position, so this order must follow their declaration in
// `SettingsHost`.
SettingsHost process_settings_host() {
  return SettingsHost{
      &platform::environment_text,
      platform::write_stdout,
      platform::write_stderr,
  };
}

std::string help_text(std::string_view program_name) {
  std::string help = "Usage: ";
  help += program_name;
  help += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  bool first = true;
  for (const OptionDef& option : kOptions) {
    // An unlisted option is left out of the help only; the reader still accepts `--nocapture`.
    if (!option.listed) continue;
    if (!first) help += '\n';
    append_option_row(option, help);
    first = false;
  }
  // Ends the last option row. The closing text starts with two newlines of its own, which leaves
  // two blank lines in between.
  help += '\n';
  help += kClosingText;
  return help;
}

}  // namespace runner
