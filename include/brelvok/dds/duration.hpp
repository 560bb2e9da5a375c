// A span of time as DDS counts it. A plain value, usable on any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace brelvok::dds::core {

class Duration {
 public:
  static constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

  // The sum must fit 64 signed bits of nanoseconds.
  constexpr Duration(int64_t sec, uint32_t nanosec)
      : count_(sec * kNanosecondsPerSecond + nanosec) {}

  static constexpr Duration zero() { return Duration(0); }
  static constexpr Duration infinite() { return Duration(std::numeric_limits<int64_t>::max()); }

  constexpr int64_t sec() const { return count_ / kNanosecondsPerSecond; }
  constexpr uint32_t nanosec() const {
    return static_cast<uint32_t>(count_ % kNanosecondsPerSecond);
  }

  // Also Cyclone's form of a duration, the infinite one included.
  constexpr int64_t to_nanosecs() const { return count_; }

  friend constexpr bool operator==(Duration a, Duration b) { return a.count_ == b.count_; }
  friend constexpr bool operator!=(Duration a, Duration b) { return !(a == b); }

 private:
  constexpr explicit Duration(int64_t nanoseconds) : count_(nanoseconds) {}

  int64_t count_;
};

}  // namespace brelvok::dds::core
