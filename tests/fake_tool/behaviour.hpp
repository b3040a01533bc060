// What the fake tool does when it is called: the description a test writes
// beside a copy of the program (see install.hpp) and the program reads back.
//
// A description is a list of rules, each a condition on the call's
// arguments and the steps to take when it holds. The program goes through
// the rules in order and takes the steps of every rule that holds, until a
// step ends it (exit, crash); having gone through them all, it ends with 0.
// The same rules therefore run on every system: only the few steps that
// need the system (ending abnormally, starting children, counting pipes) are
// the system's.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake_tool {

// Every step, with the operands it takes. Texts are bytes, passed on as
// they are; a <variable>/<relative> pair names the file <relative> under
// the directory that the environment variable holds (the relative path
// alone when the variable's name is empty).
enum class Verb {
  Out,          // <bytes>: writes them to standard output
  Repeat,       // <times> <bytes>: writes them to standard output that many times
  Err,          // <bytes>: writes them to standard error
  Log,          // <file> <tag>: appends "<tag>: <arguments joined by spaces>\n"
  Args,         // <before> <after>: writes each argument between the two
  Stdin,        // writes standard input, read to its end, to standard output
  Environment,  // <prefix>: writes "NAME=value\0" for each variable whose name
                // starts with the prefix (ASCII letters in any case), in the
                // environment's order
  Sight,        // <file>: appends what a tool sees (see Steps::sight)
  Touch,        // <variable> <relative>: an empty file, with the directories above it
  ReadOnly,     // <variable> <relative>: makes the file read-only
  Note,         // <file> <variable>: writes the variable's value into the file
  RenameSelf,   // <suffix>: renames the program's own file, so it cannot start again
  Flood,        // <times> <size>: each time, <size> zero bytes to standard output,
                // then as many to standard error
  Sleep,        // <milliseconds>
  WaitFor,      // <file>: until the file exists, a minute at most
  CountPipes,   // writes how many pipes it holds beyond its standard streams
  Spawn,        // <file> <arguments>: starts itself with the arguments (split at
                // spaces) and no standard streams, writes "<its process id> <the
                // child's>" into the file (whole, through a rename), and waits
                // for the child
  Detach,       // <file> <arguments>: as Spawn, but leaves the child running
  Exit,         // <code>: ends with it: decimal, signed, or 0x<hex> (32 bits)
  Crash,        // ends abnormally: killed by a signal on POSIX systems, with
                // 0xC0000005 on Windows
};

struct Step {
  Verb verb;
  std::vector<std::string> operands;
};

// The steps of a rule, built in the order they are taken:
//   Steps().err("READY:testid\n").touch("KIV_HOME", "veskery/testid/ready").exit(6)
class Steps {
 public:
  Steps& out(std::string_view bytes) { return add(Verb::Out, {bytes}); }
  Steps& repeat(int times, std::string_view bytes) {
    return add(Verb::Repeat, {std::to_string(times), bytes});
  }
  Steps& err(std::string_view bytes) { return add(Verb::Err, {bytes}); }
  Steps& log(std::string_view file, std::string_view tag) { return add(Verb::Log, {file, tag}); }
  Steps& args(std::string_view before, std::string_view after) {
    return add(Verb::Args, {before, after});
  }
  Steps& stdin_bytes() { return add(Verb::Stdin, {}); }
  Steps& environment(std::string_view prefix) { return add(Verb::Environment, {prefix}); }
  // Appends, each on a line: "args=" and the arguments joined by spaces;
  // HOME, USERPROFILE, KIV_HOME, VESK and LIVE as "NAME=value"; "settings="
  // and the bytes of $HOME/.claude/settings.json; "stdin=", standard input
  // and "|"; "home=" and what $HOME holds as `find . | sort` lists it
  // ("." first, "./" before each path, forward slashes), each followed by a
  // space.
  Steps& sight(std::string_view file) { return add(Verb::Sight, {file}); }
  Steps& touch(std::string_view variable, std::string_view relative) {
    return add(Verb::Touch, {variable, relative});
  }
  Steps& read_only(std::string_view variable, std::string_view relative) {
    return add(Verb::ReadOnly, {variable, relative});
  }
  Steps& note(std::string_view file, std::string_view variable) {
    return add(Verb::Note, {file, variable});
  }
  Steps& rename_self(std::string_view suffix) { return add(Verb::RenameSelf, {suffix}); }
  Steps& flood(int times, int size) {
    return add(Verb::Flood, {std::to_string(times), std::to_string(size)});
  }
  Steps& sleep(int milliseconds) { return add(Verb::Sleep, {std::to_string(milliseconds)}); }
  Steps& wait_for(std::string_view file) { return add(Verb::WaitFor, {file}); }
  Steps& count_pipes() { return add(Verb::CountPipes, {}); }
  Steps& spawn(std::string_view file, std::string_view arguments) {
    return add(Verb::Spawn, {file, arguments});
  }
  Steps& detach(std::string_view file, std::string_view arguments) {
    return add(Verb::Detach, {file, arguments});
  }
  Steps& exit(std::int64_t code) { return add(Verb::Exit, {std::to_string(code)}); }
  Steps& exit(std::string_view code) { return add(Verb::Exit, {code}); }
  Steps& crash() { return add(Verb::Crash, {}); }

  Steps& add(Verb verb, std::initializer_list<std::string_view> operands);
  Steps& add(Verb verb, std::vector<std::string> operands);
  const std::vector<Step>& list() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

// Which calls a rule applies to, by their arguments joined with spaces.
enum class Match { Any, Call, AllBut };

struct Rule {
  Match match;
  std::string call;
  Steps steps;

  bool applies_to(std::string_view line) const;
};

class Behaviour {
 public:
  // A rule for exactly this call ("setup testid"), for every call but this
  // one, or for every call. Rules apply in the order they are added.
  Behaviour& on(std::string_view call, Steps steps) {
    return add(Match::Call, call, std::move(steps));
  }
  Behaviour& all_but(std::string_view call, Steps steps) {
    return add(Match::AllBut, call, std::move(steps));
  }
  Behaviour& always(Steps steps) { return add(Match::Any, "", std::move(steps)); }
  // The rules of `more` after these.
  Behaviour& then(const Behaviour& more);

  Behaviour& add(Match match, std::string_view call, Steps steps);
  const std::vector<Rule>& rules() const { return rules_; }

  // The description as the program reads it: a line per rule and per step,
  // its words separated by single spaces, each word with its spaces,
  // backslashes and bytes outside printable ASCII written \xNN.
  std::string text() const;

 private:
  std::vector<Rule> rules_;
};

// The description in `text`, or nullopt with the reason in `error`.
std::optional<Behaviour> parse_behaviour(std::string_view text, std::string& error);

// The number that an Exit, Flood, Repeat or Sleep step gives; nullopt when the text is
// none (an Exit's code in 32 bits read as signed).
std::optional<std::int64_t> parse_number(std::string_view text);

}  // namespace fake_tool
