/*
 * Checks what console reports really deliver to the standard output descriptor, and which errors
 * they return. The tests set TERM, build a report through make_console_report, and point the
 * descriptor at a temporary file or at /dev/full while an operation runs. TERM has to be set
 * before the report is made, because that is when the route is chosen. The use_color test needs
 * none of this and calls the function directly.
 */
#include "runner/console_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "runner/report_testing.hpp"
#include "test_aids/scoped_variable.hpp"

namespace runner {
namespace {

using test_aids::ScopedVariable;

// Points standard output at another file for the lifetime of the object.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int fd) : saved_(::dup(STDOUT_FILENO)) {
    // Text still in stdio's buffer belongs to the old target; without the flush it would end up in
    // the new file.
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutRedirect() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    // Marks the descriptor as given back, so the destructor does nothing after an explicit
    // restore().
    saved_ = -1;
  }

 private:
  int saved_;
};

// What `body` writes to standard output.
template <typename Body>
std::string captured_stdout(Body body) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  {
    // The inner scope puts standard output back before the file is read and compared.
    StdoutRedirect redirect(::fileno(file));
    body();
  }
  // The duplicated descriptor shares its file offset with `file`, so the writes left the position
  // at their end.
  std::rewind(file);
  std::string text;
  // `c` is an int so that a 0xFF byte stays distinct from EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// An error_code converts to true when it holds an error, so EXPECT_FALSE means that the write
// succeeded.
void write_sample(Output& out) {
  EXPECT_FALSE(out.write("test a ... "));
  EXPECT_FALSE(out.write_colored("ok", Color::Green));
  EXPECT_FALSE(out.write_colored("FAILED", Color::Red));
  EXPECT_FALSE(out.write_colored("i", Color::Yellow));
  EXPECT_FALSE(out.write_colored("bench", Color::Cyan));
  EXPECT_FALSE(out.write("\n"));
}

const std::string kPlainSample = "test a ... okFAILEDibench\n";

// A report whose run start writes the sample, and whose writes come back.
class SampleReport final : public testing::NullReport {
 public:
  explicit SampleReport(Output& out) : out_(out) {}
  // Write errors are checked inside write_sample, so this always returns success; on_test_start is
  // the operation that passes them on.
  std::error_code on_run_start(std::size_t, std::optional<std::uint64_t>) override {
    write_sample(out_);
    return {};
  }
  std::error_code on_test_start(const TestCaseInfo&, RunKind) override {
    if (auto error = out_.write("x")) return error;
    return out_.write_colored("ok", Color::Green);
  }

 private:
  Output& out_;
};

OwnedReport sample_report(bool use_color) {
  RunSettings settings;
  // Always rather than Auto, because standard output is a temporary file in these tests and Auto
  // would refuse colour there.
  settings.color = use_color ? ColorMode::Always : ColorMode::Never;
  return make_console_report(settings,
                             [](Output& out) { return std::make_unique<SampleReport>(out); });
}

TEST(ConsoleOutput, ColoursThroughTheTerminalDatabase) {
  // xterm-256color's setaf and sgr0 as its database entry gives them.
  const std::string reset = "\x1b(B\x1b[m";
  const ScopedVariable term("TERM", "xterm-256color");
  const std::string text = captured_stdout([] {
    const OwnedReport report = sample_report(true);
    ASSERT_FALSE(report.sink->on_run_start(1, std::nullopt));
  });
  EXPECT_EQ(text, "test a ... \x1b[32mok" + reset + "\x1b[31mFAILED" + reset + "\x1b[33mi" + reset +
                      "\x1b[36mbench" + reset + "\n");
}

// The first four cases ask for colour and fall back because of TERM; the last has a capable
// terminal but settings that refuse colour.
TEST(ConsoleOutput, PlainWhenTheTerminalCannotShowColour) {
  const struct {
    const char* label;
    std::optional<std::string> term;
    bool use_color;
  } cases[] = {
      {"unknown terminal", "unknown-terminal-xyz", true},
      {"TERM unset", std::nullopt, true},
      {"TERM empty", "", true},
      {"terminal without colours", "dumb", true},
      {"colour off", "xterm-256color", false},
  };
  for (const auto& c : cases) {
    const ScopedVariable term("TERM", c.term);
    const std::string text = captured_stdout([&] {
      const OwnedReport report = sample_report(c.use_color);
      // No explicit flush is needed: the wrapper around the sample report writes the gathered text
      // before on_run_start returns.
      ASSERT_FALSE(report.sink->on_run_start(1, std::nullopt));
    });
    EXPECT_EQ(text, kPlainSample) << c.label;
  }
}

// Every write to /dev/full fails with ENOSPC. The two TERM values cover both routes: with colours
// the first write of "x" fails at once, while on the buffered route both pieces are accepted and
// the error comes from the flush afterwards.
TEST(ConsoleOutput, WriteErrorsComeBack) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const char* term : {"xterm-256color", "unknown-terminal-xyz"}) {
    const ScopedVariable variable("TERM", term);
    const OwnedReport report = sample_report(true);
    std::error_code error;
    {
      // Redirected for this one call only, so a failed expectation below prints to the real
      // standard output.
      StdoutRedirect redirect(full);
      error = report.sink->on_test_start(TestCaseInfo{}, RunKind::Test);
    }
    EXPECT_EQ(error, std::error_code(ENOSPC, std::system_category())) << term;
  }
  ::close(full);
}

TEST(UseColor, FollowsTheModeAndCapture) {
  RunSettings settings;
  settings.color = ColorMode::Always;
  // This value would switch Auto off, so the expectation shows that Always ignores it.
  settings.no_capture = true;
  EXPECT_TRUE(use_color(settings));
  settings.color = ColorMode::Never;
  settings.no_capture = false;
  EXPECT_FALSE(use_color(settings));
  settings.color = ColorMode::Auto;
  // With no_capture set, Auto is false before the terminal is asked about, so the result is the
  // same wherever the test runs.
  settings.no_capture = true;
  EXPECT_FALSE(use_color(settings));
}

}  // namespace
}  // namespace runner
