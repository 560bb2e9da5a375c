// Patrols: back and forth along a list of nodes, on a thread of their own.
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "brelvok/robot/slam/command_fun.hpp"
#include "common/json/parse.hpp"
#include "slam/command_frame.hpp"
#include "slam/json_text.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr std::chrono::milliseconds kPauseBeforeGoal{80};
constexpr char kThrown[] = "Cycles nav error:";

// The event's "curState".
enum CycleState : int { kExecuting = 0, kEndedEarly = 1, kCompleted = 2 };

int saturated(int64_t count) {
  using Limits = std::numeric_limits<int>;
  return static_cast<int>(std::clamp<int64_t>(count, Limits::min(), Limits::max()));
}

// Which goal comes next, and the counters that the events report.
class Patrol {
 public:
  Patrol(std::vector<int> nodeList, int cyclesNum)
      : nodeList_(std::move(nodeList)), cyclesNum_(cyclesNum) {}

  int goal() const { return nodeList_[index_]; }

  // Counts the goal as reached. True when it was the last one.
  bool advance() {
    ++finishNodeNum_;
    if (++index_ < nodeList_.size()) return false;
    // The robot stands on the first node of the way back.
    std::reverse(nodeList_.begin(), nodeList_.end());
    index_ = 1;
    direct_ = !direct_;
    if (direct_) ++curCycle_;
    return curCycle_ >= cyclesNum_;
  }

  std::string event(const TaskResult& goal, CycleState state) const {
    const int64_t goalsPerCycle = 2 * static_cast<int64_t>(nodeList_.size()) - 2;
    const int nodeTotal = saturated(cyclesNum_ * goalsPerCycle + 1);
    return cycleNavResultFeedbackStr(goal.resultMessage, goal.resultCode, curCycle_, state,
                                     cyclesNum_, goal.currentNode, direct_, nodeTotal,
                                     state == kCompleted ? nodeTotal : saturated(finishNodeNum_));
  }

 private:
  std::vector<int> nodeList_;
  const int cyclesNum_;
  size_t index_ = 0;
  int64_t finishNodeNum_ = 0;
  int curCycle_ = 0;
  bool direct_ = true;
};

std::string goalRequest(int version, int nodeId, const std::string& topoAddress) {
  return objectText([&](JsonWriter& writer) {
    putObject(writer, "data", [&](JsonWriter& data) {
      put(data, "version", version);
      put(data, "nodeId", nodeId);
      put(data, "topoAddress", topoAddress);
    });
  });
}

TaskResult interruptedBetweenGoals() {
  return {error::kStoppedByCommand, "Task active interrupt", TaskState::kInterrupted};
}

bool hasEnded(const CycleFuture& cycle) {
  return cycle.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Logs whether `cycle` has ended. Before the first cycle it has no state, and nothing is logged.
void logWhetherEnded(const CycleFuture& cycle) {
  if (!cycle.valid()) return;
  logInfo(hasEnded(cycle) ? "Cycles nav thread is already completed."
                          : "Cycles nav thread is still running...");
}

// Logs as logWhetherEnded does, and returns once `cycle` has ended.
void waitForCycle(const CycleFuture& cycle) {
  logWhetherEnded(cycle);
  if (cycle.valid()) cycle.get();
}

}  // namespace

// The number of the last event of all the cycles that it ended, once they have ended.
OperateControl::EventNumber CommandFun::CyclesStop::awaitLastEvent() const {
  OperateControl::EventNumber last = started.valid() ? started.get() : 0;
  for (const CycleFuture& cycle : asked) last = std::max(last, cycle.get());
  return last;
}

CommandFun::CyclesStop CommandFun::stopCycles(const CycleFuture* next) {
  std::lock_guard lock(cycleMutex);
  CyclesStop stop{operateControl.recordStop(Stop::kCommand), cycleFuture, {}};
  askedCycles.erase(std::remove_if(askedCycles.begin(), askedCycles.end(), hasEnded),
                    askedCycles.end());
  stop.asked = askedCycles;
  if (next) askedCycles.push_back(*next);
  return stop;
}

// The host's publisher may call back while the last events are published, so that comes before
// the members go, and after no run can start any more.
CommandFun::~CommandFun() {
  operateControl.endRuns();
  {
    std::lock_guard command(cycleCommandMutex);
    waitForCycle(cycleFuture);
    if (cycleThread.joinable()) cycleThread.join();
  }
  operateControl.awaitPublished();
}

void CommandFun::Init() {}

int CommandFun::cyclesNavFun(const std::string& in, std::string& out, int) {
  // Ending the old cycle can take long. A stop or a pause in the meantime concerns the new one too.
  std::promise<OperateControl::EventNumber> cycle;
  const CycleFuture ended = cycle.get_future().share();
  const CyclesStop stop = stopCycles(&ended);
  // Nothing waits for the publisher before `cycle` is settled: a stop that the publisher makes may
  // be waiting for it.
  OperateControl::EventNumber routeEvent = 0;
  operateControl.haltStoppedRun(routeEvent);
  const int status = replaceCycle(in, out, stop.moment, cycle, ended);
  // Not under cycleCommandMutex, which the host's publisher may need for a patrol of its own.
  operateControl.awaitPublished(std::max(routeEvent, stop.awaitLastEvent()));
  return status;
}

int CommandFun::replaceCycle(const std::string& in, std::string& out,
                             OperateControl::Moment requested,
                             std::promise<OperateControl::EventNumber>& cycle,
                             const CycleFuture& ended) {
  std::lock_guard command(cycleCommandMutex);
  // A later command may have got here first. It has stopped this cycle, and its own must go on.
  const bool isOvertaken = cycleStart > requested;
  if (!isOvertaken) {
    waitForCycle(cycleFuture);
    if (cycleThread.joinable()) cycleThread.join();
  }
  // Unless the cycle starts, this command ends it, whatever the reply, with the event that it
  // posted, if any.
  OperateControl::EventNumber ownEvent = 0;
  const auto endUnstarted = [&](int status) {
    cycle.set_value(ownEvent);
    return status;
  };

  int version = 0, cyclesNum = 0;
  std::string topoAddress;
  std::vector<int> nodeList;
  const bool isRead = readRequest(in, [&](const JsonParse& request) {
    version = request.getJsonValue<int>("data", "version");
    topoAddress = request.getJsonValue<std::string>("data", "topoAddress");
    cyclesNum = request.getJsonValue<int>("data", "cyclesNum");
    const auto& nodes = JsonParse::getJsonValue(request.document, "data", "nodeList");
    if (!nodes.IsArray()) throw std::runtime_error("Key is not an array.");
    for (const auto& node : nodes.GetArray()) nodeList.push_back(JsonParse::as<int>(node));
  });
  if (!isRead) return endUnstarted(replyFailure(out, error::kBadRequest, kUnreadableText));
  if (nodeList.size() < 2) {
    return endUnstarted(
        replyFailure(out, error::kTooFewNodes, "The number of input nodes is less than 2."));
  }

  const int status = replySuccess(out, "Cycles nav success!");
  if (isOvertaken) {
    ownEvent = publishCycleEvent(
        Patrol(nodeList, cyclesNum).event(interruptedBetweenGoals(), kEndedEarly));
    return endUnstarted(status);
  }
  // The library is being destroyed, which ends this cycle as a stop just after its start would. The
  // reply stays a success, as for an overtaken cycle or a route that a stop ends while it is
  // planned: it judges the request, not what came after it. No event is posted, so that the
  // publishing of events during destruction comes to an end.
  if (!operateControl.acceptsRuns()) return endUnstarted(status);
  std::lock_guard lock(cycleMutex);
  const OperateControl::Moment previousStart = std::exchange(cycleStart, requested);
  cyclePromise = std::move(cycle);
  try {
    cycleThread = std::thread(&CommandFun::cyclesNavExecute, this, std::ref(cyclePromise), version,
                              cyclesNum, std::move(topoAddress), std::move(nodeList));
  } catch (...) {
    cycleStart = previousStart;
    cyclePromise.set_value(0);  // With no thread, nothing else would settle it.
    throw;
  }
  cycleFuture = ended;
  return status;
}

int CommandFun::getHistoryCyclesNavStatusFun(const std::string&, std::string& out, int) {
  std::unique_lock lock(cycleMutex);
  const std::string feedback = cycleFeedback;
  lock.unlock();

  rapidjson::Document event;  // Stays null before the first cycle.
  common::ParseJson(feedback, event);
  out = objectText([&](JsonWriter& writer) {
    putVerdict(writer, true, error::kNone, "Get get history info successful.");
    writer.Key("data");
    event.Accept(writer);
  });
  recordResponseLog("server", error::kNone, out);
  return error::kNone;
}

bool CommandFun::setCycleNavThreadStop() {
  const CyclesStop stop = stopCycles(nullptr);
  operateControl.haltStoppedRun();
  logWhetherEnded(stop.started);  // awaitLastEvent waits for it.
  operateControl.awaitPublished(stop.awaitLastEvent());
  return true;
}

bool CommandFun::stopMotion() {
  operateControl.recordStop(Stop::kCommand);
  return operateControl.haltStoppedRun();
}

void CommandFun::cyclesNavExecute(std::promise<OperateControl::EventNumber>& promise, int version,
                                  int cyclesNum, const std::string& topoAddress,
                                  std::vector<int> nodeList) {
  Patrol patrol(std::move(nodeList), cyclesNum);
  OperateControl::EventNumber lastEvent = 0;
  for (CycleState state = kExecuting; state == kExecuting;) {
    TaskResult goal = driveToGoal(goalRequest(version, patrol.goal(), topoAddress));
    if (goal.taskState != TaskState::kCompleted) {
      state = kEndedEarly;
    } else if (patrol.advance()) {
      state = kCompleted;
      goal.resultMessage = "Execution completed.";
    } else {
      goal.resultMessage = "Executing.";
    }
    if (state != kExecuting) {
      if (const auto takeover = operateControl.endCycle(cycleStart)) {
        goal = *takeover;
        state = kEndedEarly;
      }
    }
    lastEvent = publishCycleEvent(patrol.event(goal, state));
  }
  promise.set_value(lastEvent);
}

TaskResult CommandFun::driveToGoal(const std::string& request) {
  while (operateControl.cycleRunning(cycleStart, kPauseBeforeGoal)) {
    const OperateControl::Moment planned = operateControl.now();
    Tasks plan;
    if (const auto failure = planGoal(request, plan)) {
      if (operateControl.cycleRunning(cycleStart)) return *failure;
    } else if (const auto outcome = operateControl.runGoal(std::move(plan), planned, cycleStart)) {
      return *outcome;
    }
  }
  return interruptedBetweenGoals();
}

std::optional<TaskResult> CommandFun::planGoal(const std::string& request, Tasks& plan) {
  const auto failure = [this](int code, const char* message) {
    return TaskResult{code, message, TaskState::kFailed, operateControl.result().currentNode};
  };

  std::string withPose, reply;
  if (!succeeds(kThrown, [&] { return operateControl.addCurrentPoseByPl(request, withPose); })) {
    return failure(error::kNoPose, kNoPoseText);
  }
  const bool isPlanned = succeeds(kThrown, [&] {
    const int status = forward("graph", withPose, reply, [&] {
      return operateControl.graphWrapper.topoNav(withPose, reply, plan);
    });
    return operateControl.checkSlicesData(plan) && status == error::kNone;
  });
  if (!isPlanned) return failure(error::kBadRoute, kBadRouteText);
  return std::nullopt;
}

OperateControl::EventNumber CommandFun::publishCycleEvent(const std::string& event) {
  {
    std::lock_guard lock(cycleMutex);
    cycleFeedback = event;
  }
  return operateControl.publish(event);
}

}  // namespace brelvok::robot::slam
