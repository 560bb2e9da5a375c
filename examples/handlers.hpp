// Every handler by its own name. A real host maps its own command ids to them in the same way.
#pragma once

#include <map>
#include <string>

#include "brelvok/robot/slam/command_fun.hpp"

namespace mervick {

using Handler = int (brelvok::robot::slam::CommandFun::*)(const std::string&, std::string&, int);

// The table is built at the first call and lives until the program ends, so references and
// iterators into it stay valid. Each call returns the same map, which lets a caller compare find()
// from one call with end() from another.
inline const std::map<std::string, Handler>& handlers() {
// Makes the key and the member pointer from one word, so they cannot drift apart:
// HANDLER(fileGetFun) gives "fileGetFun" and &CommandFun::fileGetFun. A name that CommandFun
// lacks, or one with another signature than Handler, does not compile.
#define HANDLER(name) \
  { #name, &brelvok::robot::slam::CommandFun::name }
  static const std::map<std::string, Handler> table = {
      HANDLER(startMappingFun),
      HANDLER(cancelMappingFun),
      HANDLER(endMappingFun),
      HANDLER(lidarSlamFun),
      HANDLER(startMappingPlFun),
      HANDLER(endMappingPlFun),
      HANDLER(cancelMappingPlFun),
      HANDLER(startRelocationPlFun),
      HANDLER(stopSlamPlFun),
      HANDLER(getRelocationStatusFun),
      HANDLER(stopNodeFun),
      HANDLER(chargeInitFun),
      HANDLER(nodeNavFun),
      HANDLER(nodeNavPlFun),
      HANDLER(poseNavFun),
      HANDLER(poseNavPlFun),
      HANDLER(charingNavFun),
      HANDLER(replanNodeNavFun),
      HANDLER(temporaryNavFun),
      HANDLER(nodeSortFun),
      HANDLER(nodeSortWithFullPathFun),
      HANDLER(nodeSortNoRelocationFun),
      HANDLER(nodeSortNoRelocationWithFullPathFun),
      HANDLER(stopControlFun),
      HANDLER(pauseNavFun),
      HANDLER(restoreNavFun),
      HANDLER(setDoorStatusFun),
      HANDLER(cyclesNavFun),
      HANDLER(getHistoryCyclesNavStatusFun),
      HANDLER(fileGetFun),
      HANDLER(fileWriteFun),
      HANDLER(fileRenameFun),
      HANDLER(fileQueryFun),
      HANDLER(fileDeleteFun),
      HANDLER(parameterSetFun),
      HANDLER(bigFileGetFun),
      HANDLER(bigFileWriteFun),
      HANDLER(pcdGetFun),
      HANDLER(pcdWriteFun),
  };
#undef HANDLER
  return table;
}

}  // namespace mervick
