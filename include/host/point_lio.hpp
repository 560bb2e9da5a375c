// The Point-LIO mapping and relocalisation front ends. Command threads and the cycle thread call
// them, possibly at once. Operations return true when done; `response` reaches the client
// unchanged.
#pragma once

#include <string>

namespace pl_mapping {

class PointLIOMapping {
 public:
  PointLIOMapping();

  bool startMapping(const std::string& request, std::string& response);
  bool saveMap(const std::string& request, std::string& response);
  bool cancelMapping(const std::string& request, std::string& response);
  void setThreadStop();
};

}  // namespace pl_mapping

namespace pl_relocation {

class PointLIORelocation {
 public:
  PointLIORelocation();

  bool startRelocation(const std::string& request, std::string& response);
  bool stopSlam(const std::string& request, std::string& response);
  void setThreadStop();

  // On true, `status` is {"data":{"currentPose":{...},"address":"<map folder>"}}.
  bool getStatus(std::string& status);
};

}  // namespace pl_relocation
