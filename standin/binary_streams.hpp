// The standard streams carry bytes as they are: no line-ending translation
// on the way in or out.
#pragma once

void use_binary_standard_streams();
