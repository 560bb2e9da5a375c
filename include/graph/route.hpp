// A planned route. The planner, this library and the motion controller pass these records by
// value, so all three must agree on members, order and widths. They have no lock: each thread
// works on its own copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EdgesData {
  uint16_t id = 0;
  int32_t type = 0;  // 2 and 3 mark terrain that needs the special gait.
  float speed = 0;
  float collisionRange[4] = {};
};

struct NodesData {
  uint16_t id = 0;
  float x = 0, y = 0, z = 0;
  float roll = 0, pitch = 0, yaw = 0;  // Radians.
  uint32_t plannerWord = 0;
  int32_t typeId = 0;      // The switch type id of the door at this node.
  int32_t chargeType = 0;  // 0 and 2 stand down on the station, 1 docks at a cylinder.
  std::string mapName;
  uint32_t plannerValue = 0;
  uint8_t plannerBytes[2] = {};
};

// One slice of a route. It ends at its last node.
struct Task {
  std::string mode;  // One of slice_mode.
  std::vector<EdgesData> edges;
  std::vector<NodesData> nodes;
};

struct Tasks {
  std::vector<Task> slices;
};

namespace slice_mode {

inline constexpr char kNormal[] = "Normal";
inline constexpr char kDoor[] = "Door";
inline constexpr char kRetreatWithDoor[] = "retreatWithDoor";
inline constexpr char kNormalCharging[] = "normalCharging";
inline constexpr char kSingleCharging[] = "singleCharging";
inline constexpr char kChargingWithDoor[] = "chargingWithDoor";
inline constexpr char kChange[] = "Change";

}  // namespace slice_mode
