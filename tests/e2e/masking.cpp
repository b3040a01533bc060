/*
 * Replaces the varying parts of a console report by regular expressions that demand the exact form
 * of each part, so text in another form passes through unchanged. Most masks are a plain
 * substitution through replace_all; the benchmark mask walks the matches itself, because alignment
 * depends on a sum of lengths.
 */
#include "tests/e2e/masking.hpp"

#include <regex>

namespace e2e {
namespace {

std::string replace_all(std::string_view text, const std::regex& pattern, const char* format) {
  return std::regex_replace(std::string(text), pattern, format);
}

}  // namespace

std::string mask_thread_ids(std::string_view text) {
  static const std::regex pattern(R"((thread '[^'\n]*') \(\d+\) panicked)");
  return replace_all(text, pattern, "$1 (<id>) panicked");
}

std::string mask_times(std::string_view text) {
  static const std::regex test_time(R"( <\d+\.\d{3}s>)");
  static const std::regex run_time(R"(finished in \d+\.\d{2}s)");
  return replace_all(replace_all(text, test_time, " <time>"), run_time, "finished in <time>s");
}

std::string mask_locations(std::string_view text) {
  static const std::regex pattern(R"((\.[ch]pp):\d+:\d+)");
  return replace_all(text, pattern, "$1:<line>:<column>");
}

std::string mask_bench_figures(std::string_view text) {
  static const std::regex pattern(
      R"(: ( *)(\d+(?:,\d{3})*\.\d{2}) ns/iter \(\+/- \d+(?:,\d{3})*\.\d{2}\)( = \d+ MB/s)?)");
  constexpr std::size_t kMedianField = 14;
  std::string masked;
  // The match iterators point into this copy, so it must outlive the loop.
  const std::string subject(text);
  auto last = subject.cbegin();
  for (std::sregex_iterator it(subject.begin(), subject.end(), pattern), end; it != end; ++it) {
    const std::smatch& match = *it;
    const std::size_t field = match.length(1) + match.length(2);
    // The pattern takes one space after the colon, and the rest counts towards the field: 8 spaces
    // and "311.04" make 14. A median too wide for the field has no padding, so 14 or more places
    // are right there.
    const bool aligned = match.length(1) == 0 ? field >= kMedianField : field == kMedianField;
    masked.append(last, match[0].first);
    if (aligned) {
      masked += ": <median> ns/iter (+/- <deviation>)";
      if (match[3].matched) masked += " = <throughput> MB/s";
    } else {
      masked.append(match[0].first, match[0].second);
    }
    last = match[0].second;
  }
  masked.append(last, subject.cend());
  return masked;
}

std::string mask_varying(std::string_view text) {
  return mask_locations(mask_times(mask_thread_ids(text)));
}

}  // namespace e2e
