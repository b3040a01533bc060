#include <mutex>

#include "runner/platform/console.hpp"

namespace runner::platform {
namespace {

// Serialises the runner's console writes; recursive, so that the thread
// holding it until the process ends can still write.
std::recursive_mutex console_lock;

}  // namespace

void hold_console_until_exit() { console_lock.lock(); }

ConsoleHold::ConsoleHold() { console_lock.lock(); }
ConsoleHold::~ConsoleHold() { console_lock.unlock(); }

}  // namespace runner::platform
