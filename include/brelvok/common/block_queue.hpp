// A bounded first-in first-out queue. Any number of threads may put; one thread gets.
#pragma once

#include <cstdint>
#include <limits>
#include <list>
#include <utility>

#include "brelvok/common/lock/lock.hpp"

namespace brelvok::common {

template <typename T>
class BlockQueue {
 public:
  // A `maxSize` of 0 means 2^31 - 1. Nobody may wait in Get when the queue is destroyed.
  explicit BlockQueue(uint64_t maxSize)
      : maxSize_(maxSize != 0 ? maxSize : std::numeric_limits<int32_t>::max()) {}

  // False when the queue was full. With `replace` the value is then stored all the same, and the
  // entry at the front is dropped to make room.
  bool Put(const T& value, bool replace, bool putFront) {
    const LockGuard<MutexCond> guard(available_);
    const bool full = entries_.size() >= maxSize_;
    if (full) {
      if (!replace) return false;
      entries_.pop_front();
    }
    entries_.insert(putFront ? entries_.begin() : entries_.end(), value);
    available_.Notify();
    return !full;
  }

  // Takes the front entry, waiting once if there is none; 0 waits without a limit. False when the
  // time ran out or the wait was woken with nothing to take.
  bool Get(T& value, uint64_t microsecond) {
    const LockGuard<MutexCond> guard(available_);
    return GetTimeout(value, microsecond);
  }

  // Wakes one or all of the threads that wait in Get now. A later Get is not affected.
  void Interrupt(bool all) {
    const LockGuard<MutexCond> guard(available_);
    if (all) {
      available_.NotifyAll();
    } else {
      available_.Notify();
    }
  }

 private:
  // Needs available_ held.
  bool GetTimeout(T& value, uint64_t microsecond) {
    if (entries_.empty()) {
      const bool woken = available_.Wait(static_cast<int64_t>(microsecond));
      if (!woken || entries_.empty()) return false;
    }
    value = std::move(entries_.front());
    entries_.pop_front();
    return true;
  }

  const uint64_t maxSize_;
  std::list<T> entries_;  // Guarded by available_.
  MutexCond available_;
};

}  // namespace brelvok::common
