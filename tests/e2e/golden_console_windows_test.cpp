// The golden suite seen from outside where only Windows can look.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/testing.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/suites.hpp"
#include "tests/fake_tool/install.hpp"
#include "tests/platform/paths.hpp"
#include "tests/windows/process_gone.hpp"

namespace e2e {
namespace {

TEST(GoldenConsole, WithoutAStandardOutputTheRunIsAnError) {
  // No handle at all: the first write fails with ERROR_INVALID_HANDLE. The
  // system's message is not pinned (Wine's differs from Windows'): it is
  // what the system says, whole.
  const ProgramResult result =
      run_suite(Suite::Golden, {"--exact", "golden_setup"}, {}, OutputWiring::OutNone);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err,
            "error: io error when listing tests: Os { code: 6, kind: Uncategorized, "
            "message: \"" +
                runner::platform::testing::message_of_the_system(ERROR_INVALID_HANDLE) + "\" }\n");
}

// A tool whose setup leaves a read-only file in its home, notes the home in
// <ids>.home, and starts a process of its own that waits a minute, writing
// both process ids into <ids> and waiting for it; whose list waits until
// then and ends with 3.
std::filesystem::path lingering_tool(const test_aids::ScratchDirectory& directory,
                                     const std::string& ids) {
  const std::filesystem::path program = directory.path() / "vesk.exe";
  fake_tool::install(program,
                     fake_tool::Behaviour()
                         .on("setup testid", fake_tool::Steps()
                                                 .touch("HOME", "locked")
                                                 .read_only("HOME", "locked")
                                                 .note(ids + ".home", "HOME")
                                                 .spawn(ids, "wait"))
                         .on("wait", fake_tool::Steps().sleep(60000))
                         .on("list", fake_tool::Steps().wait_for(ids).err("No vesks.\n").exit(3)));
  return program;
}

TEST(GoldenConsole, FailFastLeavesNoToolOrHomeBehind) {
  // Setup's tool leaves a read-only file in its home and a process of its
  // own running; the list scenario fails once it does, and fail-fast ends
  // the run with setup still running.
  const test_aids::ScratchDirectory directory;
  const std::filesystem::path tmp = directory.path() / "tmp";
  std::filesystem::create_directory(tmp);
  const std::string ids = golden::platform::utf8_text(directory.path() / "ids");
  const std::filesystem::path program = lingering_tool(directory, ids);
  const ProgramResult result = run_suite(Suite::Golden,
                                         {"-Zunstable-options", "--fail-fast", "--test-threads",
                                          "2", "--exact", "golden_list_empty", "golden_setup"},
                                         {{"TEST_BOOTSTRAP", "1"},
                                          {"VESK_BINARY", golden::platform::utf8_text(program)},
                                          {"TMP", golden::platform::utf8_text(tmp)}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(result.out.find("test golden_list_empty ... FAILED"), std::string::npos) << result.out;
  // No home is left in the temporary directory, and neither the tool nor
  // the process it started runs on.
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  std::ifstream home_record(golden::platform::utf8_path(ids + ".home"));
  std::string home;
  std::getline(home_record, home);
  EXPECT_EQ(golden::platform::utf8_path(home).parent_path(), tmp) << home;
  std::ifstream listed(golden::platform::utf8_path(ids));
  DWORD tool = 0;
  DWORD started = 0;
  ASSERT_TRUE(listed >> tool >> started);
  EXPECT_TRUE(golden::testing::process_is_gone(tool)) << "process " << tool;
  EXPECT_TRUE(golden::testing::process_is_gone(started)) << "process " << started;
}

TEST(GoldenConsole, ASuiteEndedFromOutsideEndsTheToolItRuns) {
  // Setup's tool starts a process of its own and waits for it, which waits
  // for a file that never comes; the suite is then ended as ctest's time
  // limit or a cancelled CI job ends it.
  const test_aids::ScratchDirectory directory;
  const std::filesystem::path tmp = directory.path() / "tmp";
  std::filesystem::create_directory(tmp);
  const std::filesystem::path ids = directory.path() / "ids";
  const std::filesystem::path program = lingering_tool(directory, golden::platform::utf8_text(ids));
  const ProgramResult result = run_suite(
      Suite::Golden, {"--exact", "golden_setup"},
      {{"VESK_BINARY", golden::platform::utf8_text(program)},
       {"TMP", golden::platform::utf8_text(tmp)}},
      OutputWiring::Separate, [&ids](int pid) {
        for (int i = 0; i < 6000 && !std::filesystem::exists(ids); ++i) ::Sleep(10);
        const HANDLE suite = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
        ASSERT_NE(suite, nullptr);
        EXPECT_TRUE(::TerminateProcess(suite, 7));
        ::CloseHandle(suite);
      });
  EXPECT_EQ(result.exit_code, 7);
  std::ifstream listed(ids);
  DWORD tool = 0;
  DWORD started = 0;
  ASSERT_TRUE(listed >> tool >> started);
  EXPECT_TRUE(golden::testing::process_is_gone(tool)) << "process " << tool;
  EXPECT_TRUE(golden::testing::process_is_gone(started)) << "process " << started;
}

// The program's manifest, as Windows reads it when it starts the program.
std::string manifest_of(const std::string& program) {
  std::wstring path(program.begin(), program.end());
  const HMODULE image = ::LoadLibraryExW(path.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) return "cannot load " + program;
  std::string text;
  // 1 is CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 is RT_MANIFEST.
  if (const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (const HGLOBAL loaded = ::LoadResource(image, found)) {
      text.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(image, found));
    }
  }
  ::FreeLibrary(image);
  return text;
}

TEST(GoldenConsole, ProgramsTakeUtf8AndLongPaths) {
  const std::string fake = golden::platform::utf8_text(fake_tool::built_program());
  for (const std::string program : {GOLDEN_VESK_PATH, SAMPLE_SUITE_PATH, fake.c_str()}) {
    const std::string manifest = manifest_of(program);
    EXPECT_NE(manifest.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                            "WindowsSettings\">UTF-8</activeCodePage>"),
              std::string::npos)
        << program << ":\n"
        << manifest;
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"),
              std::string::npos)
        << program << ":\n"
        << manifest;
  }
}

// The names in the directory, through the system's own search: the C++
// library's directory iteration under mingw-w64 cannot go past MAX_PATH
// characters.
std::vector<std::wstring> names_in(const std::filesystem::path& directory) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW((directory.native() + L"\\*").c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot list " << directory << ": error " << ::GetLastError();
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

TEST(GoldenConsole, HomesUnderATemporaryDirectoryPastMaxPath) {
  // Bazel's TEST_TMPDIR values run long: the homes and the tool's state in
  // them pass the 260 characters of a Windows path.
  const test_aids::ScratchDirectory directory;
  std::filesystem::path tmp = directory.path();
  while (tmp.native().size() <= 270) tmp /= std::wstring(50, L't');
  std::filesystem::create_directories(tmp);
  const ProgramResult result =
      run_suite(Suite::Golden, {}, {{"TEST_TMPDIR", golden::platform::utf8_text(tmp)}},
                OutputWiring::Separate, [](int pid) {
                  // A suite that hangs fails the test instead of holding it.
                  const HANDLE suite = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                                     static_cast<DWORD>(pid));
                  if (suite == nullptr) return;  // it has ended
                  if (::WaitForSingleObject(suite, 120000) == WAIT_TIMEOUT) {
                    ADD_FAILURE() << "the suite was still running after two minutes";
                    (void)::TerminateProcess(suite, 1);
                  }
                  ::CloseHandle(suite);
                });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("test result: ok. 9 passed;"), std::string::npos) << result.out;
  EXPECT_EQ(names_in(tmp), std::vector<std::wstring>()) << "homes left behind";
}

// Points the standard output and error handles at `handle` for the object's
// lifetime: what a program started with OutputWiring::Inherited then gets.
class StandardOutputsAs {
 public:
  explicit StandardOutputsAs(HANDLE handle)
      : out_(::GetStdHandle(STD_OUTPUT_HANDLE)), err_(::GetStdHandle(STD_ERROR_HANDLE)) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
    ::SetStdHandle(STD_ERROR_HANDLE, handle);
  }
  ~StandardOutputsAs() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
    ::SetStdHandle(STD_ERROR_HANDLE, err_);
  }
  StandardOutputsAs(const StandardOutputsAs&) = delete;
  StandardOutputsAs& operator=(const StandardOutputsAs&) = delete;

 private:
  HANDLE out_;
  HANDLE err_;
};

// One row of a console's screen buffer: its characters, without the blanks
// after the last one written, and their attributes.
struct ConsoleRow {
  std::wstring text;
  std::vector<WORD> attributes;
};

// The rows down to the cursor's.
std::vector<ConsoleRow> rows_of(HANDLE buffer) {
  std::vector<ConsoleRow> rows;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(buffer, &info)) {
    ADD_FAILURE() << "GetConsoleScreenBufferInfo: error " << ::GetLastError();
    return rows;
  }
  const DWORD width = static_cast<DWORD>(info.dwSize.X);
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    ConsoleRow row{std::wstring(width, L' '), std::vector<WORD>(width)};
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(buffer, row.text.data(), width, COORD{0, y}, &read);
    ::ReadConsoleOutputAttribute(buffer, row.attributes.data(), width, COORD{0, y}, &read);
    row.text.resize(row.text.find_last_not_of(L' ') + 1);
    row.attributes.resize(row.text.size());
    rows.push_back(std::move(row));
  }
  return rows;
}

// Where the row shows a result word "ok" that a coloured report colours: in
// a passing test's line and in the summary.
std::size_t result_word_at(std::wstring_view row) {
  if (row.starts_with(L"test result: ok.")) return 13;
  const std::size_t dots = row.find(L" ... ok");
  return row.starts_with(L"test ") && dots != std::wstring_view::npos ? dots + 5
                                                                      : std::wstring_view::npos;
}

// Needs a console that keeps text attributes: ctest runs it apart, under
// script(1) on Wine, as the runner's ConsoleAttributes tests.
constexpr const char* kNeedsAConsole =
    ": no console that keeps text attributes (under Wine, run the test with standard output a "
    "pseudo-terminal, as `script -qec \"wine e2e_tests.exe ...\" /dev/null` does)";

TEST(ConsoleAttributes, ThePassingRunsResultWordsAreGreenOnTheConsole) {
  (void)::AllocConsole();  // fails, harmlessly, where there is one
  const WORD plain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_BLUE;
  const WORD green = BACKGROUND_BLUE | FOREGROUND_GREEN;
  for (const char* color : {"auto", "never"}) {
    SCOPED_TRACE(color);
    // A screen buffer of its own, which holds only the suite's output.
    const HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer, INVALID_HANDLE_VALUE) << "error " << ::GetLastError() << kNeedsAConsole;
    ASSERT_TRUE(::SetConsoleTextAttribute(buffer, plain))
        << "error " << ::GetLastError() << kNeedsAConsole;
    ProgramResult result;
    {
      const StandardOutputsAs outputs(buffer);
      result = run_suite(Suite::Golden, {"--color", color}, {}, OutputWiring::Inherited);
    }
    EXPECT_EQ(result.exit_code, 0);
    int words = 0;
    for (const ConsoleRow& row : rows_of(buffer)) {
      std::vector<WORD> expected(row.text.size(), plain);
      if (const std::size_t word = result_word_at(row.text); word != std::wstring::npos) {
        ++words;
        if (std::string_view(color) == "auto") expected[word] = expected[word + 1] = green;
      }
      EXPECT_EQ(row.attributes, expected) << std::string(row.text.begin(), row.text.end());
    }
    // Nine results and the summary.
    EXPECT_EQ(words, 10);
    ::CloseHandle(buffer);
  }
}

TEST(GoldenConsole, TheNullDeviceIsADestinationOfTheTestProtocolLikeAnyOther) {
  // Written in place, never renamed onto or removed: a passing run passes.
  // The runner's JSON file follows the same rules.
  const ProgramResult result = run_suite(Suite::Golden, {"--exact", "golden_setup"},
                                         {{"XML_OUTPUT_FILE", "NUL"},
                                          {"TEST_PREMATURE_EXIT_FILE", "NUL"},
                                          {"RUNNER_JSON_FILE", "NUL"},
                                          {"RUNNER_JUNIT_DETAIL", "1"}});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0) << result.out;
}

// The detailed JUnit file gives the row's path with forward slashes, as CI
// servers match it against their checkout, though Windows registers it with
// backslashes; the JSON file beside it is the stream.
TEST(GoldenConsole, TheDetailedJunitFileGivesPathsWithForwardSlashes) {
  const test_aids::ScratchDirectory directory;
  const std::filesystem::path xml = directory.path() / "run.xml";
  const std::filesystem::path json = directory.path() / "run.json";
  const ProgramResult result = run_suite(Suite::Golden, {"--exact", "golden_setup"},
                                         {{"XML_OUTPUT_FILE", golden::platform::utf8_text(xml)},
                                          {"RUNNER_JSON_FILE", golden::platform::utf8_text(json)},
                                          {"RUNNER_JUNIT_DETAIL", "1"}});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0) << result.out;
  const std::string document = read_file(xml);
  EXPECT_NE(document.find(R"(<testcase classname="golden_vesk" name="golden_setup" time=")"),
            std::string::npos)
      << document;
  EXPECT_NE(document.find(R"(" file="tests/golden_vesk.cpp" line=")"), std::string::npos)
      << document;
  EXPECT_TRUE(read_file(json).starts_with(R"({ "type": "suite", "event": "started", )"));
}

}  // namespace
}  // namespace e2e
