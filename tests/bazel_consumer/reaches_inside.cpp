// Includes one of the runner's own headers, which another workspace may not.
#include "runner/settings.hpp"
