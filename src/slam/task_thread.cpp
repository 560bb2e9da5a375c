// Starting, running, pausing and stopping routes.
#include <chrono>
#include <iostream>

#include "brelvok/robot/slam/feedback.hpp"
#include "brelvok/robot/slam/operate_control.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr std::chrono::milliseconds kStopRepeatPeriod{20};

TaskResult stoppedByCommand() {
  return {error::kStoppedByCommand, "Task active interruption.", TaskState::kInterrupted};
}

TaskResult stoppedByJoystick() {
  return {error::kStoppedByJoystick, "Task interrupted.", TaskState::kInterrupted};
}

void logSlice(const char* prefix, const Task& slice) {
  logInfo(prefix, "task mode (", slice.mode, ") edges size (", slice.edges.size(), ") nodes size (",
          slice.nodes.size(), ")");
  for (size_t i = 0; i < slice.edges.size(); ++i) {
    logInfo("       edge(", i, ") name:", slice.edges[i].id);
  }
  for (size_t i = 0; i < slice.nodes.size(); ++i) {
    logInfo("       node(", i, ") name:", slice.nodes[i].id);
  }
}

int32_t lastNode(const Task& slice) {
  return slice.nodes.empty() ? TaskResult::kNoNode : slice.nodes.back().id;
}

}  // namespace

// One run of a route. Whoever waits for it keeps it, so a later run cannot change what they see.
struct OperateControl::Run {
  bool hasEnded() const { return endsWithin(std::chrono::seconds(0)); }
  bool endsWithin(std::chrono::milliseconds time) const {
    return taskFuture.wait_for(time) == std::future_status::ready;
  }

  std::promise<void> taskPromise;
  const std::shared_future<void> taskFuture = taskPromise.get_future();
  std::atomic<bool> isInController{false};
  std::optional<TaskResult> stop;  // Guarded by stateMutex.
  TaskResult outcome;              // To be read once the run has ended.
};

struct OperateControl::Start {
  bool isCancelled() const { return wanted != nullptr && !*wanted; }

  Moment obeyStopsAfter;
  Moment obeyPausesAfter;
  const std::atomic<bool>* wanted = nullptr;
};

bool OperateControl::checkSlicesData(const Tasks& plan) {
  constexpr char kAbnormal[] = "The planning result of the graph is abnormal.";
  logInfo("Received graph response: slices size (", plan.slices.size(), ")");
  for (const Task& slice : plan.slices) logSlice(" ", slice);

  if (plan.slices.empty()) {
    logError(kAbnormal, " tasks size: 0");
    return false;
  }
  for (const Task& slice : plan.slices) {
    if (slice.edges.empty() || slice.nodes.size() < 2) {
      logError(kAbnormal, " edges: ", slice.edges.size(), "  nodes: ", slice.nodes.size());
      return false;
    }
  }
  return true;
}

OperateControl::Moment OperateControl::now() const {
  std::lock_guard lock(stateMutex);
  return clock;
}

TaskResult OperateControl::result() const {
  std::lock_guard lock(stateMutex);
  return lastResult;
}

bool OperateControl::isRunInProgress() const {
  std::lock_guard lock(stateMutex);
  return currentRun && !currentRun->hasEnded();
}

void OperateControl::setThreadRun(Tasks plan, std::optional<Moment> requested) {
  const Moment moment = requested ? *requested : now();
  start(std::move(plan), {moment, moment});
}

TaskResult OperateControl::setThreadRunJoin(Tasks plan) {
  return *setThreadRunJoin(std::move(plan), now(), std::atomic<bool>(true));
}

std::optional<TaskResult> OperateControl::setThreadRunJoin(Tasks plan, Moment cycleStart,
                                                           const std::atomic<bool>& wanted) {
  const auto run = start(std::move(plan), {now(), cycleStart, &wanted});
  if (!run) return std::nullopt;
  run->taskFuture.wait();
  return run->outcome;
}

// Null when the start was cancelled.
std::shared_ptr<OperateControl::Run> OperateControl::start(Tasks plan, const Start& conditions) {
  std::lock_guard starting(startMutex);
  std::shared_ptr<Run> previous;
  {
    std::lock_guard lock(stateMutex);
    if (conditions.isCancelled()) return nullptr;
    previous = interrupt(stoppedByCommand());
  }
  // Even after a refusal the new run must not start beside the old one.
  if (previous) haltController(*previous);
  if (taskThread.joinable()) taskThread.join();

  std::lock_guard noControllerCalls(controllerMutex);
  std::lock_guard lock(stateMutex);
  if (conditions.isCancelled()) return nullptr;

  // The thread can see nothing before the locks are released; if it cannot be made, no run exists.
  const auto run = std::make_shared<Run>();
  taskThread = std::thread(&OperateControl::threadLoopFun, this, std::ref(run->taskPromise),
                           std::move(plan));
  currentRun = run;
  if (stoppedAt > conditions.obeyStopsAfter) run->stop = stopReason;
  running = !run->stop;
  paused = pausedAt > conditions.obeyPausesAfter;
  lastResult = run->stop.value_or(TaskResult());
  lastTaskDataInfo = {};
  return run;
}

void OperateControl::threadLoopFun(std::promise<void>& promise, Tasks plan) {
  std::unique_lock lock(stateMutex);
  Run& run = *currentRun;
  lock.unlock();

  bool taskFailed = false;
  for (const Task& slice : plan.slices) {
    checkThreadStatus();
    logSlice("To planner request: ", slice);
    logInfo("Start control:");
    taskFailed = !executeSlice(run, slice, &slice == &plan.slices.back());
    std::cout << "Control end.\n" << std::flush;
    logInfo("Control end.");

    std::lock_guard progress(stateMutex);
    if (run.stop || taskFailed) break;
    lastResult = {error::kNone, "", TaskState::kRunning, lastNode(slice)};
  }

  const int32_t goal = plan.slices.empty() ? TaskResult::kNoNode : lastNode(plan.slices.back());
  lock.lock();
  if (run.stop) {
    run.outcome = *run.stop;
  } else if (taskFailed) {
    run.outcome = lastResult = {error::kController, "Controller abnormality.", TaskState::kFailed};
  } else {
    run.outcome = lastResult = {error::kNone, "", TaskState::kCompleted, goal};
  }
  lock.unlock();

  const TaskResult& outcome = run.outcome;
  basicData.pubSlamKeyInfoMsg(taskResultFeedbackStr(outcome.resultMessage, outcome.resultCode, goal,
                                                    outcome.taskState == TaskState::kCompleted));
  promise.set_value();
}

// False when the slice failed or was skipped.
bool OperateControl::executeSlice(Run& run, const Task& slice, bool isLast) {
  if (!running) return false;
  logInfo("Use normal control");
  // Logging takes time, and an idle controller does not remember a pause or a stop.
  checkThreadStatus();
  run.isInController = true;
  bool isDone = false;
  try {
    if (running && controller) {
      const int executeResult = controller->execute_task(slice, isLast, false);
      isDone = executeResult == 0;
      if (!isDone) logInfo("execute task result:", executeResult);
    }
  } catch (const std::exception& exception) {
    logError("execute task error:", exception.what());
  } catch (...) {
    logError("execute task error:", "unknown exception");
  }
  run.isInController = false;
  return isDone;
}

bool OperateControl::setThreadActiveStop() { return stop(stoppedByCommand()); }

bool OperateControl::setThreadPassiveStop() { return stop(stoppedByJoystick()); }

bool OperateControl::stop(const TaskResult& reason) {
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(stateMutex);
    stoppedAt = ++clock;
    stopReason = reason;
    run = interrupt(reason);
  }
  return !run || haltController(*run);
}

// Gives the run that is still in progress, if there is one.
std::shared_ptr<OperateControl::Run> OperateControl::interrupt(const TaskResult& reason) {
  lastResult = reason;
  // Also without a run: a slice operation that the host runs after the last slice must end too.
  running = false;
  paused = false;
  pauseEnded.notify_all();
  if (!currentRun || currentRun->hasEnded()) return nullptr;
  currentRun->stop = reason;
  return currentRun;
}

bool OperateControl::haltController(const Run& run) {
  const auto askToStop = [&] {
    std::shared_lock calling(controllerMutex);
    return run.hasEnded() || !controller || controller->stop_task();
  };

  logInfo("Thread is still running...");
  if (!askToStop()) {
    logInfo("Stop controller failed.");
    return false;
  }
  // A stop_task that overtakes the task thread on its way into execute_task finds no slice to end,
  // and the robot would then drive the whole slice.
  while (!run.endsWithin(kStopRepeatPeriod)) {
    if (run.isInController) askToStop();
  }
  return true;
}

void OperateControl::setThreadPause() {
  std::lock_guard lock(stateMutex);
  paused = true;
  pausedAt = ++clock;
}

void OperateControl::setThreadRestore() {
  std::lock_guard lock(stateMutex);
  paused = false;
  pausedAt = 0;
  pauseEnded.notify_all();
}

bool OperateControl::pauseNavigation() {
  setThreadPause();
  std::shared_lock calling(controllerMutex);
  return controller && controller->pause_task();
}

bool OperateControl::resumeNavigation() {
  std::shared_lock calling(controllerMutex);
  const bool accepted = controller && controller->recover_task();
  setThreadRestore();
  return accepted;
}

void OperateControl::checkThreadStatus() {
  std::unique_lock lock(stateMutex);
  pauseEnded.wait(lock, [this] { return !paused || !running; });
}

// Not `paused`, which a route that runs between two goals clears.
void OperateControl::checkThreadStatus(Moment cycleStart, const std::atomic<bool>& wanted) {
  std::unique_lock lock(stateMutex);
  pauseEnded.wait(lock, [&] { return pausedAt <= cycleStart || !wanted; });
}

}  // namespace brelvok::robot::slam
