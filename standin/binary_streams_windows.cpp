// Windows: the standard streams are switched to binary mode, so no line ending is translated.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

#include "standin/binary_streams.hpp"

// The C library of Windows opens them in text mode, which writes "\r\n" for
// "\n" and reads "\r\n" as "\n" and Ctrl-Z as the end.
void use_binary_standard_streams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    // Fails only for a stream that is not open; there is nothing to fix then.
    (void)::_setmode(::_fileno(stream), _O_BINARY);
  }
}
