// Fuzzes the JUnit CDATA writer: the output is a run of CDATA sections and
// "&#xA;" references that an XML reader joins back to the decoded text, with
// no line break, no "<?", and no empty section between two others.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/xml_text.hpp"
#include "runner/report_escaping.hpp"
#include "runner/text.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kOpen = "<![CDATA[";
constexpr std::string_view kClose = "]]>";
constexpr std::string_view kLineFeed = "&#xA;";

struct ReadBack {
  std::string text;
  bool inner_empty_section = false;
};

// Reads sections and references as an XML reader does, or nothing when the
// output holds anything else.
std::optional<ReadBack> read_cdata(std::string_view output) {
  ReadBack read;
  bool first = true;
  while (!output.empty()) {
    if (output.substr(0, kLineFeed.size()) == kLineFeed) {
      read.text += '\n';
      output.remove_prefix(kLineFeed.size());
    } else if (output.substr(0, kOpen.size()) == kOpen) {
      output.remove_prefix(kOpen.size());
      const std::size_t end = output.find(kClose);
      if (end == std::string_view::npos) return std::nullopt;
      const bool last = end + kClose.size() == output.size();
      if (end == 0 && !first && !last) read.inner_empty_section = true;
      read.text.append(output.substr(0, end));
      output.remove_prefix(end + kClose.size());
    } else {
      return std::nullopt;
    }
    first = false;
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string output = runner::junit_cdata(input);

  const std::optional<ReadBack> read = read_cdata(output);
  check(read.has_value());
  check(read->text == fuzz::xml_readable_text(input));
  check(!read->inner_empty_section);
  check(output.find('\n') == std::string::npos);
  check(output.find("<?") == std::string::npos);
  check(runner::is_valid_utf8(output) && fuzz::xml_allows(output));

  std::string fragment = "<system-out>";
  runner::append_junit_cdata(fragment, input);
  check(fragment == "<system-out>" + output);
  return 0;
}
