// The spawn floor of the golden suite on Windows: as many process starts as
// the suite makes, two at a time (or AT_ONCE), each a program that does nothing, started
// with CreateProcessW with its three standard handles on pipes of its own
// that are read to their end, then waited for. No runner, no isolated homes,
// no job objects, no checks: what starting the processes costs alone.
//
//     spawn_floor [STARTS [AT_ONCE]]   (by default the golden suite's process starts, 2)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
// thread's children must not hold them open).
void start_one(const std::wstring& program) {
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

  std::wstring command_line = L"\"" + program + L"\"";
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &info.StartupInfo,
                        &started))
    die("CreateProcessW");
  ::DeleteProcThreadAttributeList(list);
  (void)::CloseHandle(started.hThread);
  for (HANDLE handle : {input.read, input.write, output.write, errors.write})
    (void)::CloseHandle(handle);

  // The child writes nothing, so reading one output after the other cannot
  // leave it blocked on a full pipe.
  read_to_end(output.read);
  read_to_end(errors.read);
  (void)::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(started.hProcess, &code)) die("GetExitCodeProcess");
  if (code != 0) {
    std::fprintf(stderr, "spawn_child ended with %lu\n", code);
    std::exit(1);
  }
  for (HANDLE handle : {started.hProcess, output.read, errors.read}) (void)::CloseHandle(handle);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long total = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kGoldenSuiteStarts;
  const unsigned long at_once = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2;
  const std::wstring program = child_path();
  std::atomic<unsigned long> next{0};
  auto worker = [&] {
    for (unsigned long i = next++; i < total; i = next++) start_one(program);
  };
  std::vector<std::thread> workers;
  for (unsigned long i = 0; i < at_once; ++i) workers.emplace_back(worker);
  for (std::thread& thread : workers) thread.join();
  return 0;
}
