#include "tests/fake_tool/install.hpp"

#include <fstream>
#include <stdexcept>

#include "tests/platform/paths.hpp"

#ifndef FAKE_TOOL
#error "FAKE_TOOL must name the built fake tool"
#endif

namespace fake_tool {

namespace fs = std::filesystem;

fs::path built_program() { return golden::platform::utf8_path(FAKE_TOOL); }

void install(const fs::path& program, const Behaviour& behaviour) {
  fs::create_directories(program.parent_path());
  // Removed first: mingw-w64's copy_file refuses to overwrite, whatever its
  // options say.
  fs::remove(program);
  // A copy, not a link: the program finds its description beside its own
  // file, which a link would resolve to the build's.
  fs::copy_file(built_program(), program);
  describe(program, behaviour);
}

void describe(const fs::path& program, const Behaviour& behaviour) {
  const std::string text = behaviour.text();
  fs::path description = program;
  description += ".fake";
  std::ofstream stream(description, std::ios::binary | std::ios::trunc);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!stream.flush()) {
    throw std::runtime_error("cannot write " + golden::platform::utf8_text(description));
  }
}

}  // namespace fake_tool
