// Fake tools for the end-to-end tests, named by VESK_BINARY: the fake tool
// program (tests/fake_tool) with a behaviour of their own.
#pragma once

#include <string>

#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {

// A tool under which golden_list_empty passes and golden_setup fails its
// exit-code check with 3. Setup ends only once the list command has ended,
// and a while after, so that list_empty's result comes first.
class ListThenFailingSetup {
 public:
  ListThenFailingSetup();
  std::string path() const;

 private:
  test_aids::ScratchDirectory directory_;
};

}  // namespace e2e
