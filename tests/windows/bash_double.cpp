// A stand-in for bash, for running the suite's tests under Wine, where a
// Windows program cannot start the build machine's bash. It understands the
// one form of script that the fixture and its tests give:
//
//   bash -c "echo '<text>' | <program> <arguments>"
//
// (also "printf '%s' '<text>'", which adds no line feed): the program runs
// with the text and a line feed on its standard input, and the double ends
// with the program's exit code, or, as bash does, 127 for a program that is
// not found and 126 for one that cannot be started. Words are plain or in
// single quotes, with '\'' for a quote inside. Anything else is refused with
// status 2.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/wide_text.hpp"
#include "tests/platform/quoting.hpp"

namespace {

using runner::platform::to_wide;

// bash's statuses for a command it cannot run.
constexpr int kNotFound = 127;
constexpr int kCannotRun = 126;

int refuse(const std::string& why, int status = 2) {
  std::fprintf(stderr, "bash (test double): %s\n", why.c_str());
  return status;
}

// The script's words, with "|" as a word of its own; nullopt when a quote
// is left open.
std::optional<std::vector<std::string>> split_words(std::string_view script) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < script.size()) {
    if (script[at] == ' ') {
      ++at;
      continue;
    }
    if (script[at] == '|') {
      words.emplace_back("|");
      ++at;
      continue;
    }
    std::string word;
    while (at < script.size() && script[at] != ' ' && script[at] != '|') {
      if (script[at] == '\'') {
        const std::size_t end = script.find('\'', at + 1);
        if (end == std::string_view::npos) return std::nullopt;
        word.append(script.substr(at + 1, end - at - 1));
        at = end + 1;
      } else if (script[at] == '\\' && at + 1 < script.size()) {
        word += script[at + 1];
        at += 2;
      } else {
        word += script[at++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The program as CreateProcess takes it: a bare name is looked up on PATH.
std::wstring program_path(const std::string& program) {
  std::wstring wide;
  if (!to_wide(program, wide)) return {};
  if (wide.find_first_of(L"\\/:") != std::wstring::npos) return wide;
  wchar_t found[MAX_PATH] = {};
  if (::SearchPathW(nullptr, wide.c_str(), L".exe", MAX_PATH, found, nullptr) == 0) return {};
  return found;
}

int run(const std::vector<std::string>& command, const std::string& input) {
  const std::wstring application = program_path(command[0]);
  if (application.empty()) return refuse(command[0] + ": command not found", kNotFound);
  std::string line = golden::platform::quote_program_name(command[0]);
  for (std::size_t i = 1; i < command.size(); ++i) {
    line += ' ' + golden::platform::quote_argument(command[i]);
  }
  std::wstring wide_line;
  if (!to_wide(line, wide_line)) return refuse("the command line is not UTF-8");

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inheritable, 0)) return refuse("no pipe");
  // Only the child's end is inherited.
  ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read_end;
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(application.c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &child)) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return refuse(command[0] + ": cannot start it (error " + std::to_string(error) + ")",
                  missing ? kNotFound : kCannotRun);
  }
  ::CloseHandle(read_end);
  ::CloseHandle(child.hThread);
  // The program may end without reading: what it left unread is dropped.
  DWORD written = 0;
  (void)::WriteFile(write_end, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  ::CloseHandle(write_end);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  ::CloseHandle(child.hProcess);
  std::int32_t status = 0;
  std::memcpy(&status, &code, sizeof status);
  return status;
}

}  // namespace

// The arguments arrive in UTF-8: the program carries the UTF-8 code-page
// manifest.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 2 || args[0] != "-c") return refuse("only -c '<script>' is understood");
  const auto words = split_words(args[1]);
  if (!words) return refuse("a quote is left open");
  const std::vector<std::string>& w = *words;
  std::size_t first = 0;
  std::string input;
  if (w.size() >= 3 && w[0] == "echo" && w[2] == "|") {
    input = w[1] + "\n";
    first = 3;
  } else if (w.size() >= 4 && w[0] == "printf" && w[1] == "%s" && w[3] == "|") {
    input = w[2];
    first = 4;
  } else {
    return refuse("only \"echo '<text>' | <program> <arguments>\" is understood");
  }
  const std::vector<std::string> command(w.begin() + static_cast<std::ptrdiff_t>(first), w.end());
  if (command.empty()) return refuse("no program after the pipe");
  for (const std::string& word : command) {
    if (word == "|") return refuse("only one pipe is understood");
  }
  return run(command, input);
}
