// The error codes of Windows in the runner's two error forms. The system's
// messages are not pinned, Wine's differ from Windows': they are compared
// with what the system itself says.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "runner/io_error.hpp"
#include "runner/platform/testing.hpp"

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

// The system's text whole, its final period included (the C++ library's
// error_code::message drops it), without its line break.
TEST(WindowsErrors, OsFormsCarryTheCodeKindAndTheSystemsWholeMessage) {
  const struct {
    DWORD code;
    const char* kind;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "NotFound"},        {ERROR_PATH_NOT_FOUND, "NotFound"},
      {ERROR_ACCESS_DENIED, "PermissionDenied"}, {ERROR_INVALID_HANDLE, "Uncategorized"},
      {ERROR_SHARING_VIOLATION, "ResourceBusy"},
  };
  for (const auto& c : cases) {
    const std::string code = std::to_string(c.code);
    SCOPED_TRACE(code);
    const std::error_code error(static_cast<int>(c.code), std::system_category());
    const std::string message = platform::testing::message_of_the_system(static_cast<int>(c.code));
    ASSERT_TRUE(message.ends_with('.')) << message;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_EQ(error_message(error), message);
    EXPECT_EQ(os_error_text(error), message + " (os error " + code + ")");
    EXPECT_EQ(io_error_detail(error),
              "Os { code: " + code + ", kind: " + c.kind + ", message: \"" + message + "\" }");
  }
}

TEST(WindowsErrors, ACodeWithoutASystemTextStillHasOne) {
  const std::error_code unknown(0x2FFFFFFF, std::system_category());
  EXPECT_FALSE(error_message(unknown).empty());
  EXPECT_TRUE(os_error_text(unknown).ends_with(" (os error 805306367)")) << os_error_text(unknown);
}

TEST(WindowsErrors, ErrnoValuesOfLibrariesKeepTheirOwnKinds) {
  // errno 13 is EACCES, Win32 error 13 is ERROR_INVALID_DATA: the category
  // tells them apart.
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(io_error_detail(denied), "Os { code: " + std::to_string(EACCES) +
                                         ", kind: PermissionDenied, message: \"" +
                                         denied.message() + "\" }");
}

// The C library here defines the errno values of sockets, time-outs, loops
// and busy executables too: they name the same kinds as on POSIX systems.
TEST(WindowsErrors, ErrnoValuesOfEveryCLibraryNameTheirKinds) {
  const struct {
    int code;
    const char* kind;
  } cases[] = {
      {ECONNREFUSED, "ConnectionRefused"},
      {ECONNRESET, "ConnectionReset"},
      {EHOSTUNREACH, "HostUnreachable"},
      {ENETUNREACH, "NetworkUnreachable"},
      {ECONNABORTED, "ConnectionAborted"},
      {ENOTCONN, "NotConnected"},
      {EADDRINUSE, "AddrInUse"},
      {EADDRNOTAVAIL, "AddrNotAvailable"},
      {ENETDOWN, "NetworkDown"},
      {ELOOP, "FilesystemLoop"},
      {ETIMEDOUT, "TimedOut"},
      {ETXTBSY, "ExecutableFileBusy"},
      {ENOENT, "NotFound"},
  };
  for (const auto& c : cases) {
    const std::error_code error(c.code, std::generic_category());
    EXPECT_EQ(io_error_detail(error), "Os { code: " + std::to_string(c.code) + ", kind: " + c.kind +
                                          ", message: \"" + error.message() + "\" }");
  }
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
