#pragma once

namespace mervick::sim {

// The values of globalInfo.sportMode that the simulated robot takes.
enum SportMode : int {
  kBalancing = 1,
  kStanding = 6,
  kLying = 7,
  kFreeWalk = 9,
  kRolling = 14,
  kClassicWalk = 18,
};

}  // namespace mervick::sim
