// What a directory's files held before a run and after it, and the check
// that the run wrote exactly the files it should have.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace test_aids {

// Each file by its name: its bytes and its modification time.
using FileStates = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;

// Checks `after` against `before` once a run should have written the
// `written` files (name to bytes): those hold their bytes and a new time,
// every other file is as it was, and no other file appeared.
void expect_only_written(const FileStates& before,
                         const std::map<std::string, std::string>& written,
                         const FileStates& after);

}  // namespace test_aids
