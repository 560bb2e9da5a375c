// The locomotion mode that a slice needs, for the legged Q8 and the wheeled Q8X.
#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "brelvok/robot/slam/operate_control.hpp"
#include "host/global_info.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

// Values of globalInfo.sportMode.
enum SportMode : int {
  kBalanceStand = 1,
  kLocomotion = 3,
  kStandUp = 6,
  kAtRest = 7,
  kFreeWalk = 9,
  kWheeledTravel = 14,
  kClassicWalk = 18,
};

// Only from this level is a speed command sent. At any other level but 1, such as 0,
// setInitSportModeQ8 sends none and its last check fails.
constexpr float kLowSpeed = -1;
constexpr int kTravelSpeed = 1;
constexpr int kOrdinaryGait = 0;
constexpr int kTerrainGait = 1;

// Loads the mode anew at each call, so two checks in a row can see different modes. The
// preparations rely on this to notice what a command has changed.
bool isInMode(std::initializer_list<SportMode> modes) {
  return std::find(modes.begin(), modes.end(), globalInfo.sportMode.load()) != modes.end();
}

bool needsTerrainGait(const EdgesData& edge) { return edge.type == 2 || edge.type == 3; }

std::string sportState() {
  std::ostringstream text;
  text << " sportMode:" << globalInfo.sportMode << " progress:" << globalInfo.speedLevel;
  return text.str();
}

bool hasEdge(const Task& slice) {
  if (slice.edges.empty()) logError("The slice has no edges. Mode:", slice.mode);
  return !slice.edges.empty();
}

}  // namespace

// Leads the robot to classic walk (18) one command at a time, reading the mode again after each.
// From 7 it asks for balance stand; if the mode then reads 1, it asks for classic walk, and only
// 18 lets it go on to the speed.
bool OperateControl::setInitSportModeQ8() {
  // Clients know the recorded texts with their doubled word.
  const auto command = [this](const char* logText, const char* recordText, auto send) {
    logInfo(sportState());
    std::string response;
    const int executeResult = send(response);
    if (executeResult == 0) return true;
    logError(logText, " executeResult:", executeResult, sportState());
    return fail(error::kSportMode, recordText);
  };
  const auto wrongState = [this](const char* message) {
    logError(message, sportState());
    return fail(error::kSportMode, message);
  };
  const auto balanceStand = [this](std::string& response) {
    return sportControl->balanceStandControl("", response);
  };
  const auto classicWalk = [this](std::string& response) {
    return sportControl->classicWalkControl("", response);
  };
  const auto travelSpeed = [this](std::string& response) {
    return sportControl->speedLevelControl("", response, kTravelSpeed);
  };

  logInfo(sportState());
  if (isInMode({kClassicWalk})) return true;
  if (isInMode({kAtRest}) &&
      !command("Balance stand set failed.", "Balance stand set failed.", balanceStand)) {
    return false;
  }
  // A robot that still reads 7 after balance stand matches none of these, so no walk command is
  // sent and the check for 18 below fails.
  if (isInMode({kBalanceStand, kLocomotion, kStandUp, kFreeWalk}) &&
      !command("Classic walk set failed.", "Classic walk set set failed.", classicWalk)) {
    return false;
  }
  if (!isInMode({kClassicWalk})) return wrongState("Sport mode is not equal classic walk (18).");

  if (globalInfo.speedLevel == kLowSpeed &&
      !command("Speed set failed.", "Speed set set failed.", travelSpeed)) {
    return false;
  }
  // A zero result only means that the command was accepted here; success also needs the mode and
  // the speed to read 18 and 1.
  if (isInMode({kClassicWalk}) && globalInfo.speedLevel == kTravelSpeed) return true;
  return wrongState("Sport mode or speed error.");
}

bool OperateControl::prepareQ8() {
  if (setInitSportModeQ8()) return true;
  logError("Set init Q8 sport mode error.");
  return false;
}

// The edge check comes first because front() needs an edge. The collision range is set last, so a
// refused command leaves the old range in place.
bool OperateControl::setSliceParam(const Task& slice) {
  if (!hasEdge(slice) || !prepareQ8()) return false;
  const EdgesData& edge = slice.edges.front();
  std::string response;
  // The first edge decides for the whole slice. If it has type 2, the robot goes from 18 to 9;
  // before the next slice prepareQ8 finds 9 and asks for classic walk again.
  if (needsTerrainGait(edge) && !isInMode({kFreeWalk}) &&
      !checkSportCommand(sportControl->freeWalkControl("", response), "Free walk set failed.")) {
    return false;
  }
  setCollisionRange(edge);
  return true;
}

// Mode 14 is ready as it is. From 7 the robot must first stand up and then read 3 or 6 before the
// gait is switched; 1, 9 and 18 end in the error.
bool OperateControl::prepareQ8X() {
  if (isInMode({kWheeledTravel})) return true;
  std::string response;
  if (isInMode({kAtRest}) &&
      !checkSportCommand(sportControl->standUpControl("", response), "Stand Up set failed.")) {
    return false;
  }
  if (isInMode({kLocomotion, kStandUp})) return switchGait(kOrdinaryGait);
  logError("Sport mode error.", " Current Sport mode: ", globalInfo.sportMode.load());
  return fail(error::kSportMode, "Sport mode error.");
}

bool OperateControl::setSliceParamQ8X(const Task& slice) {
  if (!hasEdge(slice) || !prepareQ8X()) return false;
  const EdgesData& edge = slice.edges.front();
  if (needsTerrainGait(edge) && isInMode({kWheeledTravel}) && !switchGait(kTerrainGait)) {
    return false;
  }
  setCollisionRange(edge);
  return true;
}

bool OperateControl::switchGait(int gait) {
  std::string response;
  return checkSportCommand(sportControl->switchGaitControl("", response, gait),
                           "Switch gait set failed.");
}

// The command has already run when this is called, as its result is an argument. Zero is the only
// success.
bool OperateControl::checkSportCommand(int executeResult, const char* message) {
  if (executeResult == 0) return true;
  logError(message, " executeResult:", executeResult);
  return fail(error::kSportMode, message);
}

void OperateControl::setCollisionRange(const EdgesData& edge) {
  // Shared, so that this may run beside other controller calls, while a starting run, which takes
  // the mutex exclusively, has to wait. Without an elevation map the range is dropped and the
  // slice still succeeds.
  std::shared_lock calling(controllerMutex);
  if (elevationMap) elevationMap->setCollisionRange(edge.collisionRange);
}

}  // namespace brelvok::robot::slam
