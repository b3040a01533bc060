// The colours in which the console shows words: the four that the reports
// use, which a terminal with colours and the Windows console can both show.
#pragma once

namespace runner::platform {

enum class Color { Red, Green, Yellow, Cyan };

}  // namespace runner::platform
