// std::cout, std::cerr and std::clog routed per thread while a run captures
// output: what a thread that captures (a test's thread, and the threads it
// started with spawn_thread) writes to them goes into its capture buffer, in
// order with print_out and print_err; every other thread writes through to
// the stream's own buffer, as if nothing were routed.
#pragma once

#include <ios>
#include <locale>
#include <streambuf>

namespace runner {

// The buffer put in a stream's place. Buffers nothing itself, so that every
// write reaches its destination at once and in order with the thread's
// other writes, and so that taking it out again leaves nothing behind.
class RoutingBuffer final : public std::streambuf {
 public:
  explicit RoutingBuffer(std::streambuf* original) noexcept : original_(original) {}

  // The buffer that threads without a capture write to.
  std::streambuf* original() const noexcept { return original_; }
  void set_original(std::streambuf* original) noexcept { original_ = original; }

 protected:
  int_type overflow(int_type byte) override;
  std::streamsize xsputn(const char_type* bytes, std::streamsize count) override;
  int sync() override;
  void imbue(const std::locale& locale) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  std::streambuf* original_;
};

// Routes the three streams for its lifetime. Their own buffers come back
// when it ends, unless a test is still running then (--fail-fast left it
// behind, or the run ended by an exception): its writes would race the
// exchange, so the routing stays for the rest of the process, which changes
// nothing for threads that do not capture. A stream whose buffer something
// else has replaced in the meantime is left as it is.
class StandardStreamsRouting {
 public:
  StandardStreamsRouting();
  ~StandardStreamsRouting();
  StandardStreamsRouting(const StandardStreamsRouting&) = delete;
  StandardStreamsRouting& operator=(const StandardStreamsRouting&) = delete;
};

}  // namespace runner
