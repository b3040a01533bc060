// The console of Windows: standard output written byte for byte through its
// handle, told apart from a terminal, and coloured through a console's text
// attributes only, never with bytes in the output.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runner/console_output.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/terminal_colors.hpp"
#include "runner/platform/testing.hpp"
#include "runner/report_testing.hpp"

namespace runner {
namespace {

// Points the standard output handle elsewhere for the object's lifetime.
class StdoutHandleAs {
 public:
  explicit StdoutHandleAs(HANDLE handle) : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StdoutHandleAs() { ::SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
  StdoutHandleAs(const StdoutHandleAs&) = delete;
  StdoutHandleAs& operator=(const StdoutHandleAs&) = delete;

 private:
  HANDLE saved_;
};

// A pipe large enough for everything a test writes, read back whole.
class CapturePipe {
 public:
  CapturePipe() { EXPECT_TRUE(::CreatePipe(&read_, &write_, nullptr, 1 << 20)); }
  ~CapturePipe() {
    ::CloseHandle(read_);
    if (write_ != nullptr) ::CloseHandle(write_);
  }
  CapturePipe(const CapturePipe&) = delete;
  CapturePipe& operator=(const CapturePipe&) = delete;

  HANDLE write_end() const { return write_; }
  std::string take() {
    ::CloseHandle(write_);
    write_ = nullptr;
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(read_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      bytes.append(buffer, count);
    }
    return bytes;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WindowsConsole, WritesBytesAsTheyAre) {
  const std::string bytes("line\nother\r\nnul \0 high \xff end\n", 29);
  CapturePipe pipe;
  {
    const StdoutHandleAs out(pipe.write_end());
    EXPECT_FALSE(platform::write_stdout(bytes));
    EXPECT_FALSE(platform::stdout_is_terminal());
  }
  EXPECT_EQ(pipe.take(), bytes);
}

TEST(WindowsConsole, NulIsNoTerminal) {
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  {
    const StdoutHandleAs out(nul);
    EXPECT_FALSE(platform::stdout_is_terminal());
    EXPECT_EQ(platform::open_terminal_colors(), nullptr);
  }
  ::CloseHandle(nul);
}

TEST(WindowsConsole, AClosedOutputIsAnError) {
  const StdoutHandleAs out(nullptr);
  EXPECT_EQ(platform::write_stdout("x"),
            std::error_code(ERROR_INVALID_HANDLE, std::system_category()));
}

// A report whose run start writes a plain word and the four coloured ones.
class SampleReport final : public testing::NullReport {
 public:
  explicit SampleReport(Output& out) : out_(out) {}
  std::error_code on_run_start(std::size_t, std::optional<std::uint64_t>) override {
    for (const Color color : {Color::Green, Color::Red, Color::Yellow, Color::Cyan}) {
      if (auto error = out_.write_colored("w", color)) return error;
    }
    return out_.write("\n");
  }

 private:
  Output& out_;
};

TEST(WindowsConsole, ColourToAPipePutsNoBytesInTheOutputWhateverTerm) {
  for (const char* term : {"xterm-256color", "dumb"}) {
    platform::testing::set_environment_variable("TERM", term);
    CapturePipe pipe;
    {
      const StdoutHandleAs out(pipe.write_end());
      RunSettings settings;
      settings.color = ColorMode::Always;
      const OwnedReport report = make_console_report(
          settings, [](Output& output) { return std::make_unique<SampleReport>(output); });
      EXPECT_FALSE(report.sink->on_run_start(1, std::nullopt));
    }
    EXPECT_EQ(pipe.take(), "wwww\n") << term;
  }
  platform::testing::remove_environment_variable("TERM");
}

// The attributes of the console cells from the start of the buffer.
std::vector<WORD> cell_attributes(HANDLE console, DWORD count) {
  std::vector<WORD> attributes(count);
  DWORD read = 0;
  ::ReadConsoleOutputAttribute(console, attributes.data(), count, COORD{0, 0}, &read);
  attributes.resize(read);
  return attributes;
}

HANDLE new_screen_buffer() {
  return ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
}

// Needs a console that keeps text attributes. Under Wine only a console
// made for a pseudo-terminal keeps them, so ctest runs this test apart, under
// script(1) (see golden_vesk_add_console_test in cmake/WindowsBuild.cmake).
constexpr const char* kNeedsAConsole =
    ": no console that keeps text attributes (under Wine, run the test with standard output a "
    "pseudo-terminal, as `script -qec \"wine runner_tests.exe ...\" /dev/null` does)";

TEST(ConsoleAttributes, ColoursThroughTheConsolesAttributesAndRestoresThem) {
  // A screen buffer of the console this process has (a new one if it has
  // none), written through the standard output handle.
  (void)::AllocConsole();  // fails, harmlessly, where there is one
  const HANDLE console = new_screen_buffer();
  ASSERT_NE(console, INVALID_HANDLE_VALUE) << "error " << ::GetLastError() << kNeedsAConsole;
  const WORD plain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_BLUE;
  ASSERT_TRUE(::SetConsoleTextAttribute(console, plain))
      << "error " << ::GetLastError() << kNeedsAConsole;
  {
    const StdoutHandleAs out(console);
    EXPECT_TRUE(platform::stdout_is_terminal());
    const auto colors = platform::open_terminal_colors();
    ASSERT_NE(colors, nullptr);
    EXPECT_FALSE(platform::write_stdout("a"));
    EXPECT_FALSE(colors->write_colored("ok", Color::Green));
    EXPECT_FALSE(colors->write_colored("F", Color::Red));
    EXPECT_FALSE(colors->write_colored("i", Color::Yellow));
    EXPECT_FALSE(colors->write_colored("b", Color::Cyan));
    EXPECT_FALSE(platform::write_stdout("z"));
  }
  const WORD background = BACKGROUND_BLUE;
  const std::vector<WORD> expected = {
      plain,
      background | FOREGROUND_GREEN,
      background | FOREGROUND_GREEN,
      background | FOREGROUND_RED,
      background | FOREGROUND_RED | FOREGROUND_GREEN,
      background | FOREGROUND_GREEN | FOREGROUND_BLUE,
      plain,
  };
  EXPECT_EQ(cell_attributes(console, 7), expected);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &info));
  EXPECT_EQ(info.wAttributes, plain);
  ::CloseHandle(console);
}

}  // namespace
}  // namespace runner
