// Advice to the operating system about how a large buffer will be used.
#pragma once

#include <cstddef>

namespace runner::platform {

// Asks for large pages behind the buffer before it is first written. Where
// every first touch of a small page is costly (virtual machines above all),
// filling hundreds of MiB of captured output then takes a fraction of the
// time. Only advice: ignored where the system offers nothing of the kind.
void advise_large_pages(void* data, std::size_t size) noexcept;

}  // namespace runner::platform
