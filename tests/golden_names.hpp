// The golden suite's nine scenario names in the order of its table: the
// example suite of the runner's unit tests and of the end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace golden {

inline const std::vector<std::string> kScenarioNames = {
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

}  // namespace golden
