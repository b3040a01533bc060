/*
 * Runs ChunkWriter with chunks of 2 to 8 bytes against an output that logs writes and unit
 * boundaries in one list. Comparing that list shows how the text was split, what lay inside a
 * unit, and where an error stopped the writing.
 */
#include "runner/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

namespace runner {
namespace {

// Records each write, where its bytes lay, and the units around them.
class UnitRecorder final : public Output {
 public:
  std::error_code write(std::string_view bytes) override {
    // Starting from -1 the count moves away from zero, so writes succeed unless fail_after() was
    // called; once at zero it stays there and each later write fails.
    if (fail_after_ == 0) return std::make_error_code(std::errc::no_space_on_device);
    --fail_after_;
    events.push_back(std::string(in_unit_ ? "unit " : "") + std::string(bytes));
    // Kept for comparing addresses only: the writer reuses its buffer, so the bytes there may
    // change.
    sources.push_back(bytes.data());
    return {};
  }
  std::error_code write_colored(std::string_view bytes, Color) override { return write(bytes); }
  void begin_unit() override {
    EXPECT_FALSE(in_unit_) << "units do not nest";
    in_unit_ = true;
    events.emplace_back("begin");
  }
  void end_unit() override {
    EXPECT_TRUE(in_unit_) << "a unit ends once";
    in_unit_ = false;
    events.emplace_back("end");
  }
  // Writes fail after this many have succeeded.
  void fail_after(int writes) { fail_after_ = writes; }

  std::vector<std::string> events;
  std::vector<const char*> sources;

 private:
  bool in_unit_ = false;
  int fail_after_ = -1;
};

TEST(ChunkWriter, TextThatFitsIsOneWriteWithoutUnit) {
  UnitRecorder out;
  std::string buffer;
  ChunkWriter writer(out, buffer, 8);
  writer.put("{ ");
  writer.put("");
  writer.put("abc");
  // 2 + 0 + 3 + 2 = 7 bytes stay within the chunk of 8, so finish() makes the only write.
  writer.put(" }");
  ASSERT_FALSE(writer.finish());
  EXPECT_EQ(out.events, (std::vector<std::string>{"{ abc }"}));
}

TEST(ChunkWriter, EmptyTextWritesNothing) {
  UnitRecorder out;
  std::string buffer;
  ChunkWriter writer(out, buffer, 8);
  ASSERT_FALSE(writer.finish());
  EXPECT_TRUE(out.events.empty());
}

TEST(ChunkWriter, LongerTextIsChunksInOneUnit) {
  UnitRecorder out;
  std::string buffer;
  ChunkWriter writer(out, buffer, 4);
  // "cde" fills the chunk to "abcd" and leaves "e"; "ghi" completes "efgh" and leaves "i";
  // finish() writes "ijk" before it ends the unit.
  for (const char* piece : {"ab", "cde", "f", "ghi", "jk"}) writer.put(piece);
  ASSERT_FALSE(writer.finish());
  EXPECT_EQ(out.events,
            (std::vector<std::string>{"begin", "unit abcd", "unit efgh", "unit ijk", "end"}));
}

TEST(ChunkWriter, LargePieceIsWrittenFromWhereItLies) {
  UnitRecorder out;
  std::string buffer;
  ChunkWriter writer(out, buffer, 4);
  const std::string large = "0123456789";
  writer.put("<");
  // The waiting "<" is flushed first to keep the order, then the ten bytes go out as 4, 4 and 2.
  writer.put(large);
  writer.put(">");
  ASSERT_FALSE(writer.finish());
  EXPECT_EQ(out.events, (std::vector<std::string>{"begin", "unit <", "unit 0123", "unit 4567",
                                                  "unit 89", "unit >", "end"}));
  // Units add an event but no source, so sources[0] belongs to "<" and the large piece starts at
  // index 1.
  EXPECT_EQ(out.sources[1], large.data());
  EXPECT_EQ(out.sources[2], large.data() + 4);
  EXPECT_EQ(out.sources[3], large.data() + 8);
}

TEST(ChunkWriter, FirstErrorEndsTheWritingAndTheUnit) {
  UnitRecorder out;
  out.fail_after(1);
  std::string buffer;
  ChunkWriter writer(out, buffer, 2);
  // "ab" waits in the buffer until "cd" forces it out; the write of "cd" then fails, and "ef" is
  // never written.
  for (const char* piece : {"ab", "cd", "ef"}) writer.put(piece);
  EXPECT_EQ(writer.finish(), std::make_error_code(std::errc::no_space_on_device));
  EXPECT_EQ(out.events, (std::vector<std::string>{"begin", "unit ab", "end"}));
}

TEST(ChunkWriter, UnitEndsWithoutFinish) {
  UnitRecorder out;
  {
    std::string buffer;
    ChunkWriter writer(out, buffer, 2);
    // Longer than a chunk, so the unit is opened here, and only the destructor is left to end it.
    writer.put("abcd");
  }
  ASSERT_FALSE(out.events.empty());
  EXPECT_EQ(out.events.back(), "end");
}

}  // namespace
}  // namespace runner
