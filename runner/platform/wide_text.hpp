// UTF-8 text and the UTF-16 text of Windows' wide functions, converted at
// the edge: inside, all text is UTF-8. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace runner::platform {

// False when the text is not valid UTF-8 (the last error is then
// ERROR_NO_UNICODE_TRANSLATION).
bool to_wide(std::string_view text, std::wstring& wide);

// Each unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view wide);

// Whether the UTF-16 text holds no unpaired surrogate, so that it converts
// to UTF-8 and back unchanged.
bool is_valid_utf16(std::wstring_view wide);

}  // namespace runner::platform
