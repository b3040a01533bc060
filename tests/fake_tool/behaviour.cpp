/*
 * Builds lists of rules with their steps, writes them as text with one rule or step per line, and
 * reads that text back. Writer and parser share the verb table and the escape format, so a change
 * to either affects both directions. A step belongs to the nearest rule line above it, which makes
 * line order part of the meaning. Numbers inside operands stay plain text here; parse_number
 * converts them separately.
 */
#include "tests/fake_tool/behaviour.hpp"

#include <charconv>
#include <limits>

namespace fake_tool {
namespace {

struct VerbForm {
  Verb verb;
  std::string_view word;
  std::size_t operands;
};

// Each row ties a verb to its word and to the operand count that parse_behaviour insists on;
// Steps::add and Behaviour::text do not check that count. A new verb needs a row here, or it would
// be written as "out".
constexpr VerbForm kVerbs[] = {
    {Verb::Out, "out", 1},
    {Verb::Repeat, "repeat", 2},
    {Verb::Err, "err", 1},
    {Verb::Log, "log", 2},
    {Verb::Args, "args", 2},
    {Verb::Stdin, "stdin", 0},
    {Verb::Environment, "environment", 1},
    {Verb::Sight, "sight", 1},
    {Verb::Touch, "touch", 2},
    {Verb::ReadOnly, "read-only", 2},
    {Verb::Note, "note", 2},
    {Verb::RenameSelf, "rename-self", 1},
    {Verb::Flood, "flood", 2},
    {Verb::Sleep, "sleep", 1},
    {Verb::WaitFor, "wait-for", 1},
    {Verb::CountPipes, "count-pipes", 0},
    {Verb::Spawn, "spawn", 2},
    {Verb::Detach, "detach", 2},
    {Verb::Exit, "exit", 1},
    {Verb::Crash, "crash", 0},
};

const VerbForm& form_of(Verb verb) {
  for (const VerbForm& form : kVerbs) {
    if (form.verb == verb) return form;
  }
  return kVerbs[0];  // unreachable: every verb is listed
}

const VerbForm* form_named(std::string_view word) {
  for (const VerbForm& form : kVerbs) {
    if (form.word == word) return &form;
  }
  return nullptr;
}

constexpr std::string_view kHexDigits = "0123456789abcdef";

// Escapes whatever could be taken for structure: spaces split words, line feeds split lines and a
// backslash starts an escape. "a b" becomes "a\x20b". Bytes from 0x7F up are escaped too, so the
// text stays printable ASCII.
void append_word(std::string& line, std::string_view word) {
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F && c != '\\') {
      line += c;
    } else {
      line += "\\x";
      line += kHexDigits[byte >> 4];
      line += kHexDigits[byte & 0xF];
    }
  }
}

// Reverses append_word. An escape is exactly four characters with lower-case digits, so "\x2" and
// "\x2F" both yield nullopt.
std::optional<std::string> unescaped(std::string_view word) {
  std::string bytes;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '\\') {
      bytes += word[i];
      continue;
    }
    if (i + 3 >= word.size()) return std::nullopt;
    if (word[i + 1] != 'x') return std::nullopt;
    const std::size_t high = kHexDigits.find(word[i + 2]);
    const std::size_t low = kHexDigits.find(word[i + 3]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
    // Together with the loop's own step this passes all four characters of the escape.
    i += 3;
  }
  return bytes;
}

// The line's words, split at each single space (so a word may be empty).
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  for (;;) {
    const std::size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return words;
    line.remove_prefix(space + 1);
  }
}

}  // namespace

bool Rule::applies_to(std::string_view line) const {
  switch (match) {
    case Match::Any: return true;
    case Match::Call: return line == call;
    case Match::AllBut: return line != call;
  }
  return false;
}

Steps& Steps::add(Verb verb, std::initializer_list<std::string_view> operands) {
  // Copies the views into owned strings; passing a vector selects the other overload rather than
  // this one again.
  return add(verb, std::vector<std::string>(operands.begin(), operands.end()));
}

Steps& Steps::add(Verb verb, std::vector<std::string> operands) {
  steps_.push_back({verb, std::move(operands)});
  return *this;
}

Behaviour& Behaviour::add(Match match, std::string_view call, Steps steps) {
  rules_.push_back({match, std::string(call), std::move(steps)});
  return *this;
}

Behaviour& Behaviour::then(const Behaviour& more) {
  rules_.insert(rules_.end(), more.rules_.begin(), more.rules_.end());
  return *this;
}

std::string Behaviour::text() const {
  std::string text;
  for (const Rule& rule : rules_) {
    // The space after "on" and "all-but" is written even for an empty call, so the parser still
    // finds one operand.
    switch (rule.match) {
      case Match::Any: text += "always"; break;
      case Match::Call: text += "on "; break;
      case Match::AllBut: text += "all-but "; break;
    }
    append_word(text, rule.call);
    text += '\n';
    for (const Step& step : rule.steps.list()) {
      text += form_of(step.verb).word;
      for (const std::string& operand : step.operands) {
        text += ' ';
        append_word(text, operand);
      }
      text += '\n';
    }
  }
  return text;
}

// Stops at the first bad line, and sets error only then, with a line number counted from 1. A last
// line without a line feed is accepted, but a blank line is an unknown word.
std::optional<Behaviour> parse_behaviour(std::string_view text, std::string& error) {
  std::vector<Rule> rules;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> words = words_of(line);
    const auto fail = [&](std::string_view why) {
      error = "line " + std::to_string(number) + ": " + std::string(why);
      return std::nullopt;
    };
    std::vector<std::string> operands;
    // Operands are decoded before the first word is looked at, so a broken escape is reported even
    // when that word is unknown too. The first word itself is compared as written.
    for (std::size_t i = 1; i < words.size(); ++i) {
      auto bytes = unescaped(words[i]);
      if (!bytes) return fail("a broken escape");
      operands.push_back(std::move(*bytes));
    }
    // A rule word with the wrong number of operands falls through to the verb lookup, so "always
    // x" fails as an unknown word.
    if (words[0] == "always" && operands.empty()) {
      rules.push_back({Match::Any, "", {}});
    } else if (words[0] == "on" && operands.size() == 1) {
      rules.push_back({Match::Call, operands[0], {}});
    } else if (words[0] == "all-but" && operands.size() == 1) {
      rules.push_back({Match::AllBut, operands[0], {}});
    } else if (const VerbForm* form = form_named(words[0])) {
      if (rules.empty()) return fail("a step before any rule");
      if (operands.size() != form->operands) return fail("a step with too few or too many words");
      rules.back().steps.add(form->verb, std::move(operands));
    } else {
      return fail("an unknown word");
    }
  }
  Behaviour behaviour;
  for (Rule& rule : rules) behaviour.add(rule.match, rule.call, std::move(rule.steps));
  return behaviour;
}

std::optional<std::int64_t> parse_number(std::string_view text) {
  const bool hex = text.starts_with("0x");
  // from_chars does not take a "0x" prefix itself, so it is cut off here and selects base 16:
  // "0x10" gives 16.
  if (hex) text.remove_prefix(2);
  std::int64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
  // The end check refuses leftovers such as "12a", and a bare "0x" fails as empty.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The range joins signed and unsigned 32-bit values: -2147483648 to 4294967295 pass, and
  // anything outside gives nullopt.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace fake_tool
