// Starting a program on Windows: only CreateProcessW, its pipes, its environment and the wait.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "runner/io_error.hpp"
#include "runner/platform/wide_text.hpp"
#include "runner/text.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/platform/handle_windows.hpp"
#include "tests/platform/quoting.hpp"

namespace e2e {
namespace {

using golden::platform::Handle;

[[noreturn]] void throw_last_error(const std::string& what) {
  throw std::system_error(runner::last_os_error(), what);
}

std::wstring wide(std::string_view text) {
  std::wstring converted;
  if (!runner::platform::to_wide(text, converted)) throw_last_error("not UTF-8");
  return converted;
}

// UTF-8 as UTF-16, each byte that belongs to no valid sequence becoming the
// unpaired surrogate U+DC80 to U+DCFF, which no valid text holds: a value
// that a POSIX test gives as bytes that are not UTF-8 reaches a Windows
// program as a value that is not text either.
std::wstring wide_escaping_bytes(std::string_view text) {
  std::wstring converted;
  std::size_t start = 0;  // of the valid run not yet converted
  const auto convert_valid_run = [&](std::size_t end) {
    converted += wide(text.substr(start, end - start));
  };
  std::size_t at = 0;
  while (at < text.size()) {
    // A character is one to four bytes, and no shorter part of it is valid.
    std::size_t length = 1;
    while (length <= 4 && !runner::is_valid_utf8(text.substr(at, length))) ++length;
    if (length <= 4) {
      at += length;
      continue;
    }
    convert_valid_run(at);
    converted += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(text[at]));
    start = ++at;
  }
  convert_valid_run(at);
  return converted;
}

struct Pipe {
  Handle read_end;
  Handle write_end;
};

// The write end is inheritable, for the program; the read end is not.
void make_pipe(Pipe& pipe) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) throw_last_error("CreatePipe");
  pipe.read_end.reset(read);
  pipe.write_end.reset(write);
  if (!::SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    throw_last_error("SetHandleInformation");
  }
}

// A copy of one of this process's handles that a child inherits.
Handle inheritable_copy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    throw_last_error("DuplicateHandle");
  }
  return Handle(copy);
}

bool same_name(std::wstring_view entry, std::wstring_view name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         ::CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

std::wstring child_environment(const ProgramCall& call) {
  std::vector<std::wstring> entries;
  const LPWCH inherited = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  ::FreeEnvironmentStringsW(inherited);
  for (const auto& change : call.environment) {
    const std::wstring name = wide(change.first);
    std::erase_if(entries, [&](const std::wstring& entry) { return same_name(entry, name); });
    if (change.second) entries.push_back(name + L"=" + wide_escaping_bytes(*change.second));
  }
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

void read_to_end(HANDLE pipe, std::string& sink) {
  char buffer[65536];
  DWORD count = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    sink.append(buffer, count);
  }
}

}  // namespace

// Windows has no signals: every program ends with an exit code. Standard
// input is NUL; "no standard output" is no handle at all.
ProgramResult run_program(const ProgramCall& call,
                          const std::function<void(int pid)>& while_running) {
  Pipe out_pipe;
  Pipe err_pipe;
  make_pipe(out_pipe);
  make_pipe(err_pipe);
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const Handle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr));

  Handle own_out;
  Handle own_err;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.get();
  switch (call.wiring) {
    case OutputWiring::Separate:
      startup.hStdOutput = out_pipe.write_end.get();
      startup.hStdError = err_pipe.write_end.get();
      break;
    case OutputWiring::ErrIntoOut:
      startup.hStdOutput = out_pipe.write_end.get();
      startup.hStdError = out_pipe.write_end.get();
      err_pipe.read_end.reset();
      break;
    case OutputWiring::OutClosed:
      out_pipe.read_end.reset();
      startup.hStdOutput = out_pipe.write_end.get();
      startup.hStdError = err_pipe.write_end.get();
      break;
    case OutputWiring::OutNone:
      out_pipe.read_end.reset();
      startup.hStdOutput = nullptr;
      startup.hStdError = err_pipe.write_end.get();
      break;
    case OutputWiring::Inherited:
      out_pipe.read_end.reset();
      err_pipe.read_end.reset();
      own_out = inheritable_copy(::GetStdHandle(STD_OUTPUT_HANDLE));
      own_err = inheritable_copy(::GetStdHandle(STD_ERROR_HANDLE));
      startup.hStdOutput = own_out.get();
      startup.hStdError = own_err.get();
      break;
  }

  std::string line = golden::platform::quote_program_name(call.name.value_or(call.path));
  for (const std::string& argument : call.arguments) {
    line += ' ' + golden::platform::quote_argument(argument);
  }
  std::wstring command_line = wide(line);
  std::wstring environment = child_environment(call);
  PROCESS_INFORMATION started{};
  // The tests start one program at a time, so inheriting every inheritable
  // handle gives it only its own pipe ends.
  if (!::CreateProcessW(wide(call.path).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                        &started)) {
    throw_last_error("cannot start " + call.path);
  }
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  // The parent's copies of the write ends must go, or the pipes never close.
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();

  ProgramResult result;
  {
    std::jthread side;
    if (while_running) {
      const int pid = static_cast<int>(started.dwProcessId);
      side = std::jthread([&while_running, pid] { while_running(pid); });
    }
    std::jthread errors;
    if (err_pipe.read_end.get() != nullptr) {
      errors = std::jthread([&] { read_to_end(err_pipe.read_end.get(), result.err); });
    }
    if (out_pipe.read_end.get() != nullptr) read_to_end(out_pipe.read_end.get(), result.out);
  }
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) throw_last_error("GetExitCodeProcess");
  std::int32_t signed_code = 0;
  std::memcpy(&signed_code, &code, sizeof signed_code);
  result.exit_code = signed_code;
  return result;
}

}  // namespace e2e
