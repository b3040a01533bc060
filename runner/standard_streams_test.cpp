/*
 * Checks that a write to a routed stream lands in the writing thread's capture when it has one,
 * and in the stream's own buffer otherwise. The first test drives a router directly over a string
 * buffer; the others route the real std::cout, std::cerr and std::clog, whose buffers
 * OwnStreamBuffers has first swapped for string streams. That object has to outlive the routing,
 * which hands back the buffers it found.
 */
#include "runner/standard_streams.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "runner/capture.hpp"
#include "runner/cut_short.hpp"
#include "runner/runner.hpp"

namespace runner {
namespace {

TEST(RoutingBuffer, ACapturingThreadWritesIntoItsCaptureInOrderWithItsPrinting) {
  std::stringbuf original;
  RoutingBuffer router(&original);
  std::ostream stream(&router);
  const auto sink = std::make_shared<CaptureBuffer>();
  {
    const CaptureScope scope(sink);
    stream << "text " << 42 << ' ' << 1.5 << std::endl;
    print_out("printed\n");
    // The router has no put area, so put arrives through overflow and write through xsputn; both
    // paths must keep their place among the printed text.
    stream.put('c').write("written", 7) << std::flush;
    print_err("\n");
    // A thread the test starts through the runner inherits its capture.
    std::thread child = spawn_thread([&stream] { stream << "from its thread\n"; });
    child.join();
    // tellp ends in the router's seekoff, which answers -1 under a capture. That sets no error
    // bit, as the good() check below confirms.
    EXPECT_EQ(stream.tellp(), -1);
  }
  stream << "no capture\n";
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(sink->take(), "text 42 1.5\nprinted\ncwritten\nfrom its thread\n");
  EXPECT_EQ(original.str(), "no capture\n");
}

// The three standard streams over buffers of the test's own, put back
// whatever the test's outcome.
class OwnStreamBuffers {
 public:
  // Setting a buffer returns the previous one, which is what saved_ keeps. The string streams must
  // stay declared before saved_, since members are built in declaration order and their buffers
  // are used here.
  OwnStreamBuffers()
      : saved_{std::cout.rdbuf(out.rdbuf()), std::cerr.rdbuf(err.rdbuf()),
               std::clog.rdbuf(log.rdbuf())} {}
  ~OwnStreamBuffers() {
    std::cout.rdbuf(saved_[0]);
    std::cerr.rdbuf(saved_[1]);
    std::clog.rdbuf(saved_[2]);
  }
  OwnStreamBuffers(const OwnStreamBuffers&) = delete;
  OwnStreamBuffers& operator=(const OwnStreamBuffers&) = delete;

  std::ostringstream out;
  std::ostringstream err;
  std::ostringstream log;

 private:
  std::array<std::streambuf*, 3> saved_;
};

TEST(StandardStreamsRouting, RoutesTheThreeStreamsAndGivesTheirBuffersBack) {
  const OwnStreamBuffers own;
  // Set after the buffers were swapped, because rdbuf clears the stream's state; the routing has
  // to carry the bit across its own exchange.
  std::clog.setstate(std::ios_base::failbit);
  const auto sink = std::make_shared<CaptureBuffer>();
  {
    const StandardStreamsRouting routing;
    EXPECT_TRUE(std::clog.fail());  // a failed stream stays failed
    std::clog.clear();
    {
      const CaptureScope scope(sink);
      std::cout << "out ";
      std::cerr << "err ";
      std::clog << "log\n";
    }
    std::cout << "main out\n";
    std::cerr << "main err\n";
    std::clog << "main log\n";
    // Failed again so that the exchange in the routing's destructor is tested as well as the one
    // in its constructor.
    std::clog.setstate(std::ios_base::failbit);
  }
  EXPECT_EQ(sink->take(), "out err log\n");
  EXPECT_EQ(own.out.str(), "main out\n");
  EXPECT_EQ(own.err.str(), "main err\n");
  EXPECT_EQ(own.log.str(), "main log\n");
  EXPECT_EQ(std::cout.rdbuf(), own.out.rdbuf());
  EXPECT_EQ(std::cerr.rdbuf(), own.err.rdbuf());
  EXPECT_EQ(std::clog.rdbuf(), own.log.rdbuf());
  EXPECT_TRUE(std::clog.fail());
  std::clog.clear();
}

TEST(StandardStreamsRouting, StaysWhileATestRunsAndLeavesABufferReplacedSinceAlone) {
  const OwnStreamBuffers own;
  std::stringbuf replacement;
  {
    const std::string name = "left_behind";
    // While this object lives the routing's destructor is expected to return early and leave the
    // routers in place.
    const RunningTest left_behind(name);
    { const StandardStreamsRouting routing; }
    // Still routed: a thread without a capture writes through.
    EXPECT_NE(std::cout.rdbuf(), own.out.rdbuf());
    std::cout << "still through\n";
    EXPECT_EQ(own.out.str(), "still through\n");
  }
  {
    // The next run takes the routing over and gives the buffers back.
    const StandardStreamsRouting routing;
    // The destructor restores a stream only if it still holds its router, so std::cerr must keep
    // this buffer while the other two get theirs back.
    std::cerr.rdbuf(&replacement);
  }
  EXPECT_EQ(std::cout.rdbuf(), own.out.rdbuf());
  EXPECT_EQ(std::cerr.rdbuf(), &replacement);
  EXPECT_EQ(std::clog.rdbuf(), own.log.rdbuf());
}

// Lines written whole: the pieces of a line written with several insertions
// may interleave with another thread's of the same test, as on a console.
std::string numbered_lines(const std::string& writer, int count) {
  std::string lines;
  for (int line = 0; line < count; ++line) {
    lines += writer + " line " + std::to_string(line) + "\n";
  }
  return lines;
}

// The lines of `text` that begin with `writer`, in order.
std::string lines_by(const std::string& text, const std::string& writer) {
  std::istringstream in(text);
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    // Matching at the start of the line, with " line " after the name, keeps "child of test 1" out
    // of the lines of "test 1".
    if (line.starts_with(writer + " line ")) lines += line + "\n";
  }
  return lines;
}

TEST(StandardStreamsRouting, ConcurrentTestsEachCaptureTheirOwnLinesInOrder) {
  const OwnStreamBuffers own;
  constexpr std::size_t kTests = 4;
  constexpr int kLines = 200;
  std::array<std::shared_ptr<CaptureBuffer>, kTests> sinks;
  for (auto& sink : sinks) sink = std::make_shared<CaptureBuffer>();
  {
    const StandardStreamsRouting routing;
    std::array<std::thread, kTests> tests;
    for (std::size_t test = 0; test < kTests; ++test) {
      // The sink and the index are copied, as the loop variable changes while the thread runs.
      tests[test] = std::thread([sink = sinks[test], test] {
        const CaptureScope scope(sink);
        const std::string name = "test " + std::to_string(test);
        // The child borrows name by reference, so it must be joined before this thread's function
        // ends.
        std::thread child = spawn_thread([&name] {
          for (int line = 0; line < kLines; ++line) {
            std::cerr << "child of " + name + " line " + std::to_string(line) + "\n";
          }
        });
        for (int line = 0; line < kLines; ++line) {
          // Under a capture the flush stops at the router, so it never touches the string buffer
          // that the main thread is writing to meanwhile.
          std::cout << name + " line " + std::to_string(line) + "\n" << std::flush;
        }
        child.join();
      });
    }
    for (int line = 0; line < kLines; ++line)
      std::cout << "main line " + std::to_string(line) + "\n";
    // Joined while the routing still stands, so that no write races the exchange of buffers at the
    // end of the scope.
    for (std::thread& test : tests) test.join();
  }
  for (std::size_t test = 0; test < kTests; ++test) {
    const std::string name = "test " + std::to_string(test);
    const std::string captured(sinks[test]->take().view());
    // The size shows up stray or lost bytes that filtering by writer would hide. For each test,
    // 200 lines take 3090 bytes, and the child's add 9 each: 2 * 3090 + 1800 = 7980.
    EXPECT_EQ(captured.size(),
              2 * numbered_lines(name, kLines).size() + kLines * std::string("child of ").size());
    EXPECT_EQ(lines_by(captured, name), numbered_lines(name, kLines));
    EXPECT_EQ(lines_by(captured, "child of " + name), numbered_lines("child of " + name, kLines));
  }
  EXPECT_EQ(own.out.str(), numbered_lines("main", kLines));
}

}  // namespace
}  // namespace runner
