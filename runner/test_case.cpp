// What the public test_case.hpp defines out of line: the failure message of
// a test body that returned a non-zero status.
#include <string>

#include "runner/runner.hpp"

namespace runner {

std::string nonzero_status_message(long long status) {
  return "the test returned a termination value with a non-zero status code (" +
         std::to_string(status) + ") which indicates a failure";
}

}  // namespace runner
