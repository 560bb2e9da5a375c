// Docking at a cylinder charger. The thread that ends a charging slice calls it.
#pragma once

namespace brelvok::robot::slam::cylinder_recharge {

class CylinderRecharge {
 public:
  // One docking attempt; true when the robot is docked.
  bool start();
  // Ends the docking worker. Follows every start(), whatever it returned.
  void stopThread();
};

}  // namespace brelvok::robot::slam::cylinder_recharge
