#include "runner/chunk_writer.hpp"

#include <algorithm>

namespace runner {

ChunkWriter::ChunkWriter(Output& out, std::string& buffer, std::size_t chunk_bytes)
    : out_(out), buffer_(buffer), chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {
  if (buffer_.size() < chunk_bytes_) buffer_.resize(chunk_bytes_);
}

ChunkWriter::~ChunkWriter() {
  // A writer left without finish() (an exception on the way) must not keep
  // other threads' writes waiting.
  if (in_unit_) out_.end_unit();
}

void ChunkWriter::put_long(std::string_view piece) {
  if (error_) return;
  if (piece.size() >= chunk_bytes_) {
    write(std::string_view(buffer_.data(), used_));
    used_ = 0;
    for (std::size_t at = 0; at < piece.size() && !error_; at += chunk_bytes_) {
      write(piece.substr(at, chunk_bytes_));
    }
    return;
  }
  // Fill the chunk, write it, and start the next one with the rest.
  const std::size_t room = chunk_bytes_ - used_;
  std::memcpy(buffer_.data() + used_, piece.data(), room);
  write(std::string_view(buffer_.data(), chunk_bytes_));
  used_ = piece.size() - room;
  std::memcpy(buffer_.data(), piece.data() + room, used_);
}

void ChunkWriter::write(std::string_view bytes) {
  if (error_ || bytes.empty()) return;
  if (!in_unit_) {
    out_.begin_unit();
    in_unit_ = true;
  }
  error_ = out_.write(bytes);
}

std::error_code ChunkWriter::finish() {
  if (!error_ && used_ > 0) {
    const std::string_view rest(buffer_.data(), used_);
    // A text that fits in one chunk is one write, and needs no unit.
    error_ = out_.write(rest);
  }
  used_ = 0;
  if (in_unit_) {
    out_.end_unit();
    in_unit_ = false;
  }
  return error_;
}

}  // namespace runner
