// A stand-in for the real vesk tool, doing just what the golden scenarios
// rely on and nothing more: no daemon, no network. State lives under
// $KIV_HOME/veskery/<id>/ ($HOME/.kiv when KIV_HOME is unset).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "standin/binary_streams.hpp"
#include "standin/state_dirs.hpp"

namespace fs = std::filesystem;

namespace {

// main returns these as the exit status of the process.
constexpr int kOk = 0;
constexpr int kFailure = 1;  // the command could not do its work
constexpr int kUsage = 2;    // the command line is wrong

constexpr std::string_view kUsageText =
    "Usage: vesk <command> [arguments]\n"
    "Commands:\n"
    "  setup <id>                 register <id> and mark it ready\n"
    "  deliver <target> <sender>  append standard input to <target>'s inbox\n"
    "  stop <id>                  remove <id>'s state\n"
    "  stop --all                 remove every id's state\n"
    "  list                       print the registered ids\n"
    "  session-resume             resume the session's ids\n"
    "  cleanup-session            clean up after the session\n";

// Returns the status as well as printing, so a caller can report and leave in one statement.
// Messages go to standard error, which leaves standard output to the ids of `list`.
int usage_error(std::string_view complaint) {
  std::cerr << "vesk: " << complaint << "\n" << kUsageText;
  return kUsage;
}

int failure(std::string_view what, const std::error_code& error) {
  std::cerr << "vesk: " << what << ": " << error.message() << "\n";
  return kFailure;
}

// An id names one directory below veskery/, so it must be a plain name: an
// id like "../x" (or "..\\x", or "C:x" on Windows) would reach outside the
// tool's own state. The same ids are refused everywhere.
bool is_plain_id(std::string_view id) {
  // The explicit length of 4 puts NUL into the set of refused characters; without it the view
  // would end before the NUL. Refusing a leading '-' keeps "--all" from ever being an id.
  return !id.empty() && id != "." && id != ".." && id.front() != '-' &&
         id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Sets `dir` from the first variable that is set and not empty. An empty value counts as unset,
// since it would make the state's path relative to the current directory. On false `dir` is left
// as it was.
bool data_dir(fs::path& dir) {
  if (const char* kiv_home = std::getenv("KIV_HOME"); kiv_home != nullptr && *kiv_home != '\0') {
    dir = kiv_home;
    return true;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dir = fs::path(home) / ".kiv";
    return true;
  }
  return false;
}

// Repeating setup for a registered id succeeds: create_directories accepts an existing directory,
// and only `ready` is truncated, so an inbox keeps its messages.
int setup(const fs::path& veskery, const std::string& id) {
  const fs::path dir = veskery / id;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return failure("cannot create " + dir.string(), error);
  std::ofstream ready(dir / "ready", std::ios::binary | std::ios::trunc);
  if (!ready) {
    return failure("cannot create " + (dir / "ready").string(),
                   std::make_error_code(std::errc::io_error));
  }
  std::cerr << "READY:" << id << "\n";
  return kOk;
}

int deliver(const fs::path& veskery, const std::string& target, const std::string& sender) {
  // Input is read to its end before the target is checked, so a writer at the other end of a pipe
  // can finish even when the target turns out to be unknown.
  const std::string message{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
  std::error_code error;
  // Opening the inbox would not create a missing directory, so an unknown target is told apart
  // here and gets its own message.
  if (!fs::is_directory(veskery / target, error)) {
    std::cerr << "NO_PERCH:" << target << "\n";
    return kFailure;
  }
  std::ofstream inbox(veskery / target / "inbox", std::ios::binary | std::ios::app);
  inbox << "from " << sender << "\n" << message;
  // Ends the entry with a line feed, so that the next "from" starts its own line: "abc" gains one,
  // "abc\n" does not. The test for empty comes first because back() on an empty string is
  // undefined.
  if (message.empty() || message.back() != '\n') inbox << "\n";
  // The stream buffers, so a write error may show only once the bytes are flushed; the check below
  // has to come after this.
  inbox.flush();
  if (!inbox) {
    return failure("cannot append to the inbox of " + target,
                   std::make_error_code(std::errc::io_error));
  }
  std::cerr << "SENT:" << target << "\n";
  return kOk;
}

// An id that is not registered is reported as stopped too, because removing a missing directory is
// no error.
int stop(const fs::path& veskery, const std::string& id) {
  if (const std::error_code error = remove_directory_tree(veskery / id)) {
    return failure("cannot remove " + (veskery / id).string(), error);
  }
  std::cerr << "STOPPED:" << id << "\n";
  return kOk;
}

std::vector<std::string> registered_ids(const fs::path& veskery) {
  // A missing veskery directory simply means that nothing is registered.
  std::vector<std::string> ids = directory_names(veskery);
  // directory_names promises no order, so sorting makes the output of `list` and `stop --all`
  // repeatable.
  std::sort(ids.begin(), ids.end());
  return ids;
}

int stop_all(const fs::path& veskery) {
  // The names are all collected before the first removal, so the directory does not change while
  // it is being listed. The first failure ends the loop and leaves the later ids in place.
  for (const std::string& id : registered_ids(veskery)) {
    if (const int status = stop(veskery, id); status != kOk) return status;
  }
  return kOk;
}

int list(const fs::path& veskery) {
  const std::vector<std::string> ids = registered_ids(veskery);
  if (ids.empty()) std::cerr << "No vesks.\n";
  for (const std::string& id : ids) std::cout << id << "\n";
  return kOk;
}

// Checks the command, then the number of operands, then the ids, and only then looks for the data
// directory. A wrong command line thus ends with status 2 before any state is touched.
int run(const std::vector<std::string>& args) {
  if (args.empty()) return usage_error("no command given");
  const std::string& command = args[0];
  const std::size_t operands = args.size() - 1;

  const bool known = command == "setup" || command == "deliver" || command == "stop" ||
                     command == "list" || command == "session-resume" ||
                     command == "cleanup-session";
  if (!known) return usage_error("unknown command '" + command + "'");

  const std::size_t wanted = command == "deliver"                      ? 2
                             : command == "setup" || command == "stop" ? 1
                                                                       : 0;
  if (operands != wanted) return usage_error("wrong number of arguments for '" + command + "'");
  for (std::size_t i = 1; i < args.size(); ++i) {
    // "--all" counts as the one operand of `stop` and passes there alone; after any other command
    // its leading '-' makes it an invalid id.
    if (command == "stop" && args[i] == "--all") continue;
    if (!is_plain_id(args[i])) return usage_error("not a valid id: '" + args[i] + "'");
  }

  fs::path data;
  if (!data_dir(data)) {
    std::cerr << "vesk: neither KIV_HOME nor HOME is set\n";
    return kFailure;
  }
  const fs::path veskery = data / "veskery";

  if (command == "setup") return setup(veskery, args[1]);
  if (command == "deliver") return deliver(veskery, args[1], args[2]);
  if (command == "stop") return args[1] == "--all" ? stop_all(veskery) : stop(veskery, args[1]);
  if (command == "list") return list(veskery);
  // session-resume and cleanup-session: the stand-in keeps no session, so
  // there is never anything to resume or clean up.
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any input or output, so that `deliver` stores the message's exact bytes and
  // `list` ends its lines with a bare line feed on every system.
  use_binary_standard_streams();
  return run(std::vector<std::string>(argv + 1, argv + argc));
}
