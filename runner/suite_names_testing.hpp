// The names of a suite of nine tests, in the order the suite lists them
// (sorted): the example suite of the selection's and the reports' tests.
#pragma once

#include <string>
#include <vector>

namespace runner::testing {

inline const std::vector<std::string> kSuiteNames = {
    "golden_cleanup_session_empty",
    "golden_deliver",
    "golden_deliver_no_target",
    "golden_list_empty",
    "golden_session_resume_empty",
    "golden_setup",
    "golden_stop_all",
    "golden_stop_nonexistent",
    "golden_unknown_cmd",
};

}  // namespace runner::testing
