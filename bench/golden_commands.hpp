// The child commands that the golden suite's nine scenarios start, and the
// settings file each scenario's home holds: what the spawn floors of both
// systems run in place of the suite.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct GoldenCommand {
  bool through_bash = false;
  std::vector<std::string> args;  // the tool's arguments, or bash's script alone
};

// The commands of each scenario, in the table's order. `tool_text` is the
// tool's path as the scripts name it, put in single quotes: a path with a
// single quote in it is not supported here.
inline std::vector<std::vector<GoldenCommand>> golden_commands(const std::string& tool_text) {
  const auto tool = [](std::vector<std::string> args) {
    return GoldenCommand{false, std::move(args)};
  };
  const auto pipeline = [&tool_text](const std::string& echo_text, const std::string& target,
                                     const std::string& sender) {
    return GoldenCommand{
        true, {"echo '" + echo_text + "' | '" + tool_text + "' deliver " + target + " " + sender}};
  };
  return {
      {tool({"cleanup-session"})},
      {tool({"setup", "recvr"}), pipeline("hello world", "recvr", "senderid"),
       tool({"stop", "recvr"})},
      {pipeline("msg", "nosuchid", "fromid")},
      {tool({"list"})},
      {tool({"session-resume"})},
      {tool({"setup", "testid"})},
      {tool({"stop", "--all"})},
      {tool({"stop", "nosuchid"})},
      {tool({"foobar"})},
  };
}

// The home's .claude/settings.json for the tool at `tool_text`.
inline std::string golden_settings(const std::string& tool_text) {
  return R"({"env":{"VESK":")" + tool_text + R"(","LIVE":")" + tool_text + R"( live"},"hooks":{}})";
}

}  // namespace bench
