// The path-following motion controller. The task thread calls execute_task; stop_task, pause_task
// and recover_task arrive from other threads, also several at once, while it runs.
//
// Construction and destruction are compiled into the user. The operations, and the meaning of the
// state, belong to the controller library.
#pragma once

#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph/route.hpp"
#include "host/elevation_map.hpp"
#include "host/log_stream.hpp"

namespace nav_msgs::msg::dds_ {
class Odometry_;
}

namespace brelvok::robot::slam {

// The worker must have been joined, by Controller::stop_timer, before the wheel is destroyed.
struct TimerWheel {
  struct Entry {
    std::function<void()> task;
  };

  TimerWheel(size_t slotCount, int tickValue) : slots(slotCount), tick(tickValue) {}

  std::vector<std::list<Entry>> slots;
  int tick;
  std::thread worker;
  std::function<void()> task;
  std::exception_ptr exception;
};

namespace controller {

struct Pid {
  void pid_reset();

  float timeStep = 0;
  float integral = 0;
  float lastError = 0;
};

class Controller {
 public:
  // Starts no thread and opens no file; init() does.
  explicit Controller(std::shared_ptr<gridmap::ElevationMap> map) : elevationMap(std::move(map)) {
    for (Pid& regulator : regulators) {
      regulator.timeStep = 0.02f;
      regulator.pid_reset();
    }
  }
  ~Controller() {
    try {
      stop_timer();
    } catch (...) {
      LogStream(BVLogLevel::kError) << "Stop timer error.";
    }
  }

  // Reads parameterFile. Throws on failure.
  void init();

  // Drives one slice to its end and returns 0, or fails with any other value or an exception.
  int execute_task(Task slice, bool isLast, bool);

  // Asks the running slice, paused or not, to end; true promises that execute_task will return.
  // It is repeated until that happens, and must not affect a slice that starts later. An exception
  // counts as false.
  bool stop_task();

  // Halts the running slice. It may come before the slice is taken up, so once it has returned true
  // it is repeated every 20 ms while execute_task runs, until a resume or a stop. One recover_task
  // undoes them all. A pause must not undo a stop, nor affect a slice that starts later.
  bool pause_task();
  bool recover_task();
  void stop_timer();

  std::unordered_map<std::type_index, std::shared_ptr<void>> loggers;
  TimerWheel timerWheel{20, 10};
  std::shared_ptr<gridmap::ElevationMap> elevationMap;
  std::string mode = slice_mode::kNormal;
  std::array<float, 2> scales{1.0f, 1.0f};
  std::array<std::pair<bool, bool>, 2> flags{{{true, true}, {true, true}}};
  std::deque<std::shared_ptr<nav_msgs::msg::dds_::Odometry_>> odometry;
  float factor = 1.0f;
  int count = 1;
  std::array<Pid, 4> regulators;
  int integerSetting = 100;
  std::string relocationOdometryTopic = "rt/brelvok/slam_relocation/odom";
  std::string robotOdometryTopic = "rt/dog_odom";
  std::string parameterFile = "../config/planner_config/param.yaml";
  float floatSetting = 0.2f;
  std::array<float, 12> floatSettings{0.1f,  0.2f,  0.3f,  0.05f, 0.05f, 0.15f,
                                      0.15f, 0.15f, 0.15f, 0.1f,  0.1f,  0.2f};
};

}  // namespace controller
}  // namespace brelvok::robot::slam
