// Fuzzes the command line: argument vectors split from the input, with an
// environment picked by its first byte, go through parse_run_settings with
// the console and environment stood in for. Every vector ends in exactly one
// of the three results, the same each time, writing only what that result
// allows; settings hold what their arguments say.
//
// Input: byte 0 picks the environment (see environment_of), the rest are the
// arguments after the program's name, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "runner/settings.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

using Environment = std::map<std::string, std::string>;

// Only valid values: an invalid one ends the process by design, which is
// tested elsewhere and would stop the fuzzer here.
Environment environment_of(std::uint8_t choice) {
  Environment environment;
  if (choice & 0x01) environment["TEST_BOOTSTRAP"] = "1";
  switch (choice >> 1 & 0x03) {
    case 1: environment["TEST_NOCAPTURE"] = "0"; break;
    case 2: environment["TEST_NOCAPTURE"] = ""; break;
    case 3: environment["TEST_NOCAPTURE"] = "\xff"; break;  // not text: counts as absent
    default: break;
  }
  if (choice & 0x08) environment["TEST_SHUFFLE"] = "1";
  if (choice & 0x10) environment["TEST_SHUFFLE_SEED"] = "+18446744073709551615";
  if (choice & 0x20) {
    environment["TEST_TIME_UNIT"] = "100,100";
    environment["TEST_TIME_INTEGRATION"] = "0,18446744073709551615";
    environment["TEST_TIME_DOCTEST"] = "7,9";
  }
  return environment;
}

struct Parsed {
  runner::ParseOutcome outcome;
  std::string out;
  std::string err;
};

Parsed parse(const std::vector<std::string>& arguments, const Environment& environment) {
  std::string out;
  std::string err;
  runner::SettingsHost host{
      [&](const char* name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
      },
      [&](std::string_view bytes) {
        out.append(bytes);
        return std::error_code();
      },
      [&](std::string_view bytes) {
        err.append(bytes);
        return std::error_code();
      },
  };
  runner::ParseOutcome outcome = runner::parse_run_settings(arguments, host);
  return {std::move(outcome), std::move(out), std::move(err)};
}

bool same_limits(const runner::TimeLimits& a, const runner::TimeLimits& b) {
  return a.warn == b.warn && a.critical == b.critical;
}

bool same_time(const std::optional<runner::TimeSettings>& a,
               const std::optional<runner::TimeSettings>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->fail_on_excess == b->fail_on_excess && same_limits(a->unit, b->unit) &&
         same_limits(a->integration, b->integration) && same_limits(a->doctest, b->doctest);
}

// Equal in every field but the filters.
bool same_but_filters(const runner::RunSettings& a, const runner::RunSettings& b) {
  return a.list == b.list && a.exact == b.exact && a.skip == b.skip &&
         a.exclude_should_panic == b.exclude_should_panic &&
         a.force_run_in_process == b.force_run_in_process &&
         a.abort_on_failure == b.abort_on_failure && a.ignored_mode == b.ignored_mode &&
         a.tests_enabled == b.tests_enabled && a.bench_mode == b.bench_mode &&
         a.logfile == b.logfile && a.no_capture == b.no_capture && a.color == b.color &&
         a.format == b.format && a.shuffle == b.shuffle && a.shuffle_seed == b.shuffle_seed &&
         a.test_threads == b.test_threads && same_time(a.time_settings, b.time_settings) &&
         a.fail_fast == b.fail_fast && a.show_output == b.show_output;
}

bool same_outcome(const Parsed& a, const Parsed& b) {
  if (a.outcome.index() != b.outcome.index() || a.out != b.out || a.err != b.err) return false;
  if (const auto* settings = std::get_if<runner::RunSettings>(&a.outcome)) {
    const auto& other = std::get<runner::RunSettings>(b.outcome);
    return same_but_filters(*settings, other) && settings->filters == other.filters;
  }
  if (const auto* error = std::get_if<runner::OptionError>(&a.outcome)) {
    return error->text == std::get<runner::OptionError>(b.outcome).text;
  }
  return true;
}

bool is_argument_or_attached_value(std::string_view text,
                                   const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == text) return true;
    const std::size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos &&
        std::string_view(argument).substr(equals + 1) == text) {
      return true;
    }
  }
  return false;
}

void check_settings(const runner::RunSettings& settings, const Parsed& parsed,
                    const std::vector<std::string>& arguments, const Environment& environment) {
  check(parsed.out.empty());
  check(parsed.err == (settings.logfile ? "warning: `--logfile` is deprecated" : ""));
  check(!settings.test_threads || *settings.test_threads != 0);
  if (settings.time_settings) {
    for (const auto* limits : {&settings.time_settings->unit, &settings.time_settings->integration,
                               &settings.time_settings->doctest}) {
      check(limits->warn <= limits->critical);
    }
  }
  check(!settings.abort_on_failure);
  check(settings.tests_enabled || settings.bench_mode);

  // Free arguments are whole arguments; values of options are whole
  // arguments or what follows "=" in one.
  for (const std::string& filter : settings.filters) {
    bool found = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) found = found || arguments[i] == filter;
    check(found);
  }
  for (const std::string& skip : settings.skip)
    check(is_argument_or_attached_value(skip, arguments));
  if (settings.logfile) check(is_argument_or_attached_value(*settings.logfile, arguments));

  // Experimental settings need the unlock, which needs TEST_BOOTSTRAP.
  const bool experimental = settings.exclude_should_panic || settings.force_run_in_process ||
                            settings.fail_fast || settings.shuffle || settings.shuffle_seed ||
                            settings.time_settings ||
                            settings.format == runner::ReportFormat::Json ||
                            settings.format == runner::ReportFormat::Junit;
  if (experimental) check(environment.contains("TEST_BOOTSTRAP"));

  // With nothing that looks like an option, every argument is a filter.
  bool any_dash = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    any_dash = any_dash || arguments[i].starts_with("-");
  }
  if (!any_dash) {
    check(settings.filters == std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    // No arguments at all, not even the program's name: all defaults.
    const Parsed parsed = parse({}, {});
    const auto* settings = std::get_if<runner::RunSettings>(&parsed.outcome);
    check(settings != nullptr && settings->filters.empty() && parsed.out.empty());
    return 0;
  }
  const Environment environment = environment_of(data[0]);
  std::vector<std::string> arguments{"fuzz"};
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!rest.empty()) {
    while (true) {
      const std::size_t end = rest.find('\0');
      arguments.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  const Parsed parsed = parse(arguments, environment);
  check(same_outcome(parsed, parse(arguments, environment)));

  if (std::holds_alternative<runner::HelpShown>(parsed.outcome)) {
    check(parsed.out == runner::help_text(arguments[0]) && parsed.err.empty());
  } else if (const auto* error = std::get_if<runner::OptionError>(&parsed.outcome)) {
    check(!error->text.empty() && parsed.out.empty() && parsed.err.empty());
  } else {
    const auto& settings = std::get<runner::RunSettings>(parsed.outcome);
    check_settings(settings, parsed, arguments, environment);

    // One more filter after "--" changes nothing but the filters. The "--"
    // is a filter itself when an earlier "--" ended the options; an earlier
    // one may also have been the value of an option, so that only a vector
    // without "--" fixes which.
    bool holds_end_of_options = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      holds_end_of_options = holds_end_of_options || arguments[i] == "--";
    }
    std::vector<std::string> longer = arguments;
    longer.emplace_back("--");
    longer.emplace_back("one more");
    const Parsed extended = parse(longer, environment);
    const auto* more = std::get_if<runner::RunSettings>(&extended.outcome);
    check(more != nullptr && same_but_filters(settings, *more));
    std::vector<std::string> plain = settings.filters;
    plain.emplace_back("one more");
    std::vector<std::string> with_end = settings.filters;
    with_end.emplace_back("--");
    with_end.emplace_back("one more");
    check(more->filters == plain || (holds_end_of_options && more->filters == with_end));
  }
  return 0;
}
