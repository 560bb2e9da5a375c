/*
 * Turns raw stick and key samples into smoothed axes and button edges, each update building on the
 * state that the previous one left.
 */
#include "brelvok/common/gamepad.hpp"

#include <cmath>

namespace brelvok::common {

void Gamepad::Update(const GamepadSample& sample) {
  const auto smooth = [this](float& value, float reading) {
    // A NaN or an infinity would stay in the smoothed value for ever.
    if (!std::isfinite(reading) || std::abs(reading) < deadZone) reading = 0;
    // With smoothing 0.25, a value of 0.4 and a reading of 1 give 0.3 + 0.25 = 0.55.
    const float kept = (1 - smoothing) * value;
    value = static_cast<float>(kept + double{smoothing} * reading);
  };
  smooth(lx, sample.lx);
  smooth(rx, sample.rx);
  smooth(ry, sample.ry);
  smooth(ly, sample.ly);

  keys = sample.keys;
  for (size_t bit = 0; bit < buttons.size(); ++bit) {
    // Read before the entry is overwritten, as it tells a new press from a held button.
    const bool wasPressed = buttons[bit].pressed;
    const bool isPressed = (keys >> bit & 1) != 0;
    buttons[bit] = {isPressed, isPressed && !wasPressed, wasPressed && !isPressed};
  }
}

}  // namespace brelvok::common
