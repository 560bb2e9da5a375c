// The terrain map that the motion controller avoids obstacles on. The thread that prepares a slice
// calls it.
#pragma once

namespace brelvok::robot::slam::gridmap {

class ElevationMap {
 public:
  ElevationMap();

  // `range` is an edge's collisionRange and is valid only during the call.
  void setCollisionRange(const float* range);
};

}  // namespace brelvok::robot::slam::gridmap
