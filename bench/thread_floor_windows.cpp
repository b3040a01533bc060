// The thread floor on Windows: what a fresh thread per test costs with
// nothing else. Creates, names and joins COUNT system threads with the
// worker stack size, at most two running at once, each named as the
// generated suites name their tests.
//
//     thread_floor COUNT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>

#include "runner/platform/system_function_windows.hpp"

namespace {

constexpr SIZE_T kStackSize = 2 * 1024 * 1024;
constexpr std::size_t kAtOnce = 2;
// The runner cuts thread names to the 15 bytes that other systems keep.
constexpr std::size_t kNameLength = 15;

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Looked up, as the runner does: mingw-w64's headers lack it.
SetThreadDescriptionFunction set_thread_description() {
  return runner::platform::system_function<SetThreadDescriptionFunction>(L"kernel32.dll",
                                                                         "SetThreadDescription");
}

const SetThreadDescriptionFunction describe = set_thread_description();

struct Worker {
  HANDLE thread = nullptr;
  wchar_t name[48] = {};
};

DWORD WINAPI run(void* arg) {
  wchar_t* name = static_cast<Worker*>(arg)->name;
  name[kNameLength] = L'\0';
  if (describe != nullptr) (void)describe(::GetCurrentThread(), name);
  return 0;
}

void join(Worker& worker) {
  (void)::WaitForSingleObject(worker.thread, INFINITE);
  (void)::CloseHandle(worker.thread);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: thread_floor COUNT\n", stderr);
    return 2;
  }
  const unsigned long count = std::strtoul(argv[1], nullptr, 10);
  std::deque<Worker> running;
  for (unsigned long i = 0; i < count; ++i) {
    if (running.size() == kAtOnce) {
      join(running.front());
      running.pop_front();
    }
    Worker& worker = running.emplace_back();
    std::swprintf(worker.name, sizeof worker.name / sizeof worker.name[0], L"generated::case_%06lu",
                  i);
    // The size reserves the stack's address range, as the runner's workers do.
    worker.thread = ::CreateThread(nullptr, kStackSize, run, &worker,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (worker.thread == nullptr) {
      std::fprintf(stderr, "CreateThread failed: error %lu\n", ::GetLastError());
      return 1;
    }
  }
  for (Worker& worker : running) join(worker);
  return 0;
}
