// Windows only: text between UTF-8 and the UTF-16 of the wide functions, nothing else.
#include <windows.h>

#include <climits>

#include "runner/platform/wide_text.hpp"

namespace runner::platform {

// Converts in two passes: the call without a buffer validates the text and gives the length, the
// second fills the string.
bool to_wide(std::string_view text, std::wstring& wide) {
  wide.clear();
  // MultiByteToWideChar treats a size of 0 as an error, so empty text is answered here.
  if (text.empty()) return true;
  if (text.size() > INT_MAX) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                               length) == length;
}

std::string from_wide(std::wstring_view wide) {
  // One UTF-16 unit takes at most three UTF-8 bytes, so under this bound the converted length fits
  // an int.
  if (wide.empty() || wide.size() > INT_MAX / 3) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

bool is_valid_utf16(std::wstring_view wide) {
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const wchar_t unit = wide[at];
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    // A high surrogate followed by a low one is one character.
    const bool high = unit <= 0xDBFF;
    // The end test comes before the reads of the next unit. D83D DE00 passes as a pair; DE00
    // alone, or D83D at the end, fails.
    if (!high || at + 1 == wide.size() || wide[at + 1] < 0xDC00 || wide[at + 1] > 0xDFFF) {
      return false;
    }
    // Steps over the low half, which would otherwise be judged unpaired on the next round.
    ++at;
  }
  return true;
}

}  // namespace runner::platform
