/*
 * Turns benchmark counters into a verdict and an exit status. The expect functions leave "bound"
 * and "measured" in the counters, with "floor" marking a lower bound, and the reporter reads them
 * back by name after the runs. Its verdict can only turn from met to missed, and main() reads it
 * once all runs are over.
 */
#include "bounds.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mervick::bench {
namespace {

class BoundsReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates over repetitions, such as a mean, are neither printed nor judged.
      if (run.run_type == Run::RT_Iteration && !report(run)) allMet_ = false;
    }
    std::fflush(stdout);
  }

  bool allMet() const { return allMet_; }

 private:
  static bool report(const Run& run) {
    const char* const name = run.run_name.function_name.c_str();
    const benchmark::UserCounters& figures = run.counters;
    if (figures.count("bound") == 0) {
      std::printf("MISS  %-44s gave no figure\n", name);
      return false;
    }

    const double measured = figures.at("measured");
    const double bound = figures.at("bound");
    const bool isFloor = figures.count("floor") != 0;
    // A measured value that is not a number fails either comparison, so it counts as a miss.
    const bool met = isFloor ? measured >= bound : measured <= bound;
    std::printf("%-5s %-44s %5.2f  (at %s %.2f)", met ? "ok" : "MISS", name, measured,
                isFloor ? "least" : "most", bound);
    if (figures.count("ours") != 0) {
      std::printf("  %.3f ms against %.3f ms a round", figures.at("ours") * 1e3,
                  figures.at("peer") * 1e3);
    }
    std::printf("\n");
    return met;
  }

  bool allMet_ = true;
};

}  // namespace

double median(std::vector<double> values) {
  // For an even count this is the upper of the middle two: {4, 1, 3, 2} gives 3. The list must not
  // be empty.
  const auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

void expectRatioAtMost(benchmark::State& state, double bound, const Side& ours, const Side& peer) {
  ours();
  peer();

  std::vector<double> ourTimes;
  std::vector<double> peerTimes;
  while (state.KeepRunning()) {
    ourTimes.push_back(ours());
    peerTimes.push_back(peer());
  }
  state.counters["ours"] = median(ourTimes);
  state.counters["peer"] = median(peerTimes);
  expectAtMost(state, bound, state.counters["ours"] / state.counters["peer"]);
}

void expectRateAtLeast(benchmark::State& state, double bound, const Side& ours, const Side& peer) {
  expectRatioAtMost(state, bound, ours, peer);
  // If ours takes 2 ms and the peer 1 ms, the ratio of 2 becomes a rate of 0.5, which misses a
  // floor of 0.6.
  state.counters["measured"] = 1 / state.counters["measured"];
  state.counters["floor"] = 1;
}

void expectAtMost(benchmark::State& state, double bound, double measured) {
  state.counters["bound"] = bound;
  state.counters["measured"] = measured;
}

}  // namespace mervick::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  mervick::bench::BoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.allMet() ? 0 : 1;
}
