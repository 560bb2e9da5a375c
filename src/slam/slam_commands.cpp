// Mapping and relocalisation. Most of these pass the request to a front end and its reply back.
#include "brelvok/robot/slam/command_fun.hpp"
#include "slam/command_frame.hpp"
#include "slam/json_text.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr char kLio[] = "liosam";
constexpr char kPlMapping[] = "pl mapping";
constexpr char kPlRelocation[] = "pl relocation";

// A second Init replaces the front ends, so each handler holds its own for the whole call.
template <typename FrontEnd>
std::shared_ptr<FrontEnd> hold(const std::shared_ptr<FrontEnd>& frontEnd) {
  // Pairs with the atomic_store in Init. The returned copy shares ownership, so a replaced front
  // end lives on until the handler lets go of it.
  return std::atomic_load(&frontEnd);
}

}  // namespace

// Init puts no new sharedMemory in place, so this handler and the other liosam ones use it without
// hold().
int CommandFun::startMappingFun(const std::string& in, std::string& out, int) {
  return forward(kLio, in, out, [&] { return operateControl.sharedMemory->startMapping(in, out); });
}

int CommandFun::cancelMappingFun(const std::string& in, std::string& out, int) {
  return forward(kLio, in, out,
                 [&] { return operateControl.sharedMemory->cancelMapping(in, out); });
}

int CommandFun::endMappingFun(const std::string& in, std::string& out, int) {
  return forward(kLio, in, out, [&] { return operateControl.sharedMemory->saveMap(in, out); });
}

int CommandFun::lidarSlamFun(const std::string& in, std::string& out, int) {
  return forward(kLio, in, out,
                 [&] { return operateControl.sharedMemory->startRelocation(in, out); });
}

int CommandFun::startMappingPlFun(const std::string& in, std::string& out, int) {
  const auto mapping = hold(operateControl.plMapping);
  const auto relocation = hold(operateControl.plRelocation);
  return forward(kPlMapping, in, out, [&] {
    // Relocation is stopped before mapping starts. Both calls get the same out, but only the
    // result of startMapping is returned, so a failed stop does not prevent the start.
    relocation->stopSlam(in, out);
    return mapping->startMapping(in, out);
  });
}

int CommandFun::endMappingPlFun(const std::string& in, std::string& out, int) {
  const auto mapping = hold(operateControl.plMapping);
  return forward(kPlMapping, in, out, [&] { return mapping->saveMap(in, out); });
}

int CommandFun::cancelMappingPlFun(const std::string& in, std::string& out, int) {
  const auto mapping = hold(operateControl.plMapping);
  return forward(kPlMapping, in, out, [&] { return mapping->cancelMapping(in, out); });
}

int CommandFun::startRelocationPlFun(const std::string& in, std::string& out, int) {
  const auto mapping = hold(operateControl.plMapping);
  const auto relocation = hold(operateControl.plRelocation);
  return forward(kPlRelocation, in, out, [&] {
    // The mirror of startMappingPlFun: a mapping is cancelled, not saved, before relocation
    // starts, and the result of that is ignored.
    mapping->cancelMapping(in, out);
    return relocation->startRelocation(in, out);
  });
}

int CommandFun::stopSlamPlFun(const std::string& in, std::string& out, int) {
  const auto relocation = hold(operateControl.plRelocation);
  return forward(kPlRelocation, in, out, [&] { return relocation->stopSlam(in, out); });
}

int CommandFun::getRelocationStatusFun(const std::string&, std::string& out, int) {
  std::string status;
  const bool isRelocation = hold(operateControl.plRelocation)->getStatus(status);
  logInfo("Received pl status: ", status);
  // The reply reports success also when isRelocation is false: the query worked, and data carries
  // the answer. The status text goes only to the log.
  out = replyText(true, error::kNone, "Successfully obtained relocation status.",
                  [&](JsonWriter& data) { put(data, "isRelocation", isRelocation); });
  return error::kNone;
}

int CommandFun::stopNodeFun(const std::string&, std::string& out, int) {
  // First, or the cycle would end for want of a pose instead of as stopped.
  operateControl.recordStop(Stop::kCommand);
  const auto mapping = hold(operateControl.plMapping);
  const auto relocation = hold(operateControl.plRelocation);
  // Both front ends are told to stop before stopMotion is called, but the reply depends on
  // stopMotion alone.
  mapping->setThreadStop();
  relocation->setThreadStop();
  return replyForController(stopMotion(), out, "Stop slam success.", kStopRefusedText);
}

// Brings SLAM back after a charging slice, which ends with SLAM stopped. It takes the slice that
// endChargingSlice kept, stops SLAM once more and reloads the map with the slice's second node.
int CommandFun::chargeInitFun(const std::string&, std::string& out, int) {
  constexpr char kNotCharging[] = "Last task type is not charging.";
  constexpr char kReloadFailed[] = "Liosam reload map failed.";
  constexpr size_t kStation = 1;

  // A copy taken under stateMutex, so a run that starts meanwhile cannot change the nodes used
  // below.
  const LastTaskDataInfo kept = operateControl.keptChargingSlice();
  if (!kept.hasData) {
    logInfo(kNotCharging);
    return replyFailure(out, error::kSlam, kNotCharging);
  }
  const auto& nodes = kept.task.nodes;
  // The count is tested although the slice was accepted earlier, because saveChargeData lets a
  // slice with one edge through whatever its number of nodes. The test stands first since it
  // guards the index.
  if (nodes.size() <= kStation || !OperateControl::checkNode(nodes[kStation])) {
    logInfo(kReloadFailed);
    return replyFailure(out, error::kSlam, kReloadFailed);
  }

  // From here on a failure leaves the front end's own response in out, in place of a text from
  // replyFailure.
  if (!operateControl.sharedMemory->stopSlam("", out)) {
    logInfo("Liosam stop failed. Request: Response:", out);
    return error::kSlam;
  }
  const std::string request = operateControl.nodeInfoToStr(nodes[kStation]);
  if (!operateControl.sharedMemory->ReloadMap(request, out)) {
    logInfo(kReloadFailed, " Request:", request, " Response:", out);
    return error::kSlam;
  }
  replySuccess(out, "Relocation success.");
  recordResponseLog("server", error::kNone, out);
  return error::kNone;
}

}  // namespace brelvok::robot::slam
