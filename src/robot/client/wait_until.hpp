#pragma once

#include <cstdint>

#include "brelvok/common/lock/lock.hpp"
#include "brelvok/common/time/time_tool.hpp"

namespace brelvok::robot {

// Needs `changed` held. Waits through any other wake-up until `done` holds, and gives false when it
// still does not after `microsec`.
template <typename Predicate>
bool WaitUntil(common::MutexCond& changed, int64_t microsec, Predicate done) {
  const uint64_t start = common::GetCurrentMonotonicTimeMicrosecond();
  while (!done()) {
    const auto elapsed = static_cast<int64_t>(common::GetCurrentMonotonicTimeMicrosecond() - start);
    if (elapsed >= microsec) return false;
    changed.Wait(microsec - elapsed);
  }
  return true;
}

}  // namespace brelvok::robot
