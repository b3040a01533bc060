#include "runner/io_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(IoError, OsFormsNameCodeKindAndMessage) {
  const std::error_code not_found(ENOENT, std::system_category());
  EXPECT_EQ(os_error_text(not_found), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_detail(not_found),
            "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
  const std::error_code pipe(EPIPE, std::system_category());
  EXPECT_EQ(io_error_detail(pipe), "Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }");
  EXPECT_STREQ(io_error_kind_name(EACCES), "PermissionDenied");
  EXPECT_STREQ(io_error_kind_name(EEXIST), "AlreadyExists");
}

}  // namespace
}  // namespace runner
