// The "errorCode" values of replies and events.
#pragma once

namespace brelvok::robot::slam::error {

// A fresh TaskResult holds this code until a run, a stop or a slice operation records another.
constexpr int kNone = 0;
constexpr int kBadRequest = 2;
constexpr int kSportMode = 3;
constexpr int kNoPose = 4;
constexpr int kDoorOpen = 5;
constexpr int kDoorClose = 6;
constexpr int kCharging = 7;
constexpr int kSlam = 8;
constexpr int kBadRoute = 9;
constexpr int kParameters = 10;
constexpr int kFile = 11;
constexpr int kIllegalPath = 12;
constexpr int kController = 13;
// A takeover ends the same runs as a stop command, so a code of its own tells the two apart.
constexpr int kStoppedByJoystick = 14;
constexpr int kStoppedByCommand = 15;
constexpr int kTooFewNodes = 16;

// The planner front ends' own.
constexpr int kPlannerInput = 200;
// Numbered from 200 to stay clear of the codes above, since both groups share the errorCode field.
constexpr int kGraphOrTaskId = 201;
constexpr int kPlanning = 202;
constexpr int kSorting = 203;
constexpr int kNoCharger = 204;
constexpr int kPosePreparation = 205;

}  // namespace brelvok::robot::slam::error
