// Puts the fake tool where a test wants a tool: a copy of the built program
// with its description beside it.
#pragma once

#include <filesystem>

#include "tests/fake_tool/behaviour.hpp"

namespace fake_tool {

// Copies the program to `program` (replacing what stands there, making the
// directories above it) and writes the behaviour to `program` + ".fake".
// Throws std::filesystem::filesystem_error or std::runtime_error when it
// cannot. On Windows `program` needs its ".exe" to be started.
void install(const std::filesystem::path& program, const Behaviour& behaviour);

// The built program that install copies.
std::filesystem::path built_program();

// Writes the behaviour beside a fake tool already in place.
void describe(const std::filesystem::path& program, const Behaviour& behaviour);

}  // namespace fake_tool
