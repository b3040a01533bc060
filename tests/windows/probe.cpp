// A small Windows program that the process and temporary-directory tests
// start in place of the shell commands of the POSIX tests. What it does is
// its first argument:
//   args <a>...           writes "[<a>]" for each argument, "to err" on
//                         standard error, and ends with 3
//   exit <n>              ends with <n>: decimal, signed, or 0x<hex>
//   stdin                 reads standard input to its end, writes how many
//                         bytes it read
//   env <prefix>          writes the variables whose names start with
//                         <prefix> in any case, in the order of its
//                         environment
//   flood <n>             writes <n> times 150000 zero bytes, to standard
//                         output and then to standard error; ends with 4
//   pipes                 writes how many pipe handles it holds beyond its
//                         standard ones
//   wait <started> <go>   creates the file <started>, then waits (a minute
//                         at most) until the file <go> exists
//   linger <ids>          starts "probe wait" as a child that never gets
//                         its file, writes both process ids to the file
//                         <ids>, and waits for the child
//   detach <ids>          starts "probe wait" as a child that waits for
//                         the file <ids>.go, writes both process ids to the
//                         file <ids>, and ends at once with 0
// and, as a fake vesk when PROBE_FAKE_MARKER names a file:
//   list                  "No vesks." on standard error, creates the file,
//                         ends with 0
//   setup <id>            waits (a minute at most) until the file exists,
//                         then a moment more, and ends with 3
// or, when PROBE_FAKE_LINGER names a file:
//   setup <id>            leaves a read-only file in $HOME, writes its
//                         path to <file>.locked, then does what
//                         "linger <file>" does
//   list                  waits (a minute at most) until the file exists,
//                         then "No vesks." on standard error, ends with 3
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void write_to(DWORD which, std::string_view bytes) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

void out(std::string_view bytes) { write_to(STD_OUTPUT_HANDLE, bytes); }

bool exists(const std::string& file) {
  return ::GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void touch(const std::string& file) {
  const HANDLE handle = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ::CloseHandle(handle);
}

int args(const std::vector<std::string>& rest) {
  for (const std::string& arg : rest) out("[" + arg + "]");
  write_to(STD_ERROR_HANDLE, "to err");
  return 3;
}

int exit_with(const std::string& text) {
  const bool hex = text.rfind("0x", 0) == 0;
  const long long value = std::strtoll(text.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10);
  ::ExitProcess(static_cast<UINT>(value));
}

int read_stdin() {
  char buffer[4096];
  DWORD count = 0;
  std::size_t total = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
         count > 0) {
    total += count;
  }
  out(std::to_string(total));
  return 0;
}

int environment(const std::string& prefix) {
  const LPCH block = ::GetEnvironmentStringsA();
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    if (::_strnicmp(entry, prefix.c_str(), prefix.size()) == 0) out(std::string(entry) + "\n");
  }
  ::FreeEnvironmentStringsA(block);
  return 0;
}

int flood(int times) {
  const std::string zeros(150000, '\0');
  for (int i = 0; i < times; ++i) {
    out(zeros);
    write_to(STD_ERROR_HANDLE, zeros);
  }
  return 4;
}

int pipes() {
  const HANDLE standard[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                             ::GetStdHandle(STD_ERROR_HANDLE)};
  int count = 0;
  for (std::uintptr_t value = 4; value < 16384; value += 4) {
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!::GetHandleInformation(handle, &flags)) continue;
    if (handle == standard[0] || handle == standard[1] || handle == standard[2]) continue;
    if (::GetFileType(handle) == FILE_TYPE_PIPE) ++count;
  }
  out(std::to_string(count));
  return 0;
}

int wait_for(const std::string& started, const std::string& go) {
  touch(started);
  for (int i = 0; i < 6000 && !exists(go); ++i) ::Sleep(10);
  return 0;
}

// Starts "probe wait <ids>.started <ids>.<go>" and writes both process ids
// to the file <ids>; the child's handle, or nullptr.
HANDLE start_waiting_child(const std::string& ids, const std::string& go) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"probe wait \"" + std::wstring(ids.begin(), ids.end()) + L".started\" \"" +
                      std::wstring(ids.begin(), ids.end()) + L"." +
                      std::wstring(go.begin(), go.end()) + L"\"";
  // No standard handles: Wine would otherwise give the child this one's
  // output pipes, which would then stay open as long as it runs.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
    return nullptr;
  }
  const std::string text =
      std::to_string(::GetCurrentProcessId()) + " " + std::to_string(child.dwProcessId);
  const std::string temporary = ids + ".new";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  ::MoveFileA(temporary.c_str(), ids.c_str());
  return child.hProcess;
}

int linger(const std::string& ids) {
  const HANDLE child = start_waiting_child(ids, "never");
  if (child == nullptr) return 1;
  ::WaitForSingleObject(child, INFINITE);
  return 0;
}

int detach(const std::string& ids) { return start_waiting_child(ids, "go") == nullptr ? 1 : 0; }

// golden_list_empty passes and golden_setup fails, in that order.
int fake_vesk(const std::string& command, const std::string& marker) {
  if (command == "list") {
    write_to(STD_ERROR_HANDLE, "No vesks.\n");
    touch(marker);
    return 0;
  }
  if (command == "setup") {
    for (int i = 0; i < 6000 && !exists(marker); ++i) ::Sleep(10);
    ::Sleep(300);
    return 3;
  }
  return 2;
}

// golden_setup leaves a process running; golden_list_empty fails once it
// does.
int lingering_vesk(const std::string& command, const std::string& ids) {
  if (command == "setup") {
    if (const char* home = std::getenv("HOME")) {
      const std::string locked = std::string(home) + "\\locked";
      touch(locked);
      ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
      std::FILE* record = std::fopen((ids + ".locked").c_str(), "wb");
      std::fwrite(locked.data(), 1, locked.size(), record);
      std::fclose(record);
    }
    return linger(ids);
  }
  if (command == "list") {
    for (int i = 0; i < 6000 && !exists(ids); ++i) ::Sleep(10);
    write_to(STD_ERROR_HANDLE, "No vesks.\n");
    return 3;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (all.empty()) return 2;
  const std::string& command = all[0];
  const std::vector<std::string> rest(all.begin() + 1, all.end());
  if (command == "args") return args(rest);
  if (command == "exit" && rest.size() == 1) return exit_with(rest[0]);
  if (command == "stdin") return read_stdin();
  if (command == "env" && rest.size() == 1) return environment(rest[0]);
  if (command == "flood" && rest.size() == 1) return flood(std::atoi(rest[0].c_str()));
  if (command == "pipes") return pipes();
  if (command == "wait" && rest.size() == 2) return wait_for(rest[0], rest[1]);
  if (command == "linger" && rest.size() == 1) return linger(rest[0]);
  if (command == "detach" && rest.size() == 1) return detach(rest[0]);
  if (const char* marker = std::getenv("PROBE_FAKE_MARKER")) return fake_vesk(command, marker);
  if (const char* ids = std::getenv("PROBE_FAKE_LINGER")) return lingering_vesk(command, ids);
  return 2;
}
