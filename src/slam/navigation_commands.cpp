// Navigation, task ordering and the control of a running route.
#include "brelvok/robot/slam/command_fun.hpp"
#include "slam/command_frame.hpp"

namespace brelvok::robot::slam {

// Takes a request from its text to a running route: addPose writes it anew with the robot's pose,
// the planner fills the tasks and setThreadRun takes them over. The handlers below differ only in
// the two member pointers that they pass. Each failure returns without reaching setThreadRun.
int CommandFun::navigate(const std::string& in, std::string& out, PoseSource addPose,
                         Planner planner) {
  // Taken before the pose lookup and the planning, so that setThreadRun learns when the request
  // came and not when its plan was ready.
  const OperateControl::Moment requested = operateControl.now();
  std::string request;
  if (!(operateControl.*addPose)(in, request)) {
    return replyFailure(out, error::kNoPose, kNoPoseText);
  }

  Tasks tasks;
  const int status = forward("graph", request, out, [&] {
    return (operateControl.graphWrapper.*planner)(request, out, tasks);
  });
  // The check comes first, so clients see code 9 also for a planner failure that leaves no route.
  if (!operateControl.checkSlicesData(tasks)) {
    return replyFailure(out, error::kBadRoute, kBadRouteText);
  }
  // A planner may report an error and still leave a valid route; that route is dropped and the
  // status goes back to the caller.
  if (status == error::kNone) operateControl.setThreadRun(std::move(tasks), requested);
  return status;
}

int CommandFun::nodeNavFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByLio, &GraphWrapper::topoNav);
}

int CommandFun::nodeNavPlFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByPl, &GraphWrapper::topoNav);
}

int CommandFun::poseNavFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByLio, &GraphWrapper::poseNav);
}

int CommandFun::poseNavPlFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByPl, &GraphWrapper::poseNav);
}

int CommandFun::charingNavFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByLio, &GraphWrapper::chargingNav);
}

int CommandFun::replanNodeNavFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByLio, &GraphWrapper::re_topoNav);
}

int CommandFun::temporaryNavFun(const std::string& in, std::string& out, int) {
  return navigate(in, out, &OperateControl::addCurrentPoseByLio, &GraphWrapper::temporaryNav);
}

// Only orders nodes: there are no tasks and no setThreadRun, so no route starts from here. A pose
// that the sorter needs must already be in the request.
int CommandFun::sortNodes(const std::string& request, std::string& out, Sorter sorter,
                          int sortMode) {
  return forward("graph", request, out,
                 [&] { return (operateControl.graphWrapper.*sorter)(request, out, sortMode); });
}

// Adds the pose first, and fails with kNoPose before the sorter is called when there is none.
int CommandFun::sortNodesFromPose(const std::string& in, std::string& out, int sortMode) {
  std::string request;
  if (!operateControl.addCurrentPoseByLio(in, request)) {
    return replyFailure(out, error::kNoPose, kNoPoseText);
  }
  return sortNodes(request, out, &GraphWrapper::taskSortTSP, sortMode);
}

int CommandFun::nodeSortFun(const std::string& in, std::string& out, int) {
  return sortNodesFromPose(in, out, GraphWrapper::kOrderOnly);
}

int CommandFun::nodeSortWithFullPathFun(const std::string& in, std::string& out, int) {
  return sortNodesFromPose(in, out, GraphWrapper::kWithFullPath);
}

// The request goes to the sorter as it came, so unlike nodeSortFun this works without a current
// pose.
int CommandFun::nodeSortNoRelocationFun(const std::string& in, std::string& out, int) {
  return sortNodes(in, out, &GraphWrapper::taskFirstnodeSortTSP, GraphWrapper::kOrderOnly);
}

int CommandFun::nodeSortNoRelocationWithFullPathFun(const std::string& in, std::string& out, int) {
  return sortNodes(in, out, &GraphWrapper::taskFirstnodeSortTSP, GraphWrapper::kWithFullPath);
}

int CommandFun::stopControlFun(const std::string&, std::string& out, int) {
  return replyForController(stopMotion(), out, "Stop control successful.", kStopRefusedText);
}

int CommandFun::pauseNavFun(const std::string& in, std::string& out, int) {
  // From before the log line, which may be slow.
  const OperateControl::PauseCommand command(operateControl);
  const int status = forward("planner", in, out, [&] { return operateControl.pauseNavigation(); });
  return replyForController(status == error::kNone, out, "Pause navigation successful.",
                            "Pause navigation Failed.");
}

int CommandFun::restoreNavFun(const std::string& in, std::string& out, int) {
  // Built before forward here too. It has a name because a temporary would be destroyed at the end
  // of its own statement, before the resume.
  const OperateControl::PauseCommand command(operateControl);
  const int status = forward("planner", in, out, [&] { return operateControl.resumeNavigation(); });
  return replyForController(status == error::kNone, out, "Resume navigation successful.",
                            "Resume navigation Failed.");
}

// Delivers the answer that requestSwitch polls for. Success means only that the feedback was
// stored: a request to open door 3 is confirmed by the type "door", the id 3 and the state true,
// and other values leave it waiting.
int CommandFun::setDoorStatusFun(const std::string& in, std::string& out, int) {
  const bool isRead = readRequest(in, [this](const JsonParse& request) {
    auto type = request.getJsonValue<std::string>("data", "type");
    const int typeId = request.getJsonValue<int>("data", "typeId");
    const bool state = request.getJsonValue<bool>("data", "state");
    // Comes after all three reads, so a missing key throws before any of the feedback is changed.
    operateControl.setDoorFeedback(std::move(type), typeId, state);
  });
  if (!isRead) return replyFailure(out, error::kBadRequest, kUnreadableText);
  return replySuccess(out, "Set switch status success.");
}

}  // namespace brelvok::robot::slam
