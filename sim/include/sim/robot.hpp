// The simulated robot behind include/host/ and include/graph/: where it is, what it tells the host,
// and, for tests, what it was asked and how it should answer. There is one per process, because
// the library constructs some of its collaborators itself. Any thread may call it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "graph/route.hpp"

namespace mervick::sim {

struct Pose {
  double x = 0, y = 0, z = 0, yaw = 0;
  std::string map = "floor1";
};

struct State {
  Pose pose;
  bool lioLocalised = true;
  bool plLocalised = true;
  // Multiplies every travel speed.
  double speedUp = 1;

  // The controller's side.
  double travelled = 0;  // Unlike the pose, it does not jump when the robot is relocalised.
  int slicesRunning = 0;
  int mostSlicesRunning = 0;
  bool stopRequested = false;
  bool paused = false;
};

// Each is optional, and is called on the library's thread with no lock of the robot held.
struct Callbacks {
  std::function<void(int level, const std::string& line)> onLog;
  std::function<void(const std::string& event)> onEvent;
  std::function<void(const std::string& type, int typeId, bool state)> onSwitchRequest;
  // Run inside execute_task, around the motion. False fails the slice.
  std::function<bool(const Task&)> beforeSlice;
  std::function<bool(const Task&)> afterSlice;
};

// An operation that the library called. Front ends prefix their names: "lio.", "plMapping." and
// "plRelocation.". A host log line is "log" and a planner record "plannerLog", each with its level
// as the first argument.
struct Call {
  std::string name;
  std::string arguments;  // Separated by spaces.
};

// What a scripted operation gives in place of its simulated result.
struct Answer {
  int code = 0;               // Success is 0, also where the operation returns a bool.
  std::string text = {};      // The response or status.
  Tasks route = {};           // From the planning operations.
  std::vector<int> ids = {};  // From an ordering.
};

// Runs when its operation is called, and may block or throw. Without an answer the simulation goes
// on as usual.
using Script = std::function<std::optional<Answer>(const std::string& arguments)>;

class Robot {
 public:
  // Back to the state at start-up: lying at the origin, localised, with no callback or script.
  void reset();

  State state() const;
  void update(const std::function<void(State&)>& change);

  Callbacks callbacks() const;
  void setCallbacks(Callbacks callbacks);

  // An empty script removes the present one.
  void script(const std::string& name, Script script);

  // Forgets the calls so far and keeps all from now on.
  void startRecording();
  std::vector<Call> calls() const;

  // Every simulated operation reports here first.
  std::optional<Answer> call(const std::string& name, const std::string& arguments = {});

 private:
  friend Robot& robot();
  Robot() { reset(); }

  mutable std::mutex mutex_;  // Guards all that follows.
  State state_;
  Callbacks callbacks_;
  std::map<std::string, Script> scripts_;
  std::optional<std::vector<Call>> calls_;
};

Robot& robot();

}  // namespace mervick::sim
