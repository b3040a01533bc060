#include "runner/platform/files.hpp"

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
      case NotRegular::Other: break;
    }
    return "not a regular file";
  }
};

const FileErrorCategory& file_error_category() {
  static const FileErrorCategory category;
  return category;
}

}  // namespace

std::error_code not_a_regular_file(NotRegular what) {
  return {static_cast<int>(what), file_error_category()};
}

bool is_not_a_regular_file(std::error_code error) {
  return error.category() == file_error_category();
}

}  // namespace runner::platform
