#include "runner/standard_streams.hpp"

#include <array>
#include <cstddef>
#include <iostream>
#include <string_view>

#include "runner/capture.hpp"
#include "runner/cut_short.hpp"

namespace runner {

RoutingBuffer::int_type RoutingBuffer::overflow(int_type byte) {
  // Without a put area there is nothing to flush.
  if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
  const char_type character = traits_type::to_char_type(byte);
  if (CaptureBuffer* sink = current_capture()) {
    sink->append(std::string_view(&character, 1));
    return byte;
  }
  return original_->sputc(character);
}

std::streamsize RoutingBuffer::xsputn(const char_type* bytes, std::streamsize count) {
  if (count <= 0) return 0;
  if (CaptureBuffer* sink = current_capture()) {
    sink->append(std::string_view(bytes, static_cast<std::size_t>(count)));
    return count;
  }
  return original_->sputn(bytes, count);
}

int RoutingBuffer::sync() {
  // A capture buffer holds every byte from the moment it is written.
  if (current_capture() != nullptr) return 0;
  return original_->pubsync();
}

void RoutingBuffer::imbue(const std::locale& locale) { original_->pubimbue(locale); }

RoutingBuffer::pos_type RoutingBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode which) {
  // A capture has no position a test could seek to.
  if (current_capture() != nullptr) return pos_type(off_type(-1));
  return original_->pubseekoff(offset, direction, which);
}

RoutingBuffer::pos_type RoutingBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  if (current_capture() != nullptr) return pos_type(off_type(-1));
  return original_->pubseekpos(position, which);
}

namespace {

constexpr std::size_t kStreams = 3;

std::array<std::ostream*, kStreams> routed_streams() {
  return {&std::cout, &std::cerr, &std::clog};
}

// One router per stream, made on first use and never destroyed: a stream
// left routed still reaches it from tests left running, and when the
// process's exit flushes the streams.
constinit std::array<RoutingBuffer*, kStreams> routers{};

// Exchanging a stream's buffer clears its state; a stream that had failed
// stays failed.
void exchange_buffer(std::ostream& stream, std::streambuf* buffer) {
  const std::ios_base::iostate state = stream.rdstate();
  stream.rdbuf(buffer);
  if (state == std::ios_base::goodbit) return;
  try {
    stream.clear(state);
  } catch (const std::ios_base::failure&) {
    // The stream throws on this state, as it did when it first took it on;
    // the state is set all the same.
  }
}

}  // namespace

StandardStreamsRouting::StandardStreamsRouting() {
  const std::array<std::ostream*, kStreams> streams = routed_streams();
  for (std::size_t i = 0; i < kStreams; ++i) {
    std::ostream& stream = *streams[i];
    RoutingBuffer*& router = routers[i];
    std::streambuf* const original = stream.rdbuf();
    // A stream without a buffer writes nothing, a test's writes included;
    // one that an earlier run left routed stays so.
    if (original == nullptr || original == router) continue;
    if (router == nullptr) {
      router = new RoutingBuffer(original);
    } else {
      router->set_original(original);
    }
    exchange_buffer(stream, router);
  }
}

StandardStreamsRouting::~StandardStreamsRouting() {
  if (any_test_running()) return;
  const std::array<std::ostream*, kStreams> streams = routed_streams();
  for (std::size_t i = 0; i < kStreams; ++i) {
    if (routers[i] != nullptr && streams[i]->rdbuf() == routers[i]) {
      exchange_buffer(*streams[i], routers[i]->original());
    }
  }
}

}  // namespace runner
