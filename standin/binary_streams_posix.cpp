// POSIX systems: the standard streams never translate, so there is nothing to do.
#include "standin/binary_streams.hpp"

void use_binary_standard_streams() {}
