// Fuzzes the reading of <case>.exitcode files: any bytes in the file give
// either the signed 32-bit number they hold, white space around it ignored,
// or the one failure that says why not; never a crash, never a wrong number.
// A plain reference, written from the file's format, decides which.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "runner/text.hpp"
#include "tests/vesk_fixture.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Unicode's White_Space property.
bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code points of valid UTF-8 text, with where each starts.
struct CodePoint {
  std::uint32_t value;
  std::size_t at;
  std::size_t length;
};

std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    static constexpr std::uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t value = lead & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k) {
      value = value << 6 | (static_cast<std::uint8_t>(text[at + k]) & 0x3F);
    }
    points.push_back({value, at, length});
    at += length;
  }
  return points;
}

std::string_view reference_trim(std::string_view text) {
  const std::vector<CodePoint> points = code_points(text);
  std::size_t first = 0;
  while (first < points.size() && is_white_space(points[first].value)) ++first;
  std::size_t last = points.size();
  while (last > first && is_white_space(points[last - 1].value)) --last;
  if (first == last) return {};
  const std::size_t begin = points[first].at;
  const std::size_t end = points[last - 1].at + points[last - 1].length;
  return text.substr(begin, end - begin);
}

// Digits from the left in a wide integer: the first digit that leaves the
// range, or the first character that is no digit, decides the error.
std::variant<std::int32_t, golden::ExitCodeError> reference_parse(std::string_view text) {
  using golden::ExitCodeError;
  if (text.empty()) return ExitCodeError::Empty;
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return ExitCodeError::InvalidDigit;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return ExitCodeError::InvalidDigit;
    magnitude = magnitude * 10 + (c - '0');
    if (!negative && magnitude > INT32_MAX) return ExitCodeError::AboveRange;
    if (negative && magnitude > -static_cast<std::int64_t>(INT32_MIN)) {
      return ExitCodeError::BelowRange;
    }
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The file each input is written to, in a directory of its own that is
// removed at exit. The directory's name is kept in a plain array, which no
// destructor ends before the removal reads it.
std::filesystem::path scratch_file() {
  static char directory[4096] = "";
  if (directory[0] == '\0') {
    // Memory-backed where there is such a place: a disk file rewritten on
    // every input is flushed each time and slows the fuzzing a hundredfold.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    const std::string pattern = (base / "exit_code_fuzz.XXXXXX").string();
    check(pattern.size() < sizeof directory);
    pattern.copy(directory, pattern.size());
    check(mkdtemp(directory) != nullptr);
    std::atexit([] { std::filesystem::remove_all(directory); });
  }
  return std::filesystem::path(directory) / "case.exitcode";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool utf8 = runner::is_valid_utf8(bytes);

  std::optional<std::variant<std::int32_t, golden::ExitCodeError>> expected;
  if (utf8) {
    const std::string_view trimmed = reference_trim(bytes);
    check(runner::trim_white_space(bytes) == trimmed);
    expected = reference_parse(trimmed);
    check(golden::parse_exit_code(trimmed) == *expected);
    if (const auto* value = std::get_if<std::int32_t>(&*expected)) {
      check(golden::parse_exit_code(std::to_string(*value)) == *expected);
    }
  }

  // The whole reading, file included, as the scenarios do it.
  const std::filesystem::path file = scratch_file();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out));
  }
  std::optional<std::int32_t> read;
  std::string failure;
  try {
    read = golden::read_exit_code_file(file);
  } catch (const runner::TestFailure& stop) {
    failure = stop.message();
  }
  if (!utf8) {
    check(!read &&
          failure == "Failed to read " + file.string() + ": stream did not contain valid UTF-8");
  } else if (const auto* value = std::get_if<std::int32_t>(&*expected)) {
    check(read == *value);
  } else {
    const auto error = std::get<golden::ExitCodeError>(*expected);
    check(!read && failure == golden::unexpected_error(golden::exit_code_error_detail(error)));
  }
  return 0;
}
