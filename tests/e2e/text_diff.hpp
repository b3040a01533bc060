// A readable line-by-line account of how an output differs from the
// expected bytes, for the failure messages of exact-output tests.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

// Empty when the texts are equal. Otherwise the differing lines with two
// lines of context, "-" before an expected line, "+" before an actual one,
// each line quoted with its invisible bytes escaped ("\n" at its end when it
// has one), so that trailing blanks and a missing last line break show.
std::string describe_difference(std::string_view expected, std::string_view actual);

}  // namespace e2e
