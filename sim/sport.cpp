// Locomotion commands and docking. They take effect at once.
#include "host/cylinder_recharge.hpp"
#include "host/global_info.hpp"
#include "host/sport_control.hpp"
#include "sim/robot.hpp"
#include "sport_modes.hpp"

namespace brelvok::robot::slam {
namespace {

namespace sim = mervick::sim;

// A scripted answer decides the result alone: even with code 0 the mode in globalInfo stays
// unchanged. A test that scripts a command therefore doesn't see the mode change through it.
int enterMode(const char* command, sim::SportMode mode, const std::string& arguments = {}) {
  if (const auto answer = sim::robot().call(command, arguments)) return answer->code;
  globalInfo.sportMode = mode;
  return 0;
}

}  // namespace

int SportControl::balanceStandControl(const std::string&, std::string&) {
  return enterMode("balanceStandControl", sim::kBalancing);
}

int SportControl::classicWalkControl(const std::string&, std::string&) {
  return enterMode("classicWalkControl", sim::kClassicWalk);
}

int SportControl::freeWalkControl(const std::string&, std::string&) {
  return enterMode("freeWalkControl", sim::kFreeWalk);
}

int SportControl::standUpControl(const std::string&, std::string&) {
  return enterMode("standUpControl", sim::kStanding);
}

int SportControl::standDownControl(const std::string&, std::string&) {
  return enterMode("standDownControl", sim::kLying);
}

// Whatever the gait, the robot enters kRolling. The number only reaches the call record and the
// script, as text.
int SportControl::switchGaitControl(const std::string&, std::string&, int gait) {
  return enterMode("switchGaitControl", sim::kRolling, std::to_string(gait));
}

// The level is stored as given, without a range check. Robot::reset() puts it back to -1.
int SportControl::speedLevelControl(const std::string&, std::string&, int level) {
  if (const auto answer = sim::robot().call("speedLevelControl", std::to_string(level))) {
    return answer->code;
  }
  globalInfo.speedLevel = static_cast<float>(level);
  return 0;
}

// Docking succeeds unless a script answers with a code other than 0. Neither the pose nor the mode
// changes here.
bool cylinder_recharge::CylinderRecharge::start() {
  const auto answer = sim::robot().call("recharge.start");
  return !answer || answer->code == 0;
}

void cylinder_recharge::CylinderRecharge::stopThread() { sim::robot().call("recharge.stopThread"); }

}  // namespace brelvok::robot::slam
