// The spawn floor of the golden suite on Windows: as many process starts as
// the suite makes, two at a time (or AT_ONCE), each a program that does nothing, started
// with CreateProcessW with its three standard handles on pipes of its own
// that are read to their end, then waited for. No runner, no isolated homes,
// no job objects, no checks: what starting the processes costs alone.
//
//     spawn_floor [STARTS [AT_ONCE]]   (by default the golden suite's process starts, 2)
//     spawn_floor commands [AT_ONCE]
//
// With `commands`, the child commands that the nine scenarios start instead,
// as the POSIX floor runs them: each scenario in a home of its own with the
// settings file and the five variables, the pipelines through the bash on
// the search path; still no runner, no job objects, no golden files, no
// checks.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/golden_commands.hpp"

namespace {

// The suite's nine scenarios run eleven commands; the two pipelines start
// the shell, which starts the tool.
constexpr unsigned long kGoldenSuiteStarts = 13;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "%s failed: error %lu\n", what, ::GetLastError());
  std::exit(1);
}

// spawn_child.exe, beside this program.
std::wstring child_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) die("GetModuleFileNameW");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"spawn_child.exe";
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe make_pipe() {
  Pipe pipe;
  if (!::CreatePipe(&pipe.read, &pipe.write, nullptr, 0)) die("CreatePipe");
  return pipe;
}

void make_inheritable(HANDLE handle) {
  if (!::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    die("SetHandleInformation");
}

void read_to_end(HANDLE pipe) {
  char buffer[4096];
  DWORD count = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr)) {
  }
}

// One start: the child inherits exactly its three pipe ends (the other
// thread's children must not hold them open). `program` may be empty: then
// the command line's first word is looked for on the search path.
// `environment` is a block of UTF-16 entries, or empty for this process's.
DWORD start_one(const std::wstring& program, std::wstring command_line,
                std::wstring_view environment = {}) {
  Pipe input = make_pipe();
  Pipe output = make_pipe();
  Pipe errors = make_pipe();
  HANDLE inherited[3] = {input.read, output.write, errors.write};
  for (HANDLE handle : inherited) make_inheritable(handle);

  SIZE_T size = 0;
  (void)::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  const std::unique_ptr<char[]> storage(new char[size]);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
    die("InitializeProcThreadAttributeList");
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
    die("UpdateProcThreadAttribute");
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = input.read;
  info.StartupInfo.hStdOutput = output.write;
  info.StartupInfo.hStdError = errors.write;
  info.lpAttributeList = list;

  PROCESS_INFORMATION started{};
  void* const block = environment.empty() ? nullptr : const_cast<wchar_t*>(environment.data());
  if (!::CreateProcessW(program.empty() ? nullptr : program.c_str(), command_line.data(), nullptr,
                        nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                        block, nullptr, &info.StartupInfo, &started))
    die("CreateProcessW");
  ::DeleteProcThreadAttributeList(list);
  (void)::CloseHandle(started.hThread);
  for (HANDLE handle : {input.read, input.write, output.write, errors.write})
    (void)::CloseHandle(handle);

  // The children write at most a few lines, far less than a pipe holds, so
  // reading one output after the other cannot leave one blocked on a full
  // pipe.
  read_to_end(output.read);
  read_to_end(errors.read);
  (void)::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(started.hProcess, &code)) die("GetExitCodeProcess");
  for (HANDLE handle : {started.hProcess, output.read, errors.read}) (void)::CloseHandle(handle);
  return code;
}

void start_empty_program(const std::wstring& program) {
  const DWORD code = start_one(program, L"\"" + program + L"\"");
  if (code != 0) {
    std::fprintf(stderr, "spawn_child ended with %lu\n", code);
    std::exit(1);
  }
}

// --- The scenarios' commands ---

namespace fs = std::filesystem;

// The stand-in at the build's default tool path, in the platform's form and
// in the form the fixture writes into the settings and the variables.
const fs::path& tool_path() {
  static const fs::path path =
      fs::path(GOLDEN_VESK_PROJECT_DIR "/target/debug/vesk.exe").make_preferred();
  return path;
}

std::string tool_text() { return tool_path().generic_string(); }

std::wstring wide(const std::string& text) { return fs::path(text).wstring(); }

using Scenario = std::vector<bench::GoldenCommand>;

fs::path make_home(unsigned long index) {
  const fs::path home =
      fs::temp_directory_path() /
      ("spawn_floor_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(index));
  fs::create_directories(home / ".claude");
  std::ofstream(home / ".claude" / "settings.json", std::ios::binary)
      << bench::golden_settings(tool_text());
  return home;
}

// This process's environment without the five variables, then the five.
std::wstring environment_for(const fs::path& home) {
  const wchar_t* const names[] = {L"HOME=", L"USERPROFILE=", L"KIV_HOME=", L"VESK=", L"LIVE="};
  std::wstring block;
  wchar_t* const inherited = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    bool replaced = false;
    for (const wchar_t* name : names) {
      replaced = replaced || ::_wcsnicmp(entry, name, std::wcslen(name)) == 0;
    }
    if (!replaced) block.append(entry).push_back(L'\0');
  }
  (void)::FreeEnvironmentStringsW(inherited);
  const std::wstring tool = wide(tool_text());
  for (const std::wstring& entry :
       {L"HOME=" + home.wstring(), L"USERPROFILE=" + home.wstring(),
        L"KIV_HOME=" + (home / ".kiv").wstring(), L"VESK=" + tool, L"LIVE=" + tool + L" live"}) {
    block.append(entry).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// The scripts hold no double quote and no backslash, so double quotes
// around them are the whole of their quoting; the tool's arguments are plain
// words.
void run_scenario(const Scenario& scenario, unsigned long index) {
  const fs::path home = make_home(index);
  const std::wstring environment = environment_for(home);
  for (const bench::GoldenCommand& child : scenario) {
    if (child.through_bash) {
      (void)start_one(L"", L"bash -c \"" + wide(child.args[0]) + L"\"", environment);
      continue;
    }
    std::wstring command_line = L"\"" + tool_path().wstring() + L"\"";
    for (const std::string& arg : child.args) command_line += L" " + wide(arg);
    (void)start_one(tool_path().wstring(), std::move(command_line), environment);
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "commands") {
    const unsigned long at_once = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2;
    const std::vector<Scenario> table = bench::golden_commands(tool_text());
    std::atomic<unsigned long> next{0};
    auto worker = [&] {
      for (unsigned long i = next++; i < table.size(); i = next++) run_scenario(table[i], i);
    };
    std::vector<std::thread> workers;
    for (unsigned long i = 0; i < at_once; ++i) workers.emplace_back(worker);
    for (std::thread& thread : workers) thread.join();
    return 0;
  }
  const unsigned long total = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kGoldenSuiteStarts;
  const unsigned long at_once = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2;
  const std::wstring program = child_path();
  std::atomic<unsigned long> next{0};
  auto worker = [&] {
    for (unsigned long i = next++; i < total; i = next++) start_empty_program(program);
  };
  std::vector<std::thread> workers;
  for (unsigned long i = 0; i < at_once; ++i) workers.emplace_back(worker);
  for (std::thread& thread : workers) thread.join();
  return 0;
}
