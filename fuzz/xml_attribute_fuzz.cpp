// Fuzzes the XML attribute writer: inside double quotes the value holds no
// "<", no quote, no line break and no "&" but the four entities written, and
// reading those back gives the decoded text.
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

// Reads an attribute value back, or nothing when it holds what a
// double-quoted value cannot.
std::optional<std::string> read_attribute(std::string_view value) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&quot;", '"'}, {"&#xA;", '\n'}};
  std::string text;
  while (!value.empty()) {
    const char c = value.front();
    if (c == '<' || c == '"' || c == '\n') return std::nullopt;
    if (c != '&') {
      text += c;
      value.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (const auto& [entity, character] : kEntities) {
      if (value.substr(0, entity.size()) == entity) {
        text += character;
        value.remove_prefix(entity.size());
        known = true;
        break;
      }
    }
    if (!known) return std::nullopt;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string value = runner::xml_attribute(input);

  const std::optional<std::string> read = read_attribute(value);
  check(read.has_value() && *read == fuzz::xml_readable_text(input));
  check(runner::is_valid_utf8(value) && fuzz::xml_allows(value));

  std::string element = "<testcase name=\"";
  runner::append_xml_attribute(element, input);
  check(element == "<testcase name=\"" + value);
  return 0;
}
