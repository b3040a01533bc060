// POSIX systems: the C++ library lists and removes the directories.
#include <filesystem>

#include "standin/state_dirs.hpp"

namespace fs = std::filesystem;

std::vector<std::string> directory_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // A missing directory simply holds nothing.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) names.push_back(it->path().filename().string());
  }
  return names;
}

std::error_code remove_directory_tree(const fs::path& dir) {
  std::error_code error;
  fs::remove_all(dir, error);
  return error;
}
