#include "standin/binary_streams.hpp"

// POSIX streams never translate.
void use_binary_standard_streams() {}
