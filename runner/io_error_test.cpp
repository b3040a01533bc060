/*
 * Pins the exact wording of the error forms and the kind names looked up by code. The codes are
 * errno constants placed in the system category, so the expected texts hold where that category
 * uses errno values and these English messages.
 */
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

// The kinds that every system shares, those of this system alone, and none.
TEST(IoError, KindsComeFromTheSharedTableAndTheSystemsOwn) {
  // EDOM is a valid errno without an I/O kind, so it exercises the fallback name.
  const struct {
    int code;
    const char* kind;
  } cases[] = {
      {ECONNREFUSED, "ConnectionRefused"},
      {ETIMEDOUT, "TimedOut"},
      {ESTALE, "StaleNetworkFileHandle"},
      {EDQUOT, "FilesystemQuotaExceeded"},
      {EDOM, "Uncategorized"},
  };
  // The streamed code tells which row failed.
  for (const auto& c : cases) EXPECT_STREQ(io_error_kind_name(c.code), c.kind) << c.code;
}

}  // namespace
}  // namespace runner
