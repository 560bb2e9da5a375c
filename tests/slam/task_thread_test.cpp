/*
 * Checks the thread that runs a route slice by slice, and how stops, pauses and new routes cut
 * into it. Gates hold the simulated controller or a log line at a chosen point, a command is sent
 * from another thread, and the gate is then opened. The outcome is read from the calls, the record
 * and the published events, which carry the code, the message and the goal. Code 0 means arrival,
 * 13 a controller failure, 14 a passive stop and 15 an active one. Much of the code deals with
 * pauses, which are repeated to the controller for as long as they last.
 */
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

using TaskThread = RigTest;

// The slices join end to end, so the goal of the route is node 4. An edge is named 100 plus its
// end node, as in 102 for {1, 2}.
const Tasks kThreeSlices{{slice("Normal", {1, 2}), slice("Door", {2, 3}), slice("Normal", {3, 4})}};
const Tasks kOneSlice{{slice("Normal", {8, 9})}};

TEST_F(TaskThread, TheRouteCheckLogsThePlanAndRejectsShortSlices) {
  EXPECT_TRUE(executor.checkSlicesData(kOneSlice));
  EXPECT_THAT(logLines(), ElementsAre("0 Received graph response: slices size (1)",
                                      "0  task mode (Normal) edges size (1) nodes size (2)",
                                      "0        edge(0) name:109", "0        node(0) name:8",
                                      "0        node(1) name:9"));

  Task noEdge = slice("Normal", {1, 2}), oneNode = noEdge;
  noEdge.edges.clear();
  oneNode.nodes.pop_back();
  // The counts are those of the first short slice. The second plan has a good slice, one without
  // an edge and one with a single node, and it reports the one without an edge.
  const std::pair<Tasks, std::string> rejected[] = {
      {{}, "tasks size: 0"},
      {{{kOneSlice.slices[0], noEdge, oneNode}}, "edges: 0  nodes: 2"},
      {{{oneNode}}, "edges: 1  nodes: 1"}};
  for (const auto& [plan, counts] : rejected) {
    EXPECT_FALSE(executor.checkSlicesData(plan));
    EXPECT_EQ(logLines().back(), "2 The planning result of the graph is abnormal. " + counts);
  }
}

TEST_F(TaskThread, RunsEverySliceAndPublishesTheArrival) {
  executor.setThreadPause();  // A new route does not inherit it.
  EXPECT_EQ(describe(executor.setThreadRunJoin(kThreeSlices)), "0 2 4 ");
  // The second field is the end node of the slice, and the third is 1 for the last slice of the
  // route.
  EXPECT_THAT(argumentsOf("execute_task"),
              ElementsAre("Normal 2 0 0", "Door 3 0 0", "Normal 4 1 0"));
  EXPECT_THAT(events("task_result"), ElementsAre(taskResult(0, "", 4)));
  Strings lines = logLines();
  // Keeps the lines of the first slice. A shorter log would be padded with empty strings and fail
  // the comparison.
  lines.resize(7);
  EXPECT_THAT(
      lines,
      ElementsAre("0 To planner request: task mode (Normal) edges size (1) nodes size (2)",
                  "0        edge(0) name:102", "0        node(0) name:1", "0        node(1) name:2",
                  "0 Start control:", "0 Use normal control", "0 Control end."));

  EXPECT_EQ(describe(executor.result()), "0 2 4 ");
  // The run is over, so the controller gets no stop_task, but the record changes from the arrival
  // to the interruption.
  EXPECT_TRUE(executor.setThreadPassiveStop());
  EXPECT_EQ(describe(executor.result()), "14 3 -1 Task interrupted.");
  EXPECT_THAT(argumentsOf("stop_task"), IsEmpty());
}

TEST_F(TaskThread, AnyControllerFailureEndsTheRunWithCode13) {
  const std::pair<std::function<sim::Answer()>, const char*> failures[] = {
      {[] { return sim::Answer{-4}; }, "0 execute task result:-4"},
      {[]() -> sim::Answer { throw std::runtime_error("jam"); }, "2 execute task error:jam"},
      {[]() -> sim::Answer { throw 42; }, "2 execute task error:unknown exception"}};
  for (const auto& [fail, line] : failures) {
    robot().startRecording();
    // Just the "Door" slice fails, so two slices are entered and the third is not. The capture is
    // spelled out because a lambda cannot capture a structured binding by its plain name in C++17.
    robot().script("execute_task", [fail = fail](const std::string& arguments) {
      return arguments[0] == 'D' ? fail() : sim::Answer{};
    });
    executor.setThreadRunJoin(kThreeSlices);
    EXPECT_EQ(describe(executor.result()), "13 1 -1 Controller abnormality.");
    EXPECT_EQ(argumentsOf("execute_task").size(), 2u);
    EXPECT_THAT(events("task_result"), ElementsAre(taskResult(13, "Controller abnormality.", 4)));
    EXPECT_THAT(logLines(), Contains(line));
  }
}

TEST_F(TaskThread, AStoppedRunReportsTheStopWhereverItWasHit) {
  const struct {
    const char* operation;
    const char* containing;
    std::optional<sim::Answer> answer;
    // How many slices the controller has received when the run ends: none if the stop comes before
    // execute_task, and all three if it hits the last one.
    size_t slicesEntered;
  } places[] = {
      {"log", "To planner request", std::nullopt, 0},
      {"log", "Use normal", std::nullopt, 0},
      {"execute_task", "", sim::Answer{0}, 1},
      {"execute_task", "", sim::Answer{5}, 1},
      {"log", "Control end.", std::nullopt, 1},
      {"execute_task", "Normal 4", sim::Answer{}, 3},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(std::string(place.operation) + " " + place.containing);
    robot().startRecording();
    Gate gate(place.operation, place.containing, place.answer);
    executor.setThreadRun(kThreeSlices);
    EXPECT_TRUE(gate.isReached());
    // Runs on its own because it waits for the run to end, which the gate prevents for now. Once
    // stop_task has been called the stop is in force, so the gate may open.
    auto stop = std::async([&] { return executor.setThreadPassiveStop(); });
    EXPECT_TRUE(awaitCalls("stop_task", 1));
    gate.open();
    EXPECT_TRUE(stop.get());
    // The stop wins over the controller's answer: 5 does not turn into code 13, and a last slice
    // that ended well does not count as an arrival.
    EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(14, "Task interrupted.", 4)));
    EXPECT_EQ(describe(executor.result()), "14 3 -1 Task interrupted.");
    EXPECT_EQ(argumentsOf("execute_task").size(), place.slicesEntered);
  }
}

TEST_F(TaskThread, AStopThatOvertakesTheSliceStillStopsIt) {
  crawl();
  Gate entering("entering execute_task");
  ASSERT_EQ(call("nodeNavFun", toNode(3)).status, 0);
  EXPECT_TRUE(entering.isReached());
  auto stop = callAsync("stopControlFun");
  // The request has now reached a controller that has not taken up the slice yet. The slice
  // crawls, so it can end in time only if the stop still takes hold.
  EXPECT_TRUE(eventually([] { return robot().state().stopRequested; }));
  entering.open();
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
}

TEST_F(TaskThread, ALateStopRequestCannotHitTheNextRoute) {
  Gate slice("execute_task", "", sim::Answer{});
  executor.setThreadRun(kOneSlice);
  EXPECT_TRUE(slice.isReached());
  Gate stopTask("stop_task");
  auto stop = callAsync("stopControlFun");
  EXPECT_TRUE(stopTask.isReached());
  slice.open();
  awaitEvents("task_result", 1);
  // Later calls are no longer held, while the one already inside stays there until the gate opens.
  unscript("stop_task");

  auto next = callAsync("nodeNavFun", toNode(3));
  // The old slice has ended, but its stop request is still on the way. If the new route started
  // now, that request would stop it, so the count stays at 1.
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").size() == 1; }));
  stopTask.open();
  EXPECT_EQ(awaitEvents("task_result", 2).back(), taskResult(0, "", 3));
}

TEST_F(TaskThread, APauseThatOvertakesTheSliceStillHaltsIt) {
  const auto failures = [] {
    const Strings lines = logLines();
    return std::count(lines.begin(), lines.end(), "2 pause task error:scripted");
  };
  crawl();
  Gate entering("entering execute_task");
  ASSERT_EQ(call("nodeNavFun", toNode(3)).status, 0);
  EXPECT_TRUE(entering.isReached());
  EXPECT_EQ(call("pauseNavFun").status, 0);
  throwFrom("pause_task");  // A repetition that fails is not the last, and is logged once.
  entering.open();
  ASSERT_TRUE(awaitLog("2 pause task error:scripted"));
  ASSERT_TRUE(awaitCalls("execute_task", 1));
  // The pause is repeated and fails again and again, but it is logged once. As soon as pause_task
  // works again, the next repetition halts the slice.
  EXPECT_TRUE(staysTrue([&] { return failures() == 1; }));
  unscript("pause_task");
  EXPECT_TRUE(eventually([] { return robot().state().paused; }));

  // A new pause command that succeeds ends the silence, so the next failure is logged a second
  // time, and again just once.
  EXPECT_EQ(call("pauseNavFun").status, 0);
  throwFrom("pause_task");
  EXPECT_TRUE(eventually([&] { return failures() == 2; }));
  EXPECT_TRUE(staysTrue([&] { return failures() == 2; }));
  unscript("pause_task");
}

// pause_task as a controller that takes longer than the period of the repetitions. It notes each
// call, and can hold one.
class SlowPause {
 public:
  using Clock = std::chrono::steady_clock;
  struct Call {
    std::thread::id thread;
    // A call that is still running has the default time point as its end, which is how
    // awaitCalls() tells it apart.
    Clock::time_point began, ended;
  };

  SlowPause() {
    robot().script("pause_task", [this](const std::string&) -> std::optional<sim::Answer> {
      std::unique_lock lock(mutex_);
      // An index, not a reference: the lock is given up below, and a call from another thread may
      // make the vector move its elements.
      const size_t index = calls_.size();
      calls_.push_back({std::this_thread::get_id(), Clock::now(), {}});
      // held_ goes from kHoldNext to the index of the held call, which wakes holdNext(), and then
      // to kNone, which lets the call go on.
      if (held_ == kHoldNext) {
        held_ = index;
        changed_.notify_all();
        changed_.wait(lock, [this] { return held_ == kNone; });
      }
      // Sleeps without the lock, so that a second call could come in and be noted while this one
      // lasts.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      lock.lock();
      calls_[index].ended = Clock::now();
      changed_.notify_all();
      if (thrower_ == std::this_thread::get_id()) throw std::runtime_error("scripted");
      return std::nullopt;
    });
  }

  // The calls of that thread throw once they have ended.
  void throwOn(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    thrower_ = thread;
  }
  ~SlowPause() {
    // The script goes first, so that no new call can come in and be held once the present one is
    // released.
    unscript("pause_task");
    release();
  }

  // Those that have ended, once there are `count`.
  std::vector<Call> awaitCalls(size_t count) {
    std::unique_lock lock(mutex_);
    const auto ended = [this] {
      std::vector<Call> calls = calls_;
      calls.erase(
          std::remove_if(calls.begin(), calls.end(),
                         [](const Call& call) { return call.ended == Clock::time_point(); }),
          calls.end());
      return calls;
    };
    // After a timeout fewer than count calls are returned, so callers check the size.
    changed_.wait_for(lock, kPatience, [&] { return ended().size() >= count; });
    return ended();
  }

  // Waits until the next call is held, and gives it.
  std::optional<Call> holdNext() {
    std::unique_lock lock(mutex_);
    held_ = kHoldNext;
    // Both markers are larger than any size, so the condition holds once a real index is stored.
    // With three calls noted, the next one gets index 3 and the size becomes 4.
    if (!changed_.wait_for(lock, kPatience, [this] { return held_ < calls_.size(); })) return {};
    return calls_[held_];
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = kNone;
    changed_.notify_all();
  }

  // The call that began after `call` did.
  std::optional<Call> awaitNext(const Call& call) {
    std::unique_lock lock(mutex_);
    // Finds the call by the time it began. The one after it may still be running, and then its end
    // is not set.
    const auto next = [&]() -> const Call* {
      for (size_t i = 0; i + 1 < calls_.size(); ++i) {
        if (calls_[i].began == call.began) return &calls_[i + 1];
      }
      return nullptr;
    };
    if (!changed_.wait_for(lock, kPatience, [&] { return next() != nullptr; })) return {};
    return *next();
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kHoldNext = SIZE_MAX - 1;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  size_t held_ = kNone;
  std::thread::id thrower_;
};

TEST_F(TaskThread, ASlowPauseTaskStarvesNoCommandAndIsNotRepeatedBackToBack) {
  startLongRoute();
  SlowPause controller;
  ASSERT_EQ(call("pauseNavFun").status, 0);
  const std::vector<SlowPause::Call> calls = controller.awaitCalls(5);
  ASSERT_GE(calls.size(), 5u);
  for (size_t i = 1; i < calls.size(); ++i) {
    // Measured from the end of a call to the start of the next. If the period ran from start to
    // start, a call of 25 ms would leave no gap, and commands could hardly get in between.
    EXPECT_GE(calls[i].began - calls[i - 1].ended, std::chrono::milliseconds(20)) << i;
  }

  // A command waits for the repetition under way, and for no other.
  for (const char* handler : {"pauseNavFun", "restoreNavFun"}) {
    SCOPED_TRACE(handler);
    const auto repetition = controller.holdNext();
    ASSERT_TRUE(repetition);
    robot().startRecording();
    auto command = callAsync(handler);
    // The command has arrived, and the repetition is still held, so from here on it has to wait.
    ASSERT_TRUE(awaitLog("0 To planner request: {}"));
    controller.release();
    EXPECT_EQ(command.get().status, 0);
    if (handler == std::string("pauseNavFun")) {
      const auto next = controller.awaitNext(*repetition);
      ASSERT_TRUE(next);
      // The next pause_task must be the command's own. Another one from the repeating thread would
      // mean that the command was passed over.
      EXPECT_NE(next->thread, repetition->thread);
    } else {
      // After a resume no pause_task may follow, or the robot would halt again.
      EXPECT_THAT(operations(), ElementsAre("recover_task"));
    }
  }
}

// A pause command whose pause_task throws has ended a call as well, and no repetition follows it
// at once.
TEST_F(TaskThread, APauseTaskThatThrowsIsNotRepeatedBackToBack) {
  startLongRoute();
  SlowPause controller;
  ASSERT_EQ(call("pauseNavFun").status, 0);
  ASSERT_GE(controller.awaitCalls(2).size(), 2u);
  // The repetitions run on another thread and go on working. The command runs its pause_task on
  // this one, so it alone throws.
  controller.throwOn(std::this_thread::get_id());
  EXPECT_THROW(call("pauseNavFun"), std::runtime_error);
  std::vector<SlowPause::Call> calls = controller.awaitCalls(1);
  // Searched from the back, because the first pause command came from this thread as well and did
  // not throw.
  const auto thrown = std::find_if(calls.rbegin(), calls.rend(), [](const SlowPause::Call& call) {
    return call.thread == std::this_thread::get_id();
  });
  ASSERT_NE(thrown, calls.rend());
  const auto next = controller.awaitNext(*thrown);
  ASSERT_TRUE(next);
  EXPECT_GE(next->began - thrown->ended, std::chrono::milliseconds(20));
}

// A new route, or a resume, that comes while a repetition is under way waits for it, and no later
// repetition reaches it.
TEST_F(TaskThread, ARepeatedPauseNeitherOvertakesAResumeNorReachesTheNextRoute) {
  for (const auto& [handler, effect] :
       {std::pair{"restoreNavFun", "recover_task"}, {"nodeNavFun", "execute_task"}}) {
    SCOPED_TRACE(handler);
    // Ends the route of the previous pass, so that both begin alike.
    ASSERT_EQ(call("stopControlFun").status, 0);
    startLongRoute();
    EXPECT_EQ(call("pauseNavFun").status, 0);
    // Outlives the gate, since an early return must open the gate before this future waits for its
    // command.
    std::future<Reply> release;
    Gate repetition("pause_task");
    ASSERT_TRUE(repetition.isReached());
    robot().startRecording();
    release = callAsync(handler, toNode(3));
    EXPECT_TRUE(staysTrue([effect = effect] { return argumentsOf(effect).empty(); }));
    repetition.open();
    EXPECT_EQ(release.get().status, 0);
    EXPECT_TRUE(awaitCalls(effect, 1));
    EXPECT_TRUE(staysTrue([] { return !robot().state().paused; }));
  }
}

TEST_F(TaskThread, ANewRouteStopsTheOldOneFirst) {
  startLongRoute();
  Gate second("execute_task", "", sim::Answer{});
  executor.setThreadRun(kOneSlice);
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
  // The record already belongs to the new run, which is under way and has no goal reached yet.
  EXPECT_EQ(describe(executor.result()), "0 0 -1 ");
  second.open();
  EXPECT_EQ(awaitEvents("task_result", 2).back(), taskResult(0, "", 9));
}

TEST_F(TaskThread, AStopEndsAPause) {
  Gate logging("log", "Use normal control");
  executor.setThreadRun(kOneSlice);
  EXPECT_TRUE(logging.isReached());
  // The pause falls before the slice is handed over, so the run itself has to hold it back. The
  // stop must then free the run without the controller ever seeing the slice.
  executor.setThreadPause();
  logging.open();
  EXPECT_TRUE(staysTrue([] { return operations().empty(); }));
  EXPECT_TRUE(executor.setThreadActiveStop());
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 9)));
  EXPECT_THAT(argumentsOf("execute_task"), IsEmpty());
}

// The controller refuses to stop a slice, and a second route waits for that slice to end.
class WaitingRoute : public RigTest {
 protected:
  WaitingRoute() {
    refuse("stop_task");
    executor.setThreadRun(kOneSlice);
    EXPECT_TRUE(oldSlice.isReached());
    navigation = callAsync("nodeNavFun", toNode(3));
    EXPECT_TRUE(awaitLog("0 Stop controller failed."));
  }

  // The gate is declared second, so it is destroyed first and frees the old slice before this
  // future waits for its command. Both exist before the constructor's body starts the run.
  std::future<Reply> navigation;
  // Matches the slice to node 9 and not the second route, which goes to node 3.
  Gate oldSlice{"execute_task", "Normal 9"};
};

TEST_F(WaitingRoute, StartsOnceTheOldRunHasEnded) {
  EXPECT_EQ(navigation.wait_for(kWatch), std::future_status::timeout);
  oldSlice.open();
  EXPECT_THAT(awaitEvents("task_result", 2),
              ElementsAre(taskResult(15, kStopped, 9), taskResult(0, "", 3)));
  EXPECT_EQ(robot().state().mostSlicesRunning, 1);
}

TEST_F(WaitingRoute, IsEndedByAStopBeforeItMoves) {
  // False, because the controller refuses to stop the old slice. The waiting route is ended all
  // the same, and its event has code 14.
  EXPECT_FALSE(executor.setThreadPassiveStop());
  oldSlice.open();
  EXPECT_EQ(awaitEvents("task_result", 2).back(), taskResult(14, "Task interrupted.", 3));
  EXPECT_EQ(argumentsOf("execute_task").size(), 1u);
}

TEST_F(WaitingRoute, IsHeldByAPause) {
  answer("pause_task", {});  // The old slice goes on.
  EXPECT_EQ(call("pauseNavFun").status, 0);
  // An unrelated command must still get through while one route waits and a pause is in force.
  EXPECT_EQ(call("setDoorStatusFun", request(R"("type":"","typeId":1,"state":true)")).status, 0);
  oldSlice.open();
  // The route is accepted as soon as the old slice has ended. The pause holds its slice back, so
  // execute_task is still at one call until the resume.
  EXPECT_EQ(navigation.get().status, 0);
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").size() == 1; }));
  EXPECT_EQ(call("restoreNavFun").status, 0);
  EXPECT_EQ(awaitEvents("task_result", 2).back(), taskResult(0, "", 3));
}

}  // namespace
}  // namespace mervick::test
