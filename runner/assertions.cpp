/*
 * Builds the text of a failed check and decides where it goes. Checks that stop end in fail, while
 * checks that go on are added to the current check record and reach fail when that record is
 * absent or refuses them.
 */
#include "runner/assertions.hpp"

#include "runner/check_record.hpp"

namespace runner::assertions_detail {
namespace {

std::string_view operator_text(Comparison comparison) {
  switch (comparison) {
    case Comparison::Equal: return "==";
    case Comparison::NotEqual: return "!=";
    case Comparison::Less: return "<";
    case Comparison::LessEqual: return "<=";
    case Comparison::Greater: return ">";
    case Comparison::GreaterEqual: break;
  }
  return ">=";
}

}  // namespace

std::string comparison_message(Comparison comparison, std::string_view left, std::string_view right,
                               std::optional<std::string_view> message) {
  std::string text = "assertion `left ";
  text += operator_text(comparison);
  text += " right` failed";
  // Presence decides here, not length: an empty message still adds the colon and space.
  if (message) {
    text += ": ";
    text += *message;
  }
  text += "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  return text;
}

void record_failed_check(std::string message, const SourceLocation& where) {
  CheckRecord* record = current_check_record();
  // add gets the text before it is moved, because a refused add still needs it for fail.
  if (record == nullptr || !record->add(message, where)) fail(std::move(message), where);
}

void condition_failed(OnFailure on_failure, std::string_view message, const SourceLocation& where) {
  std::string text = "assertion failed: ";
  text += message;
  if (on_failure == OnFailure::Stop) fail(std::move(text), where);
  record_failed_check(std::move(text), where);
}

}  // namespace runner::assertions_detail
