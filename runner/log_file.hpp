// The optional log file of a listing or a run: one line per listed entry or
// finished test.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace runner {

class LogFile {
 public:
  // Creates the file, or empties it when it exists, for writing. Other
  // processes may read, write and delete it while the run writes it.
  static std::error_code create(const std::string& path, std::optional<LogFile>& into);

  // Writes the line and a line feed, flushed.
  std::error_code write_line(std::string_view line);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  explicit LogFile(std::FILE* file) : file_(file) {}
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace runner
