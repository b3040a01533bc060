// The process seam on Windows: starting, draining and ending a child; process.cpp lists it.
#include <windows.h>

#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/platform/wide_text.hpp"
#include "tests/platform/handle_windows.hpp"
#include "tests/platform/process.hpp"
#include "tests/platform/quoting.hpp"
#include "tests/platform/running_children.hpp"

namespace golden::platform {

// A started child: the process, and the job object that holds it with every
// process it starts. Its handles stay open while it is listed, so that it
// can always be ended through its job.
struct RunningChild {
  Handle process;
  Handle job;
};

void end_child(const RunningChild& child) noexcept {
  // The job: the child and what it started. The child too, in case it is
  // outside the job.
  (void)::TerminateJobObject(child.job.get(), 1);
  (void)::TerminateProcess(child.process.get(), 1);
}

void wait_until_exited(const RunningChild& child) noexcept {
  (void)::WaitForSingleObject(child.process.get(), INFINITE);
}

namespace {

using runner::platform::to_wide;

struct Pipe {
  Handle read;
  Handle write;
};

// Neither end is inheritable; the child's end is made so just for the
// child, which inherits only the handles listed for it (see Startup).
std::error_code make_pipe(Pipe& pipe) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return runner::last_os_error();
  pipe.read.reset(read);
  pipe.write.reset(write);
  return {};
}

std::error_code make_inheritable(const Handle& handle) {
  if (!::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return runner::last_os_error();
  }
  return {};
}

// The program's file: a name without a directory is looked up on PATH (as
// the shell does, not in the places CreateProcess would try first), with
// ".exe" added when it has no extension.
std::error_code find_program(const std::string& program, std::wstring& path) {
  if (program.empty()) return {ERROR_FILE_NOT_FOUND, std::system_category()};
  std::wstring wide;
  if (!to_wide(program, wide)) return runner::last_os_error();
  if (wide.find_first_of(L"\\/:") != std::wstring::npos) {
    path = std::move(wide);
    return {};
  }
  const DWORD search_size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring search(search_size, L'\0');
  if (search_size > 0) {
    search.resize(::GetEnvironmentVariableW(L"PATH", search.data(), search_size));
  }
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::SearchPathW(search.empty() ? L"" : search.c_str(), wide.c_str(), L".exe",
                                       static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0) return {ERROR_FILE_NOT_FOUND, std::system_category()};
    if (length < found.size()) {
      found.resize(length);
      path = std::move(found);
      return {};
    }
    found.resize(length);
  }
}

bool same_name(std::wstring_view entry, std::wstring_view name) {
  // Names of variables on Windows are compared without regard to case.
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         ::CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The child's environment block: the inherited variables without the added
// names, then the added ones in their order, each "name=value" ending in a
// NUL, and one more NUL at the end.
std::error_code child_environment(const std::vector<std::pair<std::string, std::string>>& added,
                                  std::wstring& block) {
  std::vector<std::wstring> entries;
  const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> inherited(
      ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
  for (const wchar_t* entry = inherited.get(); entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  for (const auto& variable : added) {
    std::wstring name;
    std::wstring value;
    if (!to_wide(variable.first, name) || !to_wide(variable.second, value))
      return runner::last_os_error();
    std::erase_if(entries, [&name](const std::wstring& entry) { return same_name(entry, name); });
    entries.push_back(name + L"=" + value);
  }
  block.clear();
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return {};
}

// The child inherits exactly its three pipe ends: with many children
// started at once, a child that inherited another's pipe end would keep
// that one's output open after it ended.
class Startup {
 public:
  std::error_code prepare(HANDLE input, HANDLE output, HANDLE errors) {
    handles_[0] = input;
    handles_[1] = output;
    handles_[2] = errors;
    SIZE_T size = 0;
    (void)::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.reset(new char[size]);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return runner::last_os_error();
    info_.lpAttributeList = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                     sizeof handles_, nullptr, nullptr)) {
      return runner::last_os_error();
    }
    info_.StartupInfo.cb = sizeof info_;
    info_.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info_.StartupInfo.hStdInput = input;
    info_.StartupInfo.hStdOutput = output;
    info_.StartupInfo.hStdError = errors;
    return {};
  }
  Startup() = default;
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;
  ~Startup() {
    if (info_.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(info_.lpAttributeList);
  }

  STARTUPINFOW* info() { return &info_.StartupInfo; }

 private:
  HANDLE handles_[3] = {};
  std::unique_ptr<char[]> storage_;
  STARTUPINFOEXW info_{};
};

// Reads one output to its end into `bytes`. A failed read drops what that
// output had; the end of the pipe is the end of the output.
void read_to_end(HANDLE pipe, std::string& bytes) {
  // On the heap: this may run on a test's worker thread, whose stack may be
  // small (THREAD_MIN_STACK).
  constexpr DWORD kChunk = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    DWORD count = 0;
    if (::ReadFile(pipe, buffer.get(), kChunk, &count, nullptr)) {
      bytes.append(buffer.get(), count);
      continue;
    }
    if (::GetLastError() != ERROR_BROKEN_PIPE) bytes.clear();
    return;
  }
}

// Whether closing the job's last handle ends every process in it. Set while
// the child runs, so that a suite ended from outside (TerminateProcess, as
// ctest's time limit or a cancelled job does) takes its running tools and
// what they started along; cleared once the child has exited, so that what
// it left running is not ended with the handle.
std::error_code end_with_last_handle(HANDLE job, bool end) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = end ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return runner::last_os_error();
  }
  return {};
}

// Starts the child suspended, puts it into a job of its own, then lets it
// run: nothing it starts can escape the job.
std::error_code spawn(const std::wstring& application, std::wstring& command_line,
                      std::wstring& environment, Startup& startup, RunningChild& child) {
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return runner::last_os_error();
  if (auto error = end_with_last_handle(job.get(), true)) return error;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(
          application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
          CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
          environment.data(), nullptr, startup.info(), &started)) {
    return runner::last_os_error();
  }
  Handle process(started.hProcess);
  const Handle thread(started.hThread);
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    const std::error_code error = runner::last_os_error();
    (void)::TerminateProcess(process.get(), 1);
    (void)::WaitForSingleObject(process.get(), INFINITE);
    return error;
  }
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    const std::error_code error = runner::last_os_error();
    (void)::TerminateJobObject(job.get(), 1);
    (void)::WaitForSingleObject(process.get(), INFINITE);
    return error;
  }
  child.process = std::move(process);
  child.job = std::move(job);
  return {};
}

}  // namespace

std::error_code run_process(const ProcessRequest& request, ProcessResult& result) {
  std::wstring application;
  if (auto error = find_program(request.program, application)) return error;
  std::string line = quote_program_name(request.program);
  for (const std::string& arg : request.args) line += ' ' + quote_argument(arg);
  std::wstring command_line;
  if (!to_wide(line, command_line)) return runner::last_os_error();
  std::wstring environment;
  if (auto error = child_environment(request.added_env, environment)) return error;

  Pipe input;
  Pipe output;
  Pipe errors;
  for (Pipe* pipe : {&input, &output, &errors}) {
    if (auto error = make_pipe(*pipe)) return error;
  }
  for (const Handle* end : {&input.read, &output.write, &errors.write}) {
    if (auto error = make_inheritable(*end)) return error;
  }
  Startup startup;
  if (auto error = startup.prepare(input.read.get(), output.write.get(), errors.write.get())) {
    return error;
  }

  const auto child = std::make_shared<RunningChild>();
  if (auto error = start_listed(
          child, [&] { return spawn(application, command_line, environment, startup, *child); })) {
    return error;
  }

  // Only the child keeps these ends: closing them here lets the reads below
  // end when the child does, and gives the child end of input at once.
  input.read.reset();
  input.write.reset();
  output.write.reset();
  errors.write.reset();

  result.stdout_bytes.clear();
  result.stderr_bytes.clear();
  {
    // Standard error on a thread of its own, standard output here: a child
    // that fills one pipe is never left blocked while the other is read.
    std::thread error_reader(
        [&errors, &result] { read_to_end(errors.read.get(), result.stderr_bytes); });
    read_to_end(output.read.get(), result.stdout_bytes);
    error_reader.join();
  }

  std::error_code wait_error;
  if (::WaitForSingleObject(child->process.get(), INFINITE) == WAIT_FAILED) {
    wait_error = runner::last_os_error();
  }
  DWORD code = 0;
  if (!wait_error && !::GetExitCodeProcess(child->process.get(), &code))
    wait_error = runner::last_os_error();
  forget(*child);
  // What the child left running is the tool's affair. Failing to clear the
  // limit only ends those processes with the job's handle below.
  (void)end_with_last_handle(child->job.get(), false);
  // The whole 32 bits, read as signed: 0xC0000005 is -1073741819.
  std::int32_t exit_code = 0;
  std::memcpy(&exit_code, &code, sizeof exit_code);
  result.exit_code = exit_code;
  return wait_error;
}

const char* executable_suffix() { return ".exe"; }

}  // namespace golden::platform
