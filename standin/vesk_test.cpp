// The stand-in's behaviour beyond what the golden files record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "runner/platform/testing.hpp"
#include "tests/platform/process.hpp"
#include "tests/platform/temp_dir.hpp"

#ifndef VESK_STANDIN
#error "VESK_STANDIN must name the built stand-in"
#endif

namespace {

namespace fs = std::filesystem;
using golden::platform::ProcessResult;

class StandIn : public ::testing::Test {
 protected:
  StandIn() {
    // ASSERT macros return from the enclosing function and cannot be used in a constructor, so a
    // failure here is recorded without stopping the test.
    EXPECT_FALSE(golden::platform::make_temp_dir("standin-test-", home_));
    kiv_ = home_ + "/state";
  }
  ~StandIn() override { golden::platform::remove_tree(home_); }

  // Runs the stand-in with the home's variables; `kiv_home` false leaves
  // KIV_HOME to the inherited environment (which the test clears).
  ProcessResult vesk(std::vector<std::string> args, bool kiv_home = true) {
    // HOME points into the temporary directory in every run, so state placed by the fallback is
    // also removed by the destructor.
    std::vector<std::pair<std::string, std::string>> env = {{"HOME", home_}};
    if (kiv_home) env.emplace_back("KIV_HOME", kiv());
    ProcessResult result;
    EXPECT_FALSE(golden::platform::run_process({VESK_STANDIN, std::move(args), env}, result));
    return result;
  }

  // Runs the stand-in behind a bash pipeline, to give it standard input
  // (under Wine the bash test double, which knows this form too). The input
  // holds no single quote.
  ProcessResult vesk_with_input(const std::string& input, const std::string& args) {
    // The '%s' format keeps printf from interpreting percent signs or backslashes in the input.
    // `args` stands unquoted, so the shell splits it into separate arguments.
    ProcessResult result;
    EXPECT_FALSE(golden::platform::run_process(
        {"bash",
         {"-c", "printf '%s' '" + input + "' | '" + std::string(VESK_STANDIN) + "' " + args},
         {{"HOME", home_}, {"KIV_HOME", kiv()}}},
        result));
    return result;
  }

  const std::string& kiv() const { return kiv_; }
  std::string read(const fs::path& file) const {
    // Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
    // empty string, which then fails the comparison.
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }

  std::string home_;
  // Read anew at each call of the helpers, so a test may replace it before its first run.
  std::string kiv_;  // KIV_HOME
};

TEST_F(StandIn, SetupListAndStop) {
  // beta is registered before alpha, so the listing below shows that `list` sorts and does not
  // follow the order of registration.
  EXPECT_EQ(vesk({"setup", "beta"}).stderr_bytes, "READY:beta\n");
  EXPECT_EQ(vesk({"setup", "alpha"}).exit_code, 0);
  EXPECT_TRUE(fs::exists(kiv() + "/veskery/alpha/ready"));
  const ProcessResult listed = vesk({"list"});
  EXPECT_EQ(listed.stdout_bytes, "alpha\nbeta\n");
  EXPECT_EQ(listed.stderr_bytes, "");

  const ProcessResult stopped = vesk({"stop", "alpha"});
  EXPECT_EQ(stopped.exit_code, 0);
  EXPECT_EQ(stopped.stderr_bytes, "STOPPED:alpha\n");
  EXPECT_EQ(vesk({"list"}).stdout_bytes, "beta\n");

  const ProcessResult all = vesk({"stop", "--all"});
  EXPECT_EQ(all.exit_code, 0);
  // alpha is already gone, so a single line is expected.
  EXPECT_EQ(all.stderr_bytes, "STOPPED:beta\n");
  const ProcessResult empty = vesk({"list"});
  EXPECT_EQ(empty.stdout_bytes, "");
  EXPECT_EQ(empty.stderr_bytes, "No vesks.\n");
}

TEST_F(StandIn, StateAtAnyLengthOfPath) {
  // Far past the 260 characters of a Windows path.
  kiv_ = home_ + "/" + std::string(100, 'k') + "/" + std::string(100, 'i') + "/" +
         std::string(100, 'v');
  // Each name has 100 characters, below the usual limit of 255 for one name, so only the length of
  // the whole path is put to the test. None of the three directories exists yet, and setup has to
  // create the entire chain.
  EXPECT_EQ(vesk({"setup", "beta"}).exit_code, 0);
  EXPECT_EQ(vesk({"setup", "alpha"}).exit_code, 0);
  EXPECT_EQ(vesk_with_input("hello\n", "deliver alpha me").stderr_bytes, "SENT:alpha\n");
  EXPECT_EQ(vesk({"list"}).stdout_bytes, "alpha\nbeta\n");

  const ProcessResult stopped = vesk({"stop", "alpha"});
  EXPECT_EQ(stopped.exit_code, 0);
  EXPECT_EQ(stopped.stderr_bytes, "STOPPED:alpha\n");
  EXPECT_FALSE(fs::exists(kiv() + "/veskery/alpha"));
  const ProcessResult all = vesk({"stop", "--all"});
  EXPECT_EQ(all.exit_code, 0);
  EXPECT_EQ(all.stderr_bytes, "STOPPED:beta\n");
  const ProcessResult empty = vesk({"list"});
  EXPECT_EQ(empty.stdout_bytes, "");
  EXPECT_EQ(empty.stderr_bytes, "No vesks.\n");
}

TEST_F(StandIn, DeliverAppendsToTheInbox) {
  vesk({"setup", "recvr"});
  const ProcessResult first = vesk_with_input("hello world\n", "deliver recvr senderid");
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.stderr_bytes, "SENT:recvr\n");
  EXPECT_EQ(vesk_with_input("no line feed", "deliver recvr other").exit_code, 0);
  // The first message brings its own line feed and gets no second one; the other lacks it and
  // gains one. The senders' lines keep the order of delivery.
  EXPECT_EQ(read(kiv() + "/veskery/recvr/inbox"),
            "from senderid\nhello world\nfrom other\nno line feed\n");

  const ProcessResult nobody = vesk_with_input("msg\n", "deliver nosuchid fromid");
  EXPECT_EQ(nobody.exit_code, 1);
  EXPECT_EQ(nobody.stderr_bytes, "NO_PERCH:nosuchid\n");
  // A refused delivery must leave no directory behind, since any directory there would be listed
  // as a registered id.
  EXPECT_FALSE(fs::exists(kiv() + "/veskery/nosuchid"));
}

TEST_F(StandIn, DataDirectoryFallsBackToHome) {
  const char* inherited = std::getenv("KIV_HOME");
  // Copied into a string because changing the environment may invalidate the pointer that getenv
  // returned.
  const std::optional<std::string> saved =
      inherited ? std::optional<std::string>(inherited) : std::nullopt;
  // Leaving KIV_HOME out of the child's extra variables is not enough, as the child would still
  // inherit it from this process.
  runner::platform::testing::remove_environment_variable("KIV_HOME");
  EXPECT_EQ(vesk({"setup", "x"}, false).exit_code, 0);
  // Put back so that later tests in the same process find the environment as it was.
  if (saved) runner::platform::testing::set_environment_variable("KIV_HOME", saved->c_str());
  EXPECT_TRUE(fs::exists(home_ + "/.kiv/veskery/x/ready"));
}

TEST_F(StandIn, SessionCommandsHaveNothingToDo) {
  for (const char* command : {"session-resume", "cleanup-session"}) {
    const ProcessResult result = vesk({command});
    EXPECT_EQ(result.exit_code, 0) << command;
    // The two outputs are joined, so a single byte on either of them fails the check.
    EXPECT_EQ(result.stdout_bytes + result.stderr_bytes, "") << command;
  }
}

TEST_F(StandIn, BadCommandLinesGetTheUsage) {
  // "--all" is refused for setup because only `stop` knows it. The ids with a backslash or a colon
  // are expected to fail on every system, not just on Windows.
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{}, "vesk: no command given"},
      {{"foobar"}, "vesk: unknown command 'foobar'"},
      {{"setup"}, "vesk: wrong number of arguments for 'setup'"},
      {{"deliver", "a"}, "vesk: wrong number of arguments for 'deliver'"},
      {{"list", "extra"}, "vesk: wrong number of arguments for 'list'"},
      {{"setup", "../escape"}, "vesk: not a valid id: '../escape'"},
      {{"stop", ".."}, "vesk: not a valid id: '..'"},
      {{"setup", "--all"}, "vesk: not a valid id: '--all'"},
      {{"setup", "..\\escape"}, "vesk: not a valid id: '..\\escape'"},
      {{"stop", "C:escape"}, "vesk: not a valid id: 'C:escape'"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = vesk(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.first_line;
    // Only the complaint is compared here, as the usage text follows it. Without a line feed, find
    // returns npos and substr takes the whole output.
    EXPECT_EQ(result.stderr_bytes.substr(0, result.stderr_bytes.find('\n')), c.first_line);
    // The leading line feed in the searched text requires the usage to start on a line of its own.
    EXPECT_NE(result.stderr_bytes.find("\nUsage: vesk <command>"), std::string::npos)
        << c.first_line;
  }
  EXPECT_FALSE(fs::exists(home_ + "/escape"));
  // An accepted "../escape" would resolve from veskery/ into this very directory, so its absence
  // shows that the ids were refused before anything was created.
  EXPECT_FALSE(fs::exists(kiv()));
}

}  // namespace
