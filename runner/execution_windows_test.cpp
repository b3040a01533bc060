// What running a test costs Windows beyond the test's own thread. Under Wine
// each kernel object is a trip to the system's server, a good share of what
// a trivial test costs, so a test should cost its thread and no other.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/execution.hpp"
#include "runner/platform/system_function_windows.hpp"
#include "runner/platform/thread.hpp"
#include "runner/runner.hpp"

namespace runner {
namespace {

// The system's list of open handles, as NtQuerySystemInformation gives it:
// Wine's GetProcessHandleCount says 0.
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004L);

struct HandleEntry {
  ULONG process_id;
  BYTE object_type;
  BYTE flags;
  USHORT value;
  void* object;
  ULONG access;
};

struct HandleList {
  ULONG count;
  HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

QuerySystemInformation query_system_information() {
  return platform::system_function<QuerySystemInformation>(L"ntdll.dll",
                                                           "NtQuerySystemInformation");
}

// The handles this process has open; 0 when the system does not tell.
std::size_t open_handles() {
  const QuerySystemInformation query = query_system_information();
  if (query == nullptr) {
    ADD_FAILURE() << "no NtQuerySystemInformation";
    return 0;
  }
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  LONG status = 0;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         nullptr)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) {
    ADD_FAILURE() << "NtQuerySystemInformation: status " << status;
    return 0;
  }
  HandleList list{};
  std::memcpy(&list, buffer.data(), sizeof list.count);
  const DWORD self = ::GetCurrentProcessId();
  std::size_t count = 0;
  for (ULONG at = 0; at < list.count; ++at) {
    HandleEntry entry{};
    const std::size_t offset = offsetof(HandleList, entries) + at * sizeof entry;
    if (offset + sizeof entry > buffer.size()) break;
    std::memcpy(&entry, buffer.data() + offset, sizeof entry);
    if (entry.process_id == self) ++count;
  }
  return count;
}

std::size_t handles_in_test = 0;
std::string name_in_test;

// Uses what a test's thread keeps of its own: its capture, and its name.
TestResult count_handles() {
  print_out("counted\n");
  name_in_test = std::string(current_thread_name());
  handles_in_test = open_handles();
  return std::nullopt;
}

FinishedCase run_counting(std::optional<std::size_t> before) {
  TestEntry entry;
  entry.info.name = "counts::handles";
  entry.test_fn = count_handles;
  // A queue of its own each time: its first hand-over is where a kernel
  // object would be made.
  const auto queue = std::make_shared<CompletionQueue>();
  std::optional<CaseHandle> handle = run_case(entry, 0, false, case_settings({}), queue);
  FinishedCase finished = queue->pop();
  join_case(std::move(handle), finished);
  if (before) {
    // Only the worker's own handle was open while the test ran, and none is
    // left, with the queue still there.
    EXPECT_EQ(handles_in_test, *before + 1);
    EXPECT_EQ(open_handles(), *before);
  }
  return finished;
}

TEST(RunCaseOnWindows, ATestCostsItsThreadAndNoOtherKernelObject) {
  // Whatever the process sets up once, on its first test, is not counted.
  (void)run_counting(std::nullopt);
  const FinishedCase finished = run_counting(open_handles());
  EXPECT_EQ(finished.outcome.kind, OutcomeKind::Ok);
  EXPECT_EQ(finished.output, "counted\n");
  EXPECT_EQ(name_in_test, "counts::handles");
}

TEST(ThreadSlotsOnWindows, ReadingOrSettingASlotKeepsTheLastError) {
  const void* const earlier = platform::thread_slot(platform::ThreadSlot::TestName);
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  platform::set_thread_slot(platform::ThreadSlot::TestName, &handles_in_test);
  EXPECT_EQ(platform::thread_slot(platform::ThreadSlot::TestName), &handles_in_test);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  platform::set_thread_slot(platform::ThreadSlot::TestName, earlier);
}

}  // namespace
}  // namespace runner
