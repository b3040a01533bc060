// What writing captured output into the machine reports costs per byte, and
// what capturing it costs per print, in process: the throughput behind the
// capture rows of bench/run's table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "bench/capture_lines.hpp"
#include "runner/capture.hpp"
#include "runner/chunk_writer.hpp"
#include "runner/report_escaping.hpp"
#include "runner/runner.hpp"

namespace {

constexpr std::size_t kOutputBytes = std::size_t{16} << 20;

// 16 MiB of the capture benchmark's lines.
const std::string& captured_output() {
  static const std::string output = [] {
    std::string text(kOutputBytes, '\0');
    for (std::size_t i = 0; i < kOutputBytes / bench::kLineBytes; ++i)
      bench::format_line(i, text.data() + i * bench::kLineBytes);
    return text;
  }();
  return output;
}

// The output as a JSON string's contents, into a line kept from run to run
// as the JSON report keeps its line.
void BM_JsonStdout(benchmark::State& state) {
  const std::string& output = captured_output();
  std::string line;
  for (auto _ : state) {
    line.clear();
    runner::append_json_text(line, output);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_JsonStdout)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes nothing: what the chunked forms cost beside the writes.
class DiscardingOutput final : public runner::Output {
 public:
  std::error_code write(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {};
  }
  std::error_code write_colored(std::string_view bytes, runner::Color) override {
    return write(bytes);
  }
};

// The output as a JSON string's contents, escaped a chunk at a time into an
// output, as the JSON report writes a line that carries it.
void BM_JsonStdoutInChunks(benchmark::State& state) {
  const std::string& output = captured_output();
  DiscardingOutput out;
  std::string chunk;
  for (auto _ : state) {
    runner::ChunkWriter writer(out, chunk);
    runner::write_json_text(writer, output);
    benchmark::DoNotOptimize(writer.finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_JsonStdoutInChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

// Valid output checked and written a chunk at a time, as the pretty report
// shows it.
void BM_Utf8InChunks(benchmark::State& state) {
  const std::string& output = captured_output();
  DiscardingOutput out;
  std::string chunk;
  for (auto _ : state) {
    runner::ChunkWriter writer(out, chunk);
    runner::write_utf8_lossy(writer, output);
    benchmark::DoNotOptimize(writer.finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_Utf8InChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The output as JUnit CDATA text, into a fresh string each time, as the
// detailed JUnit document builds a failure's text.
void BM_JunitCdata(benchmark::State& state) {
  const std::string& output = captured_output();
  for (auto _ : state) {
    std::string fragment;
    runner::append_junit_cdata(fragment, output);
    benchmark::DoNotOptimize(fragment.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_JunitCdata)->Unit(benchmark::kMillisecond)->UseRealTime();

// The output as JUnit CDATA text, escaped a chunk at a time into an output,
// as the JUnit report writes a test's system-out when the run ends.
void BM_JunitCdataInChunks(benchmark::State& state) {
  const std::string& output = captured_output();
  DiscardingOutput out;
  std::string chunk;
  for (auto _ : state) {
    runner::ChunkWriter writer(out, chunk);
    runner::write_junit_cdata(writer, output);
    benchmark::DoNotOptimize(writer.finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(BM_JunitCdataInChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 128-byte line through the print facility into a capture buffer.
void BM_PrintCapturedLine(benchmark::State& state) {
  char line[bench::kLineBytes];
  bench::format_line(1, line);
  const std::string_view text(line, sizeof line);
  auto buffer = std::make_shared<runner::CaptureBuffer>();
  const runner::CaptureScope scope(buffer);
  std::size_t printed = 0;
  for (auto _ : state) {
    runner::print_out(text);
    // Start over now and then, so that the buffer stays within memory.
    if (++printed == kOutputBytes / bench::kLineBytes) {
      state.PauseTiming();
      buffer->take();
      printed = 0;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof line));
}
BENCHMARK(BM_PrintCapturedLine)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
