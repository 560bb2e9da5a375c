// The operator's takeover: touching the wireless controller stops the route and the patrol.
#include <algorithm>
#include <cmath>

#include "brelvok/robot/slam/operate_control.hpp"
#include "brelvok_rk/wireless_controller.hpp"
#include "slam/json_text.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

using common::Gamepad;

constexpr double kStickThreshold = 0.1;

// In the order of the event, where "right" is not in the place of its bit.
constexpr std::pair<const char*, Gamepad::Key> kButtons[] = {
    {"R1", Gamepad::kR1},         {"L1", Gamepad::kL1},     {"start", Gamepad::kStart},
    {"select", Gamepad::kSelect}, {"R2", Gamepad::kR2},     {"L2", Gamepad::kL2},
    {"F1", Gamepad::kF1},         {"F2", Gamepad::kF2},     {"A", Gamepad::kA},
    {"B", Gamepad::kB},           {"X", Gamepad::kX},       {"Y", Gamepad::kY},
    {"up", Gamepad::kUp},         {"down", Gamepad::kDown}, {"left", Gamepad::kLeft},
    {"right", Gamepad::kRight}};

bool isTouched(const Gamepad& gamepad) {
  const float deflection = std::max(
      {std::abs(gamepad.lx), std::abs(gamepad.ly), std::abs(gamepad.rx), std::abs(gamepad.ry)});
  return deflection >= kStickThreshold || gamepad.keys != 0;
}

}  // namespace

void OperateControl::JoystickStateHandler(const void* sample) {
  const auto& message = *static_cast<const brelvok_rk::msg::dds_::WirelessController_*>(sample);
  std::lock_guard lock(joystickMutex);
  joystickSample = {message.lx(), message.ly(), message.rx(), message.ry(), message.keys()};
}

void OperateControl::checkJoystick() {
  {
    // Released before the stop, so that its wait does not hold up the delivery of samples.
    std::lock_guard lock(joystickMutex);
    gamepad.Update(joystickSample);
    if (!isTouched(gamepad)) return;
  }
  if (!canBeTakenOver()) return;
  setThreadPassiveStop();
  logLine(BVLogLevel::kWarning, "Joystick operation intervention, stop navigation.");
}

std::string OperateControl::joystickInfoConvert(const std::string& type, int errorCode,
                                                const std::string& info, const Gamepad& state) {
  return eventText(type, errorCode, info, [&](JsonWriter& data) {
    if (errorCode != error::kNone) return;
    for (const auto& [name, key] : kButtons) put(data, name, state.buttons[key].pressed);
    put(data, "lx", double{state.lx});
    put(data, "ly", double{state.ly});
    put(data, "rx", double{state.rx});
    put(data, "ry", double{state.ry});
  });
}

}  // namespace brelvok::robot::slam
