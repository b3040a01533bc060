// Benchmarks: the Bencher a benchmark function is given to time a routine
// over repeated iterations, and the figures made of its samples.
#pragma once

#include <chrono>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace runner {

// What a benchmark's measurement gives.
struct BenchFigures {
  double median = 0;                // ns per iteration
  double deviation = 0;             // largest minus smallest per-iteration time, ns
  std::uint64_t mb_per_second = 0;  // 0 when no byte count was declared
  double sum = 0;                   // sum of the per-iteration sample times, ns
};

namespace bench_detail {
// Keeps a routine's result alive in the optimiser's eyes, so a routine whose
// result is unused is not optimised away. Defined out of line on purpose.
void keep(const void* value) noexcept;
}  // namespace bench_detail

class Bencher {
 public:
  // Measure: time the routine over many iterations (--bench). Once: run it a
  // single time, as a test does.
  enum class Mode { Measure, Once };

  explicit Bencher(Mode mode) : mode_(mode) {}

  // Runs the routine: once, or repeatedly while timing it. A failure thrown
  // by the routine passes through and fails the benchmark.
  template <class Routine>
  void iter(Routine&& routine) {
    if (mode_ == Mode::Once) {
      run_kept(routine);
      return;
    }
    using Plain = std::remove_reference_t<Routine>;
    measure(const_cast<void*>(static_cast<const void*>(&routine)),
            [](void* raw, std::uint64_t iterations) -> std::uint64_t {
              Plain& body = *static_cast<Plain*>(raw);
              const auto start = std::chrono::steady_clock::now();
              for (std::uint64_t i = 0; i < iterations; ++i) run_kept(body);
              const auto elapsed = std::chrono::steady_clock::now() - start;
              return static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
            });
  }

  // Declares how many bytes one iteration processes, for the MB/s figure.
  void set_bytes(std::uint64_t bytes) { bytes_ = bytes; }

  std::uint64_t bytes() const { return bytes_; }

  // The per-iteration time of each sample, in nanoseconds; empty until iter
  // has measured.
  const std::vector<double>& samples() const { return samples_; }

 private:
  // Runs `iterations` iterations of the routine behind `routine` and gives
  // back the nanoseconds they took.
  using SampleFn = std::uint64_t (*)(void* routine, std::uint64_t iterations);

  template <class Body>
  static void run_kept(Body& body) {
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      body();
    } else {
      const auto& result = body();
      bench_detail::keep(&result);
    }
  }

  void measure(void* routine, SampleFn sample);

  Mode mode_;
  std::uint64_t bytes_ = 0;
  std::vector<double> samples_;
};

// The figures of a bencher's samples: median and largest minus smallest
// per-iteration time, their sum, and MB/s when bytes were declared. All zero
// when nothing was measured.
BenchFigures bench_figures(const Bencher& bencher);

}  // namespace runner
