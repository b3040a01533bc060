// The error codes of Windows in the runner's two error forms. The system's
// messages are not pinned: Wine's differ from Windows'.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "runner/io_error.hpp"

namespace runner {
namespace {

TEST(WindowsErrors, Win32CodesNameTheirKinds) {
  const struct {
    DWORD code;
    const char* kind;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "NotFound"},
      {ERROR_PATH_NOT_FOUND, "NotFound"},
      {ERROR_ACCESS_DENIED, "PermissionDenied"},
      {ERROR_ALREADY_EXISTS, "AlreadyExists"},
      {ERROR_FILE_EXISTS, "AlreadyExists"},
      {ERROR_BROKEN_PIPE, "BrokenPipe"},
      {ERROR_NO_DATA, "BrokenPipe"},
      {ERROR_DIR_NOT_EMPTY, "DirectoryNotEmpty"},
      {ERROR_DISK_FULL, "StorageFull"},
      {ERROR_SHARING_VIOLATION, "ResourceBusy"},
      {ERROR_NOT_ENOUGH_MEMORY, "OutOfMemory"},
      {ERROR_INVALID_HANDLE, "Uncategorized"},
  };
  for (const auto& c : cases) EXPECT_STREQ(io_error_kind_name(static_cast<int>(c.code)), c.kind);
}

TEST(WindowsErrors, OsFormsCarryTheCodeKindAndSystemMessage) {
  const std::error_code not_found(ERROR_FILE_NOT_FOUND, std::system_category());
  const std::string message = not_found.message();
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find('\r'), std::string::npos);
  EXPECT_EQ(os_error_text(not_found), message + " (os error 2)");
  EXPECT_EQ(io_error_detail(not_found),
            "Os { code: 2, kind: NotFound, message: \"" + message + "\" }");
}

TEST(WindowsErrors, ErrnoValuesOfLibrariesKeepTheirOwnKinds) {
  // errno 13 is EACCES, Win32 error 13 is ERROR_INVALID_DATA: the category
  // tells them apart.
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(io_error_detail(denied), "Os { code: " + std::to_string(EACCES) +
                                         ", kind: PermissionDenied, message: \"" +
                                         denied.message() + "\" }");
}

TEST(WindowsErrors, LastOsErrorIsTheThreadsLastError) {
  // Read at once: building the expected value first may make calls that
  // change the last error.
  ::SetLastError(ERROR_SHARING_VIOLATION);
  const std::error_code read = last_os_error();
  EXPECT_EQ(read, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
}

}  // namespace
}  // namespace runner
