#include "sim/robot.hpp"

#include "host/global_info.hpp"
#include "sport_modes.hpp"

namespace mervick::sim {

Robot& robot() {
  // Never destroyed: the planner's logger still writes through it at exit.
  static Robot* const instance = new Robot;
  return *instance;
}

void Robot::reset() {
  std::lock_guard lock(mutex_);
  state_ = {};
  callbacks_ = {};
  scripts_.clear();
  calls_.reset();
  globalInfo.sportMode = kLying;
  globalInfo.speedLevel = -1;
}

State Robot::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Robot::update(const std::function<void(State&)>& change) {
  std::lock_guard lock(mutex_);
  change(state_);
}

Callbacks Robot::callbacks() const {
  std::lock_guard lock(mutex_);
  return callbacks_;
}

void Robot::setCallbacks(Callbacks callbacks) {
  std::lock_guard lock(mutex_);
  callbacks_ = std::move(callbacks);
}

void Robot::script(const std::string& name, Script script) {
  std::lock_guard lock(mutex_);
  scripts_[name] = std::move(script);
}

void Robot::startRecording() {
  std::lock_guard lock(mutex_);
  calls_.emplace();
}

std::vector<Call> Robot::calls() const {
  std::lock_guard lock(mutex_);
  return calls_.value_or(std::vector<Call>());
}

// The script is copied under the lock but run after its release, so it may use the robot itself. A
// script that returns nothing counts like none.
std::optional<Answer> Robot::call(const std::string& name, const std::string& arguments) {
  Script script;
  {
    std::lock_guard lock(mutex_);
    if (calls_) calls_->push_back({name, arguments});
    if (const auto found = scripts_.find(name); found != scripts_.end()) script = found->second;
  }
  return script ? script(arguments) : std::nullopt;
}

}  // namespace mervick::sim
