// The host's locomotion commands. The thread that runs a slice operation calls them.
#pragma once

#include <string>

namespace brelvok::robot::slam {

// Every command returns 0 on success, with globalInfo already showing its effect.
class SportControl {
 public:
  int balanceStandControl(const std::string& request, std::string& response);
  int classicWalkControl(const std::string& request, std::string& response);
  int freeWalkControl(const std::string& request, std::string& response);
  int standUpControl(const std::string& request, std::string& response);
  int standDownControl(const std::string& request, std::string& response);
  int speedLevelControl(const std::string& request, std::string& response, int level);
  int switchGaitControl(const std::string& request, std::string& response, int gait);
};

}  // namespace brelvok::robot::slam
