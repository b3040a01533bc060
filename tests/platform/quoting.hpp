// The command line of a Windows program: its arguments joined into one
// text that the standard parsing of Windows programs (the C run-time's and
// CommandLineToArgvW) splits back into exactly those arguments.
#pragma once

#include <string>
#include <string_view>

namespace golden::platform {

// One argument: as it is when it holds no space, tab, line feed, vertical
// tab or double quote and is not empty; else in double quotes, with each
// double quote escaped by a backslash and the backslashes before a double
// quote (or before the closing one) doubled.
std::string quote_argument(std::string_view argument);

// The program's name, the first word: parsed without escapes, so it is only
// put in double quotes (it cannot hold one).
std::string quote_program_name(std::string_view program);

}  // namespace golden::platform
