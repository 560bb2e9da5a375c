// The wireless controller's state over time: smoothed sticks and button edges. It has no lock of
// its own.
#pragma once

#include <array>
#include <cstdint>

namespace brelvok::common {

struct GamepadSample {
  float lx = 0, ly = 0, rx = 0, ry = 0;
  uint16_t keys = 0;
};

struct GamepadButton {
  bool pressed = false;
  bool justPressed = false;
  bool justReleased = false;
};

struct Gamepad {
  // Each button's bit in `keys` and its index in `buttons`.
  // clang-format off
  enum Key { kR1, kL1, kStart, kSelect, kR2, kL2,    kF1,   kF2,
             kA,  kB,  kX,     kY,      kUp, kRight, kDown, kLeft, kKeyCount };
  // clang-format on

  // Advances by one period. A stick reading that is not finite counts as 0.
  void Update(const GamepadSample& sample);

  // Set by the host: the weight of a new reading, and the size below which a reading counts as 0.
  float smoothing = 0;
  float deadZone = 0;

  float lx = 0, rx = 0, ry = 0, ly = 0;
  std::array<GamepadButton, kKeyCount> buttons{};
  uint16_t keys = 0;
};

}  // namespace brelvok::common
