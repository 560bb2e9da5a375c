// From the write of a button sample in another process to the controller's stop_task.
#include <algorithm>
#include <atomic>
#include <iostream>
#include <random>

#include "bounds.hpp"
#include "brelvok/common/time/time_tool.hpp"
#include "support/peer.hpp"
#include "support/rig.hpp"
#include "support/wait.hpp"

namespace mervick::bench {
namespace {

constexpr int kPresses = 500;

template <typename Condition>
void await(Condition condition, const char* complaint) {
  if (!test::eventually(condition)) throw std::runtime_error(complaint);
}

void JoystickStopInPeriodsAt99thPercentile(benchmark::State& state) {
  // Inserting into the stream does nothing from here on, for the rest of the process. The reporter
  // is unaffected, as it uses printf.
  std::cout.setstate(std::ios::failbit);  // Every run prints a line.
  test::Rig rig;
  test::Peer peer;
  peer.waitForReader();
  auto& executor = rig.executor;
  const std::chrono::nanoseconds period = std::chrono::milliseconds(executor.joystickPeriodMs);

  std::atomic<int64_t> stoppedAt{0};
  sim::robot().script("stop_task", [&](const std::string&) {
    int64_t unset = 0;
    // Only the first stop after a reset is kept. A failed exchange overwrites `unset`, which is
    // why each call starts with a new one.
    stoppedAt.compare_exchange_strong(unset, brelvok::common::GetCurrentMonotonicTimeNanosecond());
    return std::nullopt;
  });
  const auto isReleased = [&] {
    const std::lock_guard lock(executor.joystickMutex);
    return executor.gamepad.keys == 0;
  };

  std::minstd_rand random;
  std::vector<double> periods;
  while (state.KeepRunning()) {
    rig.startLongRoute();
    // The press must fall anywhere within the period.
    std::this_thread::sleep_for(std::chrono::nanoseconds(random() % period.count()));
    // Reset right before the press, so that an earlier stop_task is not taken for its answer.
    stoppedAt = 0;
    const int64_t pressedAt = peer.joystick({0, 0, 0, 0, 1});
    await([&] { return stoppedAt != 0; }, "the route was not stopped");
    periods.push_back(static_cast<double>(stoppedAt - pressedAt) / period.count());
    peer.joystick({});
    // Without this wait, the next round could begin while the button still counts as held.
    await(isReleased, "the release did not arrive");
  }
  std::sort(periods.begin(), periods.end());
  // Multiplied before dividing, as 99 / 100 alone would be 0. With 500 presses this is index 495,
  // so four samples may lie above the figure.
  expectAtMost(state, 1.25, periods[periods.size() * 99 / 100]);
}
BENCHMARK(JoystickStopInPeriodsAt99thPercentile)->Iterations(kPresses);

}  // namespace
}  // namespace mervick::bench
