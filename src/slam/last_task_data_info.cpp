/*
 * Keeps the last charging slice, under a given type as its mode; a refused slice leaves the
 * earlier one in place.
 */
#include "brelvok/robot/slam/last_task_data_info.hpp"

#include <utility>

namespace brelvok::robot::slam {

bool LastTaskDataInfo::saveChargeData(Task slice, std::string type) {
  const bool isCharging = slice.mode == slice_mode::kNormalCharging ||
                          slice.mode == slice_mode::kSingleCharging ||
                          slice.mode == slice_mode::kChargingWithDoor;
  // Either count is enough: one edge passes with three nodes.
  if (!isCharging || (slice.edges.size() != 1 && slice.nodes.size() != 2)) return false;
  task = std::move(slice);
  task.mode = std::move(type);
  hasData = true;
  return true;
}

}  // namespace brelvok::robot::slam
