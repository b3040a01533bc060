/*
 * Writes the fake tool as a shell script whose list and setup runs, separate processes, meet
 * through a marker file.
 */
#include "tests/e2e/fake_tools.hpp"

namespace e2e {

ListThenFailingSetup::ListThenFailingSetup() {
  const std::string marker = (directory_.path() / "list-ended").string();
  // The wait gives up after 600 rounds of 0.05 s, about 30 s, so setup without a list run still
  // ends with 3.
  write_script(path(),
               "#!/bin/sh\n"
               "case \"$1\" in\n"
               "  list)\n"
               "    echo 'No vesks.' >&2\n"
               "    : > '" +
                   marker +
                   "'\n"
                   "    exit 0 ;;\n"
                   "  setup)\n"
                   "    i=0\n"
                   "    while [ ! -e '" +
                   marker +
                   "' ] && [ $i -lt 600 ]; do\n"
                   "      sleep 0.05; i=$((i + 1))\n"
                   "    done\n"
                   "    sleep 0.3\n"
                   "    exit 3 ;;\n"
                   "esac\n"
                   "exit 3\n");
}

std::string ListThenFailingSetup::path() const { return (directory_.path() / "vesk").string(); }

// Empty because the marker's path is already written into the script.
Environment ListThenFailingSetup::environment() const { return {}; }

}  // namespace e2e
