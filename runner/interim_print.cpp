// The print facility without capture, until execution lands.
#include <thread>

#include "runner/platform/console.hpp"
#include "runner/runner.hpp"

namespace runner {

void print_out(std::string_view text) { (void)platform::write_stdout(text); }
void print_err(std::string_view text) { (void)platform::write_stderr(text); }
std::thread spawn_thread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace runner
