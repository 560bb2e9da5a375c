// Holds benchmarks to their bounds. Each benchmark ends in one call of an expect function. The
// main() in bounds.cpp prints every figure beside its bound, and fails if one misses it or a
// benchmark gives none.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

namespace mervick::bench {

constexpr int kRounds = 31;

// Does one round of work and returns the seconds that count, which leaves it free to prepare and to
// tidy up. Throws if the work came out wrong.
using Side = std::function<double()>;

template <typename Work>
double secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values);

// Bounds the median time of `ours` over that of `peer`. After a round to warm up, the two take
// turns, once per iteration of `state`, so that a busy machine slows both alike.
void expectRatioAtMost(benchmark::State& state, double bound, const Side& ours, const Side& peer);

// The same for the rate of `ours` over that of `peer`, which both do the same work.
void expectRateAtLeast(benchmark::State& state, double bound, const Side& ours, const Side& peer);

// Bounds a figure that the benchmark took in its own loop over `state`.
void expectAtMost(benchmark::State& state, double bound, double measured);

}  // namespace mervick::bench
