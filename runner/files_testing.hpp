// Test support for the files seam and its users: files written and read
// back around the seam, and what the seam's tests write.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace runner::testing {

// A document to write, and what another file holds that a write must not
// touch.
inline const std::string kDocument = "<testsuites/>\n";
inline const std::string kVictim = "what someone else keeps";

inline std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace runner::testing
