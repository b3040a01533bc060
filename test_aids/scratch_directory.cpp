/*
 * Makes the directory through the fixture's platform layer and keeps only its path, from which the
 * names and text forms are worked out on request. The constructor throws when no directory can be
 * made, so the destructor has one to remove whenever it runs. Removal opens the directories up
 * first and drops its errors.
 */
#include "test_aids/scratch_directory.hpp"

#include <algorithm>
#include <system_error>

#include "tests/platform/paths.hpp"
#include "tests/platform/temp_dir.hpp"

namespace test_aids {
namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::string made;
  if (const std::error_code error = golden::platform::make_temp_dir("scratch-", made)) {
    throw std::system_error(error, "cannot make a scratch directory");
  }
  path_ = golden::platform::utf8_path(made);
}

ScratchDirectory::~ScratchDirectory() {
  // Tests leave directories that their owner may not write or enter; opened
  // up first, they go too. A leftover in the temporary area harms no one.
  std::error_code ignored;
  // The iterator enters a directory only on the increment after the body has seen it, so the
  // permissions come in time. Links are skipped: permissions would change their targets.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::end(it);
       it.increment(ignored)) {
    std::error_code entry_ignored;
    if (it->is_directory(entry_ignored) && !it->is_symlink(entry_ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, entry_ignored);
    }
  }
  golden::platform::remove_tree(text());
}

std::string ScratchDirectory::text() const { return golden::platform::utf8_text(path_); }

std::string ScratchDirectory::operator/(std::string_view name) const {
  return golden::platform::utf8_text(path_ / golden::platform::utf8_path(name));
}

std::vector<std::string> ScratchDirectory::names() const {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(path_)) {
    found.push_back(golden::platform::utf8_text(entry.path().filename()));
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace test_aids
