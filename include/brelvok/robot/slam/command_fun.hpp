// The library's command surface. docs/commands.md describes each handler.
//
// A handler takes the request text, replaces `out` with the reply and returns a status that is 0
// on success; the third argument is not read. After operateControl.Init(), any number of threads
// may call handlers at once, except that the four block transfers must not overlap one another.
#pragma once

#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brelvok/robot/slam/file_process.hpp"
#include "brelvok/robot/slam/operate_control.hpp"

namespace brelvok::robot::slam {

// The last event of a cycle, by its number.
using CycleFuture = std::shared_future<OperateControl::EventNumber>;

class CommandFun {
 public:
  // Stops the cycle and the route, and waits for their threads and for their events to be
  // published. From then on, no route or cycle starts.
  ~CommandFun();

  // Does nothing; the start-up is operateControl.Init().
  void Init();

  // slam_commands.cpp
  int startMappingFun(const std::string& in, std::string& out, int);
  int cancelMappingFun(const std::string& in, std::string& out, int);
  int endMappingFun(const std::string& in, std::string& out, int);
  int lidarSlamFun(const std::string& in, std::string& out, int);
  int startMappingPlFun(const std::string& in, std::string& out, int);
  int endMappingPlFun(const std::string& in, std::string& out, int);
  int cancelMappingPlFun(const std::string& in, std::string& out, int);
  int startRelocationPlFun(const std::string& in, std::string& out, int);
  int stopSlamPlFun(const std::string& in, std::string& out, int);
  int getRelocationStatusFun(const std::string& in, std::string& out, int);
  int stopNodeFun(const std::string& in, std::string& out, int);
  int chargeInitFun(const std::string& in, std::string& out, int);

  // navigation_commands.cpp
  int nodeNavFun(const std::string& in, std::string& out, int);
  int nodeNavPlFun(const std::string& in, std::string& out, int);
  int poseNavFun(const std::string& in, std::string& out, int);
  int poseNavPlFun(const std::string& in, std::string& out, int);
  int charingNavFun(const std::string& in, std::string& out, int);
  int replanNodeNavFun(const std::string& in, std::string& out, int);
  int temporaryNavFun(const std::string& in, std::string& out, int);
  int nodeSortFun(const std::string& in, std::string& out, int);
  int nodeSortWithFullPathFun(const std::string& in, std::string& out, int);
  int nodeSortNoRelocationFun(const std::string& in, std::string& out, int);
  int nodeSortNoRelocationWithFullPathFun(const std::string& in, std::string& out, int);
  int stopControlFun(const std::string& in, std::string& out, int);
  int pauseNavFun(const std::string& in, std::string& out, int);
  int restoreNavFun(const std::string& in, std::string& out, int);
  int setDoorStatusFun(const std::string& in, std::string& out, int);

  // cycle_navigation.cpp
  int cyclesNavFun(const std::string& in, std::string& out, int);
  int getHistoryCyclesNavStatusFun(const std::string& in, std::string& out, int);

  // file_commands.cpp
  int fileGetFun(const std::string& in, std::string& out, int);
  int fileWriteFun(const std::string& in, std::string& out, int);
  int fileRenameFun(const std::string& in, std::string& out, int);
  int fileQueryFun(const std::string& in, std::string& out, int);
  int fileDeleteFun(const std::string& in, std::string& out, int);
  int parameterSetFun(const std::string& in, std::string& out, int);
  int bigFileGetFun(const std::string& in, std::string& out, int);
  int bigFileWriteFun(const std::string& in, std::string& out, int);
  int pcdGetFun(const std::string& in, std::string& out, int);
  int pcdWriteFun(const std::string& in, std::string& out, int);

  // Ends the cycles asked for before it and the running route. Returns once each of those cycles
  // has ended and its last event has been published, and the route's too, unless the controller
  // refused to stop it. Always true.
  bool setCycleNavThreadStop();

  FileProcess fileProcess;
  OperateControl operateControl;

 private:
  using PoseSource = bool (OperateControl::*)(const std::string&, std::string&);
  using Planner = bool (GraphWrapper::*)(const std::string&, std::string&, Tasks&);
  using Sorter = bool (GraphWrapper::*)(const std::string&, std::string&, int);

  int navigate(const std::string& in, std::string& out, PoseSource addPose, Planner planner);
  int sortNodes(const std::string& request, std::string& out, Sorter sorter, int sortMode);
  int sortNodesFromPose(const std::string& in, std::string& out, int sortMode);

  // Ends the cycle and the route without waiting for the cycle thread, which may be planning.
  bool stopMotion();

  // A stop of the cycles, and those that it ended: the one started last before it, and the others
  // asked for before it that had not ended yet.
  struct CyclesStop {
    // Waits until they have ended, and gives the number of the last of their events.
    OperateControl::EventNumber awaitLastEvent() const;

    OperateControl::Moment moment;
    CycleFuture started;
    std::vector<CycleFuture> asked;
  };
  // `next`, if given, is the end of the cycle asked for with this stop.
  CyclesStop stopCycles(const CycleFuture* next);

  // Holds cycleCommandMutex. Hands `cycle` to the cycle that it starts, whose end is `ended`, or
  // settles it itself.
  int replaceCycle(const std::string& in, std::string& out, OperateControl::Moment requested,
                   std::promise<OperateControl::EventNumber>& cycle, const CycleFuture& ended);
  void cyclesNavExecute(std::promise<OperateControl::EventNumber>& promise, int version,
                        int cyclesNum, const std::string& topoAddress, std::vector<int> nodeList);
  TaskResult driveToGoal(const std::string& request);
  // Gives the failure, if there is one.
  std::optional<TaskResult> planGoal(const std::string& request, Tasks& plan);
  OperateControl::EventNumber publishCycleEvent(const std::string& event);

  // One cyclesNavFun at a time holds it. What it guards changes only while no cycle thread runs.
  std::mutex cycleCommandMutex;
  std::thread cycleThread;
  std::promise<OperateControl::EventNumber> cyclePromise;
  OperateControl::Moment cycleStart = 0;

  // Guards all that follows. cycleFuture is written under both locks, so cycleCommandMutex alone is
  // enough to read it. A stop holds this one while it records itself under stateMutex, the one lock
  // taken under this one, so that the stop and the cycles that it ends are told apart in one step.
  std::mutex cycleMutex;
  CycleFuture cycleFuture;               // The last cycle started.
  std::vector<CycleFuture> askedCycles;  // Asked for, started or not, and not seen to end.
  std::string cycleFeedback;
};

}  // namespace brelvok::robot::slam
