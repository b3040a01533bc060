// How a test prints: into its captured output when output is captured,
// straight to the console otherwise; and how it starts a thread whose
// printing is captured, and whose failed checks are recorded, with its own.
#pragma once

#include <functional>
#include <string_view>
#include <thread>

namespace runner {

void print_out(std::string_view text);
void print_err(std::string_view text);

// Starts a thread that inherits the calling test's capture and its record
// of failed expect_* checks.
std::thread spawn_thread(std::function<void()> body);

}  // namespace runner
