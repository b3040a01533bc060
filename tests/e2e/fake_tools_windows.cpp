#include "tests/e2e/fake_tools.hpp"

#include "tests/platform/paths.hpp"

#ifndef PROBE
#error "PROBE must name the built probe program"
#endif

namespace e2e {

ListThenFailingSetup::ListThenFailingSetup() = default;

// The probe's fake vesk (tests/windows/probe.cpp), with its marker file in
// the tool's directory.
std::string ListThenFailingSetup::path() const { return PROBE; }

Environment ListThenFailingSetup::environment() const {
  return {{"PROBE_FAKE_MARKER", golden::platform::utf8_text(directory_.path() / "list-ended")}};
}

}  // namespace e2e
