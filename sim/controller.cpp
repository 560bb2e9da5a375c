// The controller moves the pose in straight lines from node to node, at each edge's speed.
#include "host/controller.hpp"

#include <algorithm>
#include <chrono>

#include "sim/robot.hpp"
#include "site.hpp"
#include "text.hpp"

namespace brelvok::robot::slam {
namespace {

namespace sim = mervick::sim;

// Held in seconds as a double, so count() is 0.005 and speed times count() is the distance covered
// in one tick.
constexpr std::chrono::duration<double> kTick = std::chrono::milliseconds(5);
constexpr int kSliceFailed = 1;

// A stop or a pause concerns the running slice only, so each slice begins without either.
class RunningSlice {
 public:
  RunningSlice() {
    sim::robot().update([](sim::State& state) {
      state.mostSlicesRunning = std::max(state.mostSlicesRunning, ++state.slicesRunning);
      state.stopRequested = false;
      state.paused = false;
    });
  }
  // Runs on each way out of execute_task, also when a script or callback throws, so the count
  // cannot stay raised.
  ~RunningSlice() {
    sim::robot().update([](sim::State& state) { --state.slicesRunning; });
  }
};

// Moves `pose` by at most `reach`; true when it has arrived.
bool advance(sim::Pose& pose, const sim::Pose& target, double reach) {
  const double remaining = sim::distance(pose, target);
  // Arrival copies the whole target, yaw and map included; until then only x, y and z change. This
  // also catches a remaining distance of zero before the division below.
  if (remaining <= reach) {
    pose = target;
    return true;
  }
  // With 2 left to go and a reach of 0.005, the share is 0.0025 of each coordinate's difference.
  const double share = reach / remaining;
  pose.x += (target.x - pose.x) * share;
  pose.y += (target.y - pose.y) * share;
  pose.z += (target.z - pose.z) * share;
  return false;
}

bool driveTo(const sim::Pose& target, double speed) {
  // Written as a negation so that NaN fails too. At speed zero the loop would never arrive.
  if (!(speed > 0)) return false;
  for (;;) {
    bool stopped = false;
    bool arrived = false;
    // The stop test, the step and the travelled distance share one update. A stop wins over a
    // pause, and a paused tick changes nothing, so a resume goes on from the same pose.
    sim::robot().update([&](sim::State& state) {
      stopped = state.stopRequested;
      if (stopped || state.paused) return;
      const sim::Pose before = state.pose;
      arrived = advance(state.pose, target, speed * state.speedUp * kTick.count());
      state.travelled += sim::distance(before, state.pose);
    });
    if (stopped || arrived) return arrived;
    std::this_thread::sleep_for(kTick);
  }
}

bool steer(const char* command, bool sim::State::*flag, bool value) {
  // A scripted answer replaces the effect as well as the result: the flag stays as it was.
  if (const auto answer = sim::robot().call(command)) return answer->code == 0;
  sim::robot().update([=](sim::State& state) { state.*flag = value; });
  return true;
}

}  // namespace

gridmap::ElevationMap::ElevationMap() { sim::robot().call("ElevationMap"); }

void gridmap::ElevationMap::setCollisionRange(const float* range) {
  sim::robot().call("setCollisionRange", sim::words(range[0], range[1], range[2], range[3]));
}

namespace controller {

void Pid::pid_reset() { integral = lastError = 0; }

void Controller::init() { sim::robot().call("init", parameterFile); }

int Controller::execute_task(Task slice, bool isLast, bool option) {
  // Reported before the slice counts as running, where a stop still goes unnoticed.
  sim::robot().call("entering execute_task");
  // Must come before the scripted call and beforeSlice. Its constructor clears the stop flag, so a
  // stop sent during either of them would otherwise be lost.
  const RunningSlice running;
  const std::string arguments = sim::words(slice.mode, slice.nodes.back().id, isLast, option);
  if (const auto answer = sim::robot().call("execute_task", arguments)) return answer->code;

  const sim::Callbacks callbacks = sim::robot().callbacks();
  if (callbacks.beforeSlice && !callbacks.beforeSlice(slice)) return kSliceFailed;
  // Edge i leads to node i + 1, and the first node is not driven to. Three nodes and two edges
  // give two drives, a single node none.
  for (size_t i = 0; i < slice.edges.size() && i + 1 < slice.nodes.size(); ++i) {
    if (!driveTo(sim::poseOf(slice.nodes[i + 1]), slice.edges[i].speed)) return kSliceFailed;
  }
  if (callbacks.afterSlice && !callbacks.afterSlice(slice)) return kSliceFailed;
  return 0;
}

bool Controller::stop_task() { return steer("stop_task", &sim::State::stopRequested, true); }
bool Controller::pause_task() { return steer("pause_task", &sim::State::paused, true); }
bool Controller::recover_task() { return steer("recover_task", &sim::State::paused, false); }
void Controller::stop_timer() { sim::robot().call("stop_timer"); }

}  // namespace controller
}  // namespace brelvok::robot::slam
