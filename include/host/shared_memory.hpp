// The client of the lidar-inertial SLAM front end ("liosam"). Command threads and the thread that
// runs a slice operation call it, possibly at once.
#pragma once

#include <string>

// Every operation returns true when it is done. `response` may reach the client unchanged.
class SharedMemory {
 public:
  bool startMapping(const std::string& request, std::string& response);
  bool cancelMapping(const std::string& request, std::string& response);
  bool saveMap(const std::string& request, std::string& response);
  bool startRelocation(const std::string& request, std::string& response);
  bool stopSlam(const std::string& request, std::string& response);

  // Relocalises at the pose and on the map that OperateControl::nodeInfoToStr describes.
  bool ReloadMap(const std::string& request, std::string& response);

  // On true, `status` is {"data":{"currentPose":{...},"pcdName":"..."}}.
  bool getStatus(std::string& status);
};
