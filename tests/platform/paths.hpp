// Paths and the UTF-8 text that the seams and the environment take: the
// path's own bytes on POSIX systems, its UTF-16 converted on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace golden::platform {

inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace golden::platform
