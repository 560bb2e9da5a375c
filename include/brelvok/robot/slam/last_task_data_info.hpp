// The last charging slice, kept in memory so that the robot can relocalise at its station. It has
// no lock of its own.
#pragma once

#include <string>

#include "graph/route.hpp"

namespace brelvok::robot::slam {

struct LastTaskDataInfo {
  // Keeps `slice` under the mode `type` if it is a charging slice of one edge or two nodes.
  // Otherwise returns false and changes nothing.
  bool saveChargeData(Task slice, std::string type);

  bool hasData = false;
  Task task{"admin", {}, {}};
};

}  // namespace brelvok::robot::slam
