// The machine reports of tests that write to the standard C++ streams, read
// back by their consumers: the JSON lines by a strict JSON parser, the JUnit
// document by junitparser and xmllint with the JUnit schema. What the tests
// wrote comes back as the text of their output, markup and all.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/machine_formats.hpp"

namespace e2e {
namespace {

const std::string kStreamsSuite = STREAMS_SUITE_PATH;

TEST(StandardStreamsConsumers, ReadTheWritesBackAsOutputText) {
  struct FormatCase {
    std::string format;
    std::string read_back;  // part of the consumers' dump
  };
  const FormatCase cases[] = {
      {"json",
       R"("stdout": "{\"type\": \"test\", \"event\": \"ok\"}\n<system-out>not & markup]]></testsuite>\n\nthread )"},
      {"junit",
       R"("system_out": "{\"type\": \"test\", \"event\": \"ok\"}\n<system-out>not & markup]]></testsuite>\n\nthread )"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    const ProgramResult result =
        run_in_format(kStreamsSuite, c.format, {"--test-threads", "2", "--show-output"});
    EXPECT_EQ(result.exit_code, 101);
    const ConsumerReading reading = read_back(c.format, result.out);
    EXPECT_TRUE(reading.accepted) << reading.complaint << "in:\n" << result.out;
    EXPECT_NE(reading.dump.find(c.read_back), std::string::npos) << reading.dump;
  }
}

}  // namespace
}  // namespace e2e
