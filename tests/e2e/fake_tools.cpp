/*
 * Installs a fake tool in a scratch directory with scripted answers per command; a marker file
 * beside it carries the order from the list process to the setup process.
 */
#include "tests/e2e/fake_tools.hpp"

#include "tests/fake_tool/install.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/process.hpp"

namespace e2e {

using fake_tool::Behaviour;
using fake_tool::Steps;
using golden::platform::utf8_text;

ListThenFailingSetup::ListThenFailingSetup() {
  const std::string marker = utf8_text(directory_.path() / "list-ended");
  fake_tool::install(golden::platform::utf8_path(path()),
                     Behaviour()
                         .on("list", Steps().err("No vesks.\n").touch("", marker).exit(0))
                         .on("setup testid", Steps().wait_for(marker).sleep(300).exit(3))
                         .always(Steps().exit(3)));
}

// The constructor installs to this same path, so name and suffix must stay in one place.
std::string ListThenFailingSetup::path() const {
  return utf8_text(directory_.path() /
                   (std::string("vesk") + golden::platform::executable_suffix()));
}

}  // namespace e2e
