// Writing a long text made of many small pieces (an escaped captured output)
// to a report's Output through one bounded buffer, so that no buffer of the
// text's whole size is ever needed.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "runner/report.hpp"

namespace runner {

// Gathers pieces into chunks of a bounded size and hands each full chunk to
// the output. A text that fits in one chunk goes out in a single write;
// a longer one goes out in several, between the output's begin_unit and
// end_unit, so that nothing else comes between them. A piece of a chunk's
// size or more is written straight from where it lies, a chunk at a time,
// without being copied. The first failed write is kept and ends the writing:
// finish() answers it.
class ChunkWriter {
 public:
  // 256 KiB: large enough that the calls cost nothing beside the bytes,
  // small enough that a chunk is still in the cache when it is written.
  static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

  // `buffer` is the chunk's storage, kept by the caller from text to text:
  // memory already in use costs less to fill than fresh pages.
  ChunkWriter(Output& out, std::string& buffer, std::size_t chunk_bytes = kChunkBytes);
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  void put(std::string_view piece) {
    if (piece.size() <= chunk_bytes_ - used_) {
      // An empty view may hold no pointer at all.
      if (!piece.empty()) std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
      used_ += piece.size();
      return;
    }
    put_long(piece);
  }

  // How long a run of plain text a writer's caller may scan before handing
  // it over, so that its bytes are written while they are still cached.
  std::size_t chunk_bytes() const { return chunk_bytes_; }

  // Writes what is left; the first error of any write, or success.
  std::error_code finish();

 private:
  void put_long(std::string_view piece);
  void write(std::string_view bytes);

  Output& out_;
  std::string& buffer_;
  const std::size_t chunk_bytes_;
  std::size_t used_ = 0;
  bool in_unit_ = false;
  std::error_code error_;
};

}  // namespace runner
