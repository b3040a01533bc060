// The fake tool's system calls on Windows.
#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "runner/platform/wide_text.hpp"
#include "runner/platform/write_all_windows.hpp"
#include "tests/fake_tool/system.hpp"
#include "tests/platform/handle_windows.hpp"
#include "tests/platform/quoting.hpp"

namespace fake_tool::system {

using golden::platform::Handle;
using runner::platform::from_wide;
using runner::platform::to_wide;

std::string own_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // When the path does not fit, the returned length equals the buffer's size, so only a smaller
    // one means a whole path. Otherwise the buffer doubles, from 260 to 520 characters and so on,
    // and the call is repeated.
    if (length < path.size()) return from_wide(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> environment() {
  std::vector<std::string> entries;
  const LPWCH block = ::GetEnvironmentStringsW();
  // The block is a run of NUL-terminated strings closed by an empty one; each step moves past an
  // entry and its NUL.
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    entries.push_back(from_wide(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

// A fake tool has no one to tell about a failed write.
void write_stdout(std::string_view bytes) {
  (void)runner::platform::write_all(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void write_stderr(std::string_view bytes) {
  (void)runner::platform::write_all(::GetStdHandle(STD_ERROR_HANDLE), bytes);
}

std::string read_stdin() {
  std::string bytes;
  char buffer[4096];
  DWORD count = 0;
  // A file ends with a successful read of no bytes, a pipe with a failed read once its writers are
  // gone. Both end the loop, and so does any other error.
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
         count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

// Converted to unsigned 32 bits: -1 becomes 0xFFFFFFFF.
void end_with(std::int64_t code) { ::ExitProcess(static_cast<UINT>(code)); }

void crash() {
  // What an access violation leaves, without the debugger Wine would start
  // for a real one.
  ::TerminateProcess(::GetCurrentProcess(), 0xC0000005);
  ::ExitProcess(1);  // unreachable: the process ends above
}

void sleep_for(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

// Tries each possible handle value up to 16380, since the process has no simple list of its
// handles to ask for.
int count_pipes() {
  const HANDLE standard[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                             ::GetStdHandle(STD_ERROR_HANDLE)};
  int count = 0;
  // Handle values are multiples of 4; the few a small program holds are low.
  for (std::uintptr_t value = 4; value < 16384; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    // Fails for a value that is no open handle, which leaves the real ones to look at.
    if (!::GetHandleInformation(handle, &flags)) continue;
    // Compared by value, so a duplicate of a standard handle under another value still counts.
    if (handle == standard[0] || handle == standard[1] || handle == standard[2]) continue;
    if (::GetFileType(handle) == FILE_TYPE_PIPE) ++count;
  }
  return count;
}

bool make_read_only(const std::string& path) {
  std::wstring wide;
  // The call replaces the file's whole set of attributes. A path that cannot be converted gives
  // false and leaves the file alone.
  return to_wide(path, wide) && ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
}

bool spawn(const std::string& program, const std::vector<std::string>& arguments, bool wait,
           const std::function<void(std::uint64_t own, std::uint64_t child)>& started) {
  // Windows passes one command line, not a list, so each argument is quoted for the child to split
  // the line back into the same words.
  std::string line = golden::platform::quote_program_name(program);
  for (const std::string& argument : arguments) {
    line += ' ' + golden::platform::quote_argument(argument);
  }
  std::wstring application;
  std::wstring command_line;
  if (!to_wide(program, application) || !to_wide(line, command_line)) return false;
  // Standard handles given, and none of them: without them Wine hands the
  // child this process's own.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into the command line, hence a buffer of our own. FALSE means that
  // the child inherits none of this process's handles, pipes included.
  if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &child)) {
    return false;
  }
  const Handle process(child.hProcess);
  const Handle thread(child.hThread);
  started(::GetCurrentProcessId(), child.dwProcessId);
  // Waits on the process handle without a time limit; the child's exit code is not looked at.
  if (wait) ::WaitForSingleObject(process.get(), INFINITE);
  return true;
}

}  // namespace fake_tool::system
