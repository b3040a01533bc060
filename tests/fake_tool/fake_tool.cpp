// The fake tool: a program that the suite's own tests put where a tool is
// expected, doing what the description beside it says (behaviour.hpp). Its
// description is the file named like the program with ".fake" added
// (vesk.fake, vesk.exe.fake), written by the test that put the program
// there (install.hpp). Without one it says so on standard error and ends
// with 2, as a tool does with a command it does not know.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/fake_tool/behaviour.hpp"
#include "tests/fake_tool/system.hpp"
#include "tests/platform/paths.hpp"

namespace fake_tool {
namespace {

namespace fs = std::filesystem;
using golden::platform::utf8_path;
using golden::platform::utf8_text;

// The status of a fake that cannot do what its description says, or has
// none: a test sees it as a wrong exit code, with the reason on standard
// error.
constexpr int kUnusable = 2;

// Callable from any depth, even from inside the callback that system::spawn runs: the process ends
// here, so callers go on after the call as if the failed case could not occur.
[[noreturn]] void give_up(std::string_view why) {
  system::write_stderr("fake tool: " + std::string(why) + "\n");
  system::end_with(kUnusable);
}

// A file that cannot be opened gives nullopt, while an empty one gives an empty string; main needs
// the difference, since an empty description is still a description.
std::optional<std::string> read_bytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The mode chooses between adding to the file (app) and emptying it first (trunc). Binary keeps
// "\n" a single byte on Windows.
void write_bytes(const std::string& file, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream stream(utf8_path(file), std::ios::binary | mode);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one check covers opening,
  // writing and flushing. Left to the destructor, a failed flush would go unnoticed.
  if (!stream.flush()) give_up("cannot write " + file);
}

// An unset variable and an empty one look the same to the callers; a null pointer must not reach
// std::string.
std::string variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

// <variable>/<relative>, or <relative> alone for an empty variable name.
fs::path under(const std::string& name, const std::string& relative) {
  if (name.empty()) return utf8_path(relative);
  // With KIV_HOME=/tmp/k and "a/b" this is /tmp/k/a/b. When the variable is unset the left side is
  // empty, and the relative path again stands alone.
  return utf8_path(variable(name)) / utf8_path(relative);
}

std::int64_t number(const std::string& text) {
  const auto value = parse_number(text);
  if (!value) give_up("not a number: " + text);
  return *value;
}

// One call of the program, kept for the whole run: every rule is matched against the same joined
// line, and the steps of all rules share the standard input once it is read.
class Call {
 public:
  // The joined line no longer shows where arguments begin: the single argument "setup testid" and
  // the two arguments "setup" and "testid" give the same line, and so match the same rules. Args
  // steps use the separate arguments instead.
  Call(std::string self, std::vector<std::string> arguments)
      : self_(std::move(self)), arguments_(std::move(arguments)) {
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
      if (i > 0) line_ += ' ';
      line_ += arguments_[i];
    }
  }

  const std::string& line() const { return line_; }

  void take(const Step& step) {
    // Operands are taken by position, in the order the Verb list gives them, so a step must carry
    // as many as its verb needs.
    const std::vector<std::string>& operand = step.operands;
    switch (step.verb) {
      case Verb::Out: system::write_stdout(operand[0]); return;
      case Verb::Repeat: repeat(number(operand[0]), operand[1]); return;
      case Verb::Err: system::write_stderr(operand[0]); return;
      case Verb::Log:
        write_bytes(operand[0], operand[1] + ": " + line_ + "\n", std::ios::app);
        return;
      case Verb::Args: show_arguments(operand[0], operand[1]); return;
      case Verb::Stdin: system::write_stdout(input()); return;
      case Verb::Environment: show_environment(operand[0]); return;
      // The text is complete before the file is opened, so a log kept under HOME does not list
      // itself the first time, and a failed listing appends nothing.
      case Verb::Sight: write_bytes(operand[0], sight(), std::ios::app); return;
      case Verb::Touch: touch(under(operand[0], operand[1])); return;
      case Verb::ReadOnly:
        if (!system::make_read_only(utf8_text(under(operand[0], operand[1])))) {
          give_up("cannot make " + operand[1] + " read-only");
        }
        return;
      case Verb::Note: write_bytes(operand[0], variable(operand[1]), std::ios::trunc); return;
      case Verb::RenameSelf: rename_self(operand[0]); return;
      case Verb::Flood: flood(number(operand[0]), number(operand[1])); return;
      case Verb::Sleep: system::sleep_for(static_cast<int>(number(operand[0]))); return;
      case Verb::WaitFor: wait_for(utf8_path(operand[0])); return;
      case Verb::CountPipes: system::write_stdout(std::to_string(system::count_pipes())); return;
      case Verb::Spawn: spawn(operand[0], operand[1], true); return;
      case Verb::Detach: spawn(operand[0], operand[1], false); return;
      // No return is needed after this case or the next: neither function comes back.
      case Verb::Exit: system::end_with(number(operand[0]));
      case Verb::Crash: system::crash();
    }
  }

 private:
  // Standard input, read once, when a step first needs it.
  const std::string& input() {
    // The stream can be read to its end only once, so the bytes are kept: a Stdin step followed by
    // a Sight step shows the same input in both.
    if (!input_) input_ = system::read_stdin();
    return *input_;
  }

  void show_arguments(const std::string& before, const std::string& after) const {
    std::string text;
    for (const std::string& argument : arguments_) {
      text += before;
      text += argument;
      text += after;
    }
    system::write_stdout(text);
  }

  // Compares whole "NAME=value" entries with the prefix, so "kiv_" finds KIV_HOME and an empty
  // prefix finds every entry. A NUL ends each one because a value may itself hold line breaks.
  static void show_environment(const std::string& prefix) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::string text;
    for (const std::string& entry : system::environment()) {
      // The size is checked first, as std::equal would otherwise read past the end of an entry
      // shorter than the prefix.
      if (entry.size() >= prefix.size() &&
          std::equal(prefix.begin(), prefix.end(), entry.begin(),
                     [&](char a, char b) { return lower(a) == lower(b); })) {
        text += entry;
        text += '\0';
      }
    }
    system::write_stdout(text);
  }

  std::string sight() {
    const std::string home = variable("HOME");
    std::string text = "args=" + line_ + "\n";
    for (const char* name : {"HOME", "USERPROFILE", "KIV_HOME", "VESK", "LIVE"}) {
      text += std::string(name) + "=" + variable(name) + "\n";
    }
    // A missing settings file is no failure: it shows as an empty value.
    const auto settings = read_bytes(utf8_path(home) / ".claude" / "settings.json");
    text += "settings=" + settings.value_or("") + "\n";
    text += "stdin=" + input() + "|\n";
    std::vector<std::string> entries = {"."};
    std::error_code error;
    // An error while opening or advancing ends the loop and stays in `error`, which is checked
    // below, so a partial listing is never returned.
    for (auto it = fs::recursive_directory_iterator(utf8_path(home), error);
         !error && it != fs::end(it); it.increment(error)) {
      const std::u8string relative =
          it->path().lexically_relative(utf8_path(home)).generic_u8string();
      entries.push_back("./" + std::string(relative.begin(), relative.end()));
    }
    if (error) give_up("cannot list " + home);
    // The directory order is up to the system; sorting by bytes makes the text repeatable and puts
    // "." first, being a prefix of all the others.
    std::sort(entries.begin(), entries.end());
    text += "home=";
    for (const std::string& entry : entries) text += entry + " ";
    return text + "\n";
  }

  // Directories that already exist are fine, and a file that already exists is emptied.
  static void touch(const fs::path& file) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) give_up("cannot make the directories of " + utf8_text(file));
    write_bytes(utf8_text(file), "", std::ios::trunc);
  }

  // Only the program moves; the description keeps its name. self_ keeps the old path, so a later
  // Spawn or Detach step still asks for that one.
  void rename_self(const std::string& suffix) const {
    std::error_code error;
    fs::rename(utf8_path(self_), utf8_path(self_ + suffix), error);
    if (error) give_up("cannot rename " + self_ + ": " + error.message());
  }

  // In chunks of about a mebibyte: the output may be large.
  static void repeat(std::int64_t times, const std::string& bytes) {
    // An empty text counts as one byte, to keep the division below from dividing by zero.
    const auto size = static_cast<std::int64_t>(std::max<std::size_t>(bytes.size(), 1));
    // At least one copy per chunk, for a text longer than a mebibyte. For "ab" it is 524288
    // copies.
    const std::int64_t per_chunk = std::max<std::int64_t>(1, (std::int64_t{1} << 20) / size);
    std::string chunk;
    for (std::int64_t i = 0; i < per_chunk; ++i) chunk += bytes;
    // 600000 times "ab" writes one full chunk of 1048576 bytes, then the first 151424 bytes of it
    // for the 75712 copies left. Zero or negative times write nothing.
    for (std::int64_t left = times; left > 0; left -= per_chunk) {
      system::write_stdout(
          left >= per_chunk
              ? std::string_view(chunk)
              : std::string_view(chunk).substr(0, static_cast<std::size_t>(left) * bytes.size()));
    }
  }

  // The two streams take turns, so a reader that drains just one of them leaves this process
  // blocked once the other's pipe is full.
  static void flood(std::int64_t times, std::int64_t size) {
    const std::string zeros(static_cast<std::size_t>(size), '\0');
    for (std::int64_t i = 0; i < times; ++i) {
      system::write_stdout(zeros);
      system::write_stderr(zeros);
    }
  }

  static void wait_for(const fs::path& file) {
    std::error_code error;
    // 6000 waits of 10 ms make the minute. Running out of time is not reported: the next step runs
    // as if the file had come. An error from the check counts as "not there yet".
    for (int i = 0; i < 6000 && !fs::exists(file, error); ++i) system::sleep_for(10);
  }

  void spawn(const std::string& ids_file, const std::string& arguments, bool wait) const {
    std::vector<std::string> words;
    for (std::size_t start = 0;;) {
      const std::size_t space = arguments.find(' ', start);
      // At the last word `space` is npos and the length is far too large, which substr cuts to the
      // end of the text. "a b" gives "a" and "b"; two spaces in a row give an empty word between
      // them.
      words.push_back(arguments.substr(start, space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
    const bool started =
        system::spawn(self_, words, wait, [&](std::uint64_t own, std::uint64_t child) {
          // Whole or not at all, for a test that waits for the file.
          const std::string temporary = ids_file + ".new";
          write_bytes(temporary, std::to_string(own) + " " + std::to_string(child),
                      std::ios::trunc);
          std::error_code error;
          fs::rename(utf8_path(temporary), utf8_path(ids_file), error);
          if (error) give_up("cannot rename " + temporary);
        });
    if (!started) give_up("cannot start " + self_);
  }

  std::string self_;
  std::vector<std::string> arguments_;
  std::string line_;
  std::optional<std::string> input_;
};

}  // namespace
}  // namespace fake_tool

// The arguments arrive in UTF-8 (on Windows through the UTF-8 code-page
// manifest).
int main(int argc, char** argv) {
  using namespace fake_tool;
  // Asked of the system, not taken from argv[0], which is whatever the caller chose to pass.
  const std::string self = system::own_path();
  if (self.empty()) give_up("cannot find its own file");
  const std::string description = self + ".fake";
  const auto text = read_bytes(golden::platform::utf8_path(description));
  if (!text) give_up("no behaviour described in " + description);
  std::string error;
  const auto behaviour = parse_behaviour(*text, error);
  if (!behaviour) give_up(description + ": " + error);
  Call call(self, std::vector<std::string>(argv + 1, argv + argc));
  for (const Rule& rule : behaviour->rules()) {
    if (!rule.applies_to(call.line())) continue;
    // An Exit or Crash step does not return, so it also cuts off the rules that follow. With a log
    // step for every call and then exit 6 for "setup testid", that call is logged first and ends
    // with 6.
    for (const Step& step : rule.steps.list()) call.take(step);
  }
  return 0;
}
