#include <cstdint>
#include <mutex>
#include <random>
#include <set>

#include "runner/platform/files.hpp"
#include "runner/platform/temporary_files.hpp"

namespace runner::platform {
namespace {

class FileErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "files"; }
  std::string message(int value) const override {
    switch (static_cast<NotRegular>(value)) {
      case NotRegular::NamedPipe: return "a named pipe, not a regular file";
      case NotRegular::Device: return "a device, not a regular file";
      case NotRegular::Socket: return "a socket, not a regular file";
      case NotRegular::Other: return "not a regular file";
    }
    return "another file stands where this run created its own";
  }
};

// The one value outside NotRegular.
constexpr int kNotTheCreatedFile = 100;

const FileErrorCategory& file_error_category() {
  static const FileErrorCategory category;
  return category;
}

// The temporary files being written now. Made on first use and never
// destroyed: std::mutex has no constant initialiser with every standard
// library (winpthreads' has none), and a run cut short may reach it from
// an exit handler.
struct TemporaryFiles {
  std::mutex lock;
  std::set<std::string> names;
  bool removed = false;  // remove_temporary_files has run
};

TemporaryFiles& temporary_files() {
  static auto* const files = new TemporaryFiles();
  return *files;
}

}  // namespace

std::error_code not_a_regular_file(NotRegular what) {
  return {static_cast<int>(what), file_error_category()};
}

bool is_not_a_regular_file(std::error_code error) {
  return error.category() == file_error_category() && error.value() != kNotTheCreatedFile;
}

std::error_code not_the_created_file() { return {kNotTheCreatedFile, file_error_category()}; }

std::string temporary_name(const std::string& path) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The system's source of random numbers, 128 bits of it.
  std::random_device source;
  std::string name = path + ".tmp-";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = source();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) name += kHex[bits & 0xF];
  }
  return name;
}

std::error_code create_listed(const std::string& temporary,
                              const std::function<std::error_code()>& create) {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard hold(files.lock);
  if (files.removed) return std::make_error_code(std::errc::operation_canceled);
  std::error_code error = create();
  if (!error) files.names.insert(temporary);
  return error;
}

void unlist(const std::string& temporary) {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard hold(files.lock);
  files.names.erase(temporary);
}

void remove_temporary_files() noexcept {
  TemporaryFiles& files = temporary_files();
  const std::lock_guard hold(files.lock);
  files.removed = true;
  // The process is ending: a file that cannot be removed stays, and there
  // is no one left to tell.
  for (const std::string& name : files.names) (void)remove_file(name);
  files.names.clear();
}

}  // namespace runner::platform
