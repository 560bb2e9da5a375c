// Starting, running, pausing and stopping routes.
#include <atomic>
#include <chrono>
#include <iostream>

#include "brelvok/robot/slam/feedback.hpp"
#include "brelvok/robot/slam/operate_control.hpp"
#include "slam/event_publisher.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr std::chrono::milliseconds kStopRepeatPeriod{20};
constexpr std::chrono::milliseconds kPauseRepeatPeriod{20};

TaskResult resultOf(Stop kind) {
  if (kind == Stop::kTakeover) {
    return {error::kStoppedByJoystick, "Task interrupted.", TaskState::kInterrupted};
  }
  return {error::kStoppedByCommand, "Task active interruption.", TaskState::kInterrupted};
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

int32_t goalOf(const Tasks& plan) {
  return plan.slices.empty() ? TaskResult::kNoNode : lastNode(plan.slices.back());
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
  Moment requested = 0;
  Moment started = 0;
  std::atomic<bool> isInController{false};
  // To be read once the run has ended.
  TaskResult outcome;
  EventNumber event = 0;
};

struct OperateControl::Start {
  bool isAllowed(const Timeline& timeline) const {
    if (!cycleStart) return !timeline.lastStopSince(requested, Stop::kRoutes);
    return !timeline.lastStopSince(*cycleStart, Stop::kCommand) &&
           !timeline.pausedSince(*cycleStart) && !timeline.resumedSince(requested);
  }

  Moment requested;                  // Before its planning.
  std::optional<Moment> cycleStart;  // For a patrol's goal.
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
  return timeline.now();
}

TaskResult OperateControl::result() const {
  std::lock_guard lock(stateMutex);
  return lastResult;
}

bool OperateControl::running() const {
  return currentRun && !timeline.lastStopSince(currentRun->started, Stop::kNewRun);
}

bool OperateControl::paused() const {
  return running() && timeline.pausedSince(currentRun->requested);
}

// A run that has not ended is stopped again and again, since the controller may have refused.
bool OperateControl::canBeTakenOver() const {
  std::lock_guard lock(stateMutex);
  return (currentRun && !currentRun->hasEnded()) ||
         (!underWay.empty() && !timeline.lastStopSince(*underWay.rbegin(), Stop::kTakeover));
}

void OperateControl::setThreadRun(Tasks plan, std::optional<Moment> requested) {
  startRoute(std::move(plan), requested ? *requested : now());
}

TaskResult OperateControl::setThreadRunJoin(Tasks plan) {
  const auto run = startRoute(std::move(plan), now());
  run->taskFuture.wait();
  awaitPublished(run->event);
  return run->outcome;
}

std::shared_ptr<OperateControl::Run> OperateControl::startRoute(Tasks plan, Moment requested) {
  const int32_t goal = goalOf(plan);
  std::shared_ptr<Run> replaced;
  auto run = start(std::move(plan), {requested, std::nullopt}, replaced);
  if (!run) {
    run = std::make_shared<Run>();
    std::unique_lock lock(stateMutex);
    const std::optional<Stop> stop = timeline.lastStopSince(requested, Stop::kRoutes);
    lock.unlock();
    run->outcome = resultOf(stop.value_or(Stop::kCommand));
    // What a publisher starts while the executor ends would otherwise post events without end.
    if (stop) run->event = publishOutcome(run->outcome, goal);
    run->taskPromise.set_value();
  }
  awaitEventOf(replaced);
  return run;
}

bool OperateControl::cycleRunning(Moment cycleStart, std::chrono::milliseconds delay) {
  std::unique_lock lock(stateMutex);
  return !stoppedOrResumed.wait_for(lock, delay, [&] {
    return isEnding || timeline.lastStopSince(cycleStart, Stop::kCommand).has_value();
  });
}

std::optional<TaskResult> OperateControl::runGoal(Tasks plan, Moment planned, Moment cycleStart) {
  std::shared_ptr<Run> replaced;
  if (const auto run = start(std::move(plan), {planned, cycleStart}, replaced)) {
    run->taskFuture.wait();
    return run->outcome;
  }
  std::unique_lock lock(stateMutex);
  stoppedOrResumed.wait(lock, [&] {
    return isEnding || !timeline.pausedSince(cycleStart) ||
           timeline.lastStopSince(cycleStart, Stop::kCommand);
  });
  return std::nullopt;
}

std::optional<TaskResult> OperateControl::endCycle(Moment cycleStart) {
  std::lock_guard lock(stateMutex);
  underWay.erase(cycleStart);
  if (!timeline.lastStopSince(cycleStart, Stop::kTakeover)) return std::nullopt;
  return resultOf(Stop::kTakeover);
}

// Null when the start is not allowed, or no longer once the old run has ended.
std::shared_ptr<OperateControl::Run> OperateControl::start(Tasks plan, const Start& request,
                                                           std::shared_ptr<Run>& replaced) {
  std::lock_guard starting(startMutex);
  {
    std::lock_guard lock(stateMutex);
    if (isEnding || !request.isAllowed(timeline)) return nullptr;
    interrupt(Stop::kNewRun);
  }
  // Even after a refusal the new run must not start beside the old one.
  replaced = stoppedRun();
  halt(replaced, /*untilEnded=*/true);
  if (taskThread.joinable()) taskThread.join();

  std::lock_guard noControllerCalls(controllerMutex);
  std::lock_guard lock(stateMutex);
  if (isEnding || !request.isAllowed(timeline)) return nullptr;

  // The thread can see nothing before the locks are released; if it cannot be made, no run exists.
  const auto run = std::make_shared<Run>();
  taskThread = std::thread(&OperateControl::threadLoopFun, this, std::ref(run->taskPromise),
                           std::move(plan));
  currentRun = run;
  run->requested = request.requested;
  run->started = timeline.stop(Stop::kNewRun);  // For what began while the old run was ending.
  lastResult = {};
  lastTaskDataInfo = {};
  if (request.cycleStart) underWay.insert(*request.cycleStart);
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
    if (!running() || taskFailed) break;
    lastResult = {error::kNone, "", TaskState::kRunning, lastNode(slice)};
  }

  const int32_t goal = goalOf(plan);
  lock.lock();
  if (const auto stop = timeline.lastStopSince(run.started, Stop::kNewRun)) {
    run.outcome = resultOf(*stop);
  } else if (taskFailed) {
    run.outcome = lastResult = {error::kController, "Controller abnormality.", TaskState::kFailed};
  } else {
    run.outcome = lastResult = {error::kNone, "", TaskState::kCompleted, goal};
  }
  lock.unlock();

  run.event = publishOutcome(run.outcome, goal);
  promise.set_value();
}

// False when the slice failed or was skipped.
bool OperateControl::executeSlice(Run& run, const Task& slice, bool isLast) {
  if (!mayMove()) return false;
  logInfo("Use normal control");
  // Logging takes time, and an idle controller does not remember a pause or a stop.
  if (!mayMove() || !controller) return false;
  run.isInController = true;
  const bool isDone = succeeds("execute task error:", [&] {
    const int executeResult = controller->execute_task(slice, isLast, false);
    if (executeResult != 0) logInfo("execute task result:", executeResult);
    return executeResult == 0;
  });
  run.isInController = false;
  return isDone;
}

OperateControl::EventNumber OperateControl::publishOutcome(const TaskResult& outcome,
                                                           int32_t goal) {
  return publish(taskResultFeedbackStr(outcome.resultMessage, outcome.resultCode, goal,
                                       outcome.taskState == TaskState::kCompleted));
}

OperateControl::EventNumber OperateControl::publish(const std::string& event) {
  return publisher->post(event);
}

void OperateControl::awaitPublished(EventNumber event) { publisher->awaitPublished(event); }

void OperateControl::awaitPublished() { publisher->flush(); }

void OperateControl::awaitEventOf(const std::shared_ptr<Run>& run) {
  if (run) awaitPublished(run->event);
}

bool OperateControl::setThreadActiveStop() {
  recordStop(Stop::kRoutes);
  return haltStoppedRun();
}

bool OperateControl::setThreadPassiveStop() {
  recordStop(Stop::kTakeover);
  return halt(stoppedRun());
}

OperateControl::Moment OperateControl::recordStop(Stop kind) {
  std::lock_guard lock(stateMutex);
  return interrupt(kind);
}

OperateControl::Moment OperateControl::interrupt(Stop kind) {
  lastResult = resultOf(kind);
  stoppedOrResumed.notify_all();
  return timeline.stop(kind);
}

bool OperateControl::haltStoppedRun() {
  EventNumber event = 0;
  if (!haltStoppedRun(event)) return false;
  awaitPublished(event);
  return true;
}

bool OperateControl::haltStoppedRun(EventNumber& event) {
  const std::shared_ptr<Run> run = stoppedRun();
  if (!halt(run)) return false;
  event = run ? run->event : 0;
  return true;
}

void OperateControl::endRuns() {
  // Before startMutex: docs/architecture.md, "What ends or holds what", tells why.
  {
    std::lock_guard lock(stateMutex);
    isEnding = true;
    rebuiltAt = interrupt(Stop::kCommand);
  }
  std::lock_guard starting(startMutex);
  halt(stoppedRun(), /*untilEnded=*/true);
  if (taskThread.joinable()) taskThread.join();
}

bool OperateControl::acceptsRuns() const {
  std::lock_guard lock(stateMutex);
  return !isEnding;
}

std::shared_ptr<OperateControl::Run> OperateControl::stoppedRun() const {
  std::lock_guard lock(stateMutex);
  // A run that is not stopped began after the stop, and so after the stopped one had ended.
  return running() ? nullptr : currentRun;
}

bool OperateControl::halt(const std::shared_ptr<Run>& run, bool untilEnded) {
  if (!run || run->hasEnded()) return true;

  bool hasLogged = false;
  const auto askToStop = [&] {
    std::shared_lock calling(controllerMutex);
    return run->hasEnded() || !controller ||
           succeeds(
               "stop task error:", [this] { return controller->stop_task(); }, &hasLogged);
  };
  logInfo("Thread is still running...");
  const bool isAccepted = askToStop();
  if (!isAccepted) {
    logInfo("Stop controller failed.");
    if (!untilEnded) return false;
  }
  // A stop_task that overtakes the task thread on its way into execute_task finds no slice to end,
  // and the robot would then drive the whole slice, so an accepted one is asked again while the run
  // is in the controller. A refused one is asked again only once endRuns has begun, as a slice that
  // the controller holds paused would otherwise never end.
  while (!run->endsWithin(kStopRepeatPeriod)) {
    if (run->isInController && (isAccepted || !acceptsRuns())) askToStop();
  }
  return true;
}

void OperateControl::setThreadPause() {
  std::lock_guard lock(stateMutex);
  timeline.pause();
}

void OperateControl::setThreadRestore() {
  std::lock_guard lock(stateMutex);
  timeline.resume();
  stoppedOrResumed.notify_all();
}

OperateControl::PauseCommand::PauseCommand(OperateControl& executor) : executor_(executor) {
  std::lock_guard lock(executor_.stateMutex);
  ++executor_.pauseCommands;
}

OperateControl::PauseCommand::~PauseCommand() {
  std::lock_guard lock(executor_.stateMutex);
  --executor_.pauseCommands;
}

bool OperateControl::pauseNavigation() {
  const PauseCommand command(*this);
  std::shared_lock calling(controllerMutex);
  std::lock_guard inOrder(pauseMutex);
  std::unique_lock lock(stateMutex);
  const Moment moment = timeline.pause();
  lock.unlock();

  bool accepted = false;
  try {
    accepted = controller && controller->pause_task();
  } catch (...) {
    lastPauseEnded = std::chrono::steady_clock::now();  // It has ended all the same.
    throw;
  }
  lastPauseEnded = std::chrono::steady_clock::now();
  if (!accepted) return false;
  acceptedPause = moment;
  hasLoggedRepeatedPause = false;
  return true;
}

// A pause_task can overtake the task thread as a stop_task can. Nothing tells when the controller
// has taken up the slice, so it is repeated for as long as the pause holds, a whole period after
// the last pause_task ended, however long that took.
void OperateControl::repeatPause() {
  const auto isDue = [this] {
    std::lock_guard lock(stateMutex);
    return pauseCommands == 0 && currentRun && currentRun->isInController &&
           !timeline.resumedSince(acceptedPause) &&
           !timeline.lastStopSince(acceptedPause, Stop::kNewRun) &&
           std::chrono::steady_clock::now() - lastPauseEnded >= kPauseRepeatPeriod;
  };
  {
    std::shared_lock calling(controllerMutex);
    std::lock_guard inOrder(pauseMutex);
    if (isDue()) {
      succeeds(
          "pause task error:", [this] { return controller->pause_task(); },
          &hasLoggedRepeatedPause);
      lastPauseEnded = std::chrono::steady_clock::now();
    }
  }
  std::this_thread::sleep_for(kPauseRepeatPeriod);
}

bool OperateControl::resumeNavigation() {
  const PauseCommand command(*this);
  std::shared_lock calling(controllerMutex);
  std::lock_guard inOrder(pauseMutex);
  const bool accepted = controller && controller->recover_task();
  setThreadRestore();
  return accepted;
}

void OperateControl::checkThreadStatus() { mayMove(); }

bool OperateControl::mayMove() {
  std::unique_lock lock(stateMutex);
  stoppedOrResumed.wait(lock, [this] { return !paused(); });
  return running();
}

}  // namespace brelvok::robot::slam
