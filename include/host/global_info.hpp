// Robot state that the host keeps up to date. The library only reads it, from any thread.
#pragma once

#include <atomic>

struct GlobalInfo {
  // How long a switch request may wait for its feedback.
  std::atomic<int> doorWaitSeconds{0};
  // Both are read right after each sport command, so they must be current when it returns.
  std::atomic<int> sportMode{0};
  std::atomic<float> speedLevel{0};
};

extern GlobalInfo globalInfo;
