#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace brelvok::robot {

// Hands out request ids, to any thread. The id is all that ties a reply to its request, so two
// threads that read the same time must not get the same one.
class RequestIds {
 public:
  // `now`, unless that is not above every id so far.
  int64_t Next(int64_t now) {
    int64_t last = last_.load();
    int64_t id = 0;
    do {
      id = std::max(now, last + 1);
    } while (!last_.compare_exchange_weak(last, id));
    return id;
  }

 private:
  std::atomic<int64_t> last_{0};
};

}  // namespace brelvok::robot
