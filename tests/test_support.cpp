#include "tests/test_support.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runner/runner.hpp"
#include "tests/platform/temp_dir.hpp"

namespace test_support {
namespace fs = std::filesystem;

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (saved_) {
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

TempTree::TempTree() {
  std::string made;
  const std::error_code error = golden::platform::make_temp_dir("vesk-test-", made);
  if (error) throw std::system_error(error, "cannot make a temporary directory");
  path_ = made;
}

TempTree::~TempTree() {
  // Tests may leave read-only directories behind; open them up so that the
  // removal reaches everything.
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::end(it);
       it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  golden::platform::remove_tree(path_.native());
}

FreshTmpdir::FreshTmpdir() : tree_(), env_("TMPDIR", tree_.path().native()) {}

std::string FreshTmpdir::leftovers() const {
  std::string names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path(), error)) {
    names += entry.path().filename().string() + " ";
  }
  if (error) names += "(cannot list: " + error.message() + ")";
  return names;
}

void write_file(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void write_script(const fs::path& file, std::string_view body) {
  write_file(file, "#!/bin/sh\n" + std::string(body) + "\n");
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

fs::path find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::optional<Stop> stop_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const runner::TestFailure& stop) {
    return Stop{stop.message(), stop.where().file, stop.where().line};
  }
  return std::nullopt;
}

}  // namespace test_support
