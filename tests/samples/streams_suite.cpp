// A small suite whose tests write to the standard C++ streams, for the
// end-to-end tests of their capture: from a test's thread and from threads
// it started, together with the runner's own printing, with text that would
// break a JSON line or a JUnit document; and writes from outside any test
// (the main thread, the run-end hook, a thread started without the runner),
// which go to the console as they are.
#include <iostream>
#include <thread>

#include "runner/runner.hpp"

namespace {

void cout_and_printing() {
  std::cout << "one: std::cout " << 1 << std::endl;
  runner::print_out("two: print_out\n");
  std::cerr << "three: std::cerr\n";
  runner::print_err("four: print_err\n");
  std::clog << "five: std::clog" << std::endl;
}

void cout_from_threads() {
  std::cout << "from the test's thread" << std::endl;
  std::thread started = runner::spawn_thread([] { std::cout << "from a thread it started\n"; });
  started.join();
  // Started without the runner, it does not inherit the test's capture.
  std::thread plain([] { std::cerr << "from a plain std::thread" << std::endl; });
  plain.join();
}

void cout_markup_fails() {
  std::cout << R"({"type": "test", "event": "ok"})" << '\n'
            << "<system-out>not & markup]]></testsuite>" << std::endl;
  runner::fail("failed after writing to std::cout");
}

void run_end() { std::cerr << "the run-end hook" << std::endl; }

const runner::TestEntry table[] = {
    runner::test<&cout_and_printing>("cout_and_printing"),
    runner::test<&cout_from_threads>("cout_from_threads"),
    runner::test<&cout_markup_fails>("cout_markup_fails"),
};

}  // namespace

int main(int argc, char** argv) {
  std::cerr << "main, before the run" << std::endl;
  runner::at_run_end(&run_end);
  runner::run_test_table(table, argc, argv);
  std::cerr << "main, after the run" << std::endl;
  return 0;
}
