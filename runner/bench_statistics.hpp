// The statistics behind a benchmark's figures.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/bencher.hpp"

namespace runner {

// Clamps the values below the p-th and above the (100 - p)-th percentile to
// those percentiles.
void winsorize(std::vector<double>& values, double percent);

// The figures of given per-iteration times and bytes per iteration.
BenchFigures summarize_samples(std::vector<double> samples, std::uint64_t bytes);

}  // namespace runner
