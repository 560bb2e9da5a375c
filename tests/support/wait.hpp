#pragma once

#include <chrono>
#include <thread>

namespace mervick::test {

// Long enough for a loaded machine under emulation; only a failing test waits it out.
constexpr std::chrono::seconds kPatience{30};

// Waits until `condition` holds. False when it still does not after kPatience.
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace mervick::test
