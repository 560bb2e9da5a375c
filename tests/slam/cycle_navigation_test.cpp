/*
 * Drives patrols that go back and forth over a list of nodes, and checks the events they publish
 * when they finish, fail, pause or are stopped. The cycle runs in the background while the test
 * calls handlers, so the tests use gates to hold a simulated operation at a chosen moment, act,
 * and then let it go on. Each goal passes through pose, planning and execution, and an
 * interruption must be noticed at whichever of these it falls. The last cycle event tells how the
 * patrol ended: state 2 is completion, state 1 an early end with an error code.
 */
#include <climits>

#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

constexpr char kBetweenGoals[] = "Task active interrupt";
constexpr char kNoPose[] = "Failed to obtain the current pose information.";
constexpr char kBadRoute[] = "The planning result of the graph is abnormal.";

// Builds the tail of an event from errorCode on. The second closing brace belongs to the outer
// object, whose opening is not part of this text.
std::string cycleResult(int errorCode, const std::string& info, int curCycle, int curState,
                        int cyclesNum, int curNode, bool direct, int nodeTotal, int finished) {
  std::ostringstream text;
  text << std::boolalpha << R"("errorCode":)" << errorCode << R"(,"info":")" << info
       << R"(","data":{"curCycle":)" << curCycle << R"(,"curState":)" << curState
       << R"(,"cyclesNum":)" << cyclesNum << R"(,"curNode":)" << curNode << R"(,"direct":)"
       << direct << R"(,"nodeTotal":)" << nodeTotal << R"(,"finishNodeNum":)" << finished << "}}";
  return text.str();
}

// The last event of one cycle over [2,3] that reached no goal.
std::string endedAtOnce(int errorCode, const std::string& info) {
  return cycleResult(errorCode, info, 0, 1, 1, -1, true, 3, 0);
}

class Cycle : public RigTest {
 protected:
  // Recording starts anew first, so that the event and call counts a test waits for begin with
  // this cycle.
  void startCycle() {
    robot().startRecording();
    ASSERT_EQ(call("cyclesNavFun", patrol("[2,3]", 1)), success("Cycles nav success!"));
  }

  // Starts a cycle that a pause holds before its first goal.
  void startPausedCycle() {
    // The pause arrives while the first goal is still being planned. The gate opens when it goes
    // out of scope at the end of this method, and the cycle then runs into the pause.
    Gate planning("planAndSlice");
    startCycle();
    ASSERT_TRUE(planning.isReached());
    ASSERT_EQ(call("pauseNavFun").status, 0);
  }
};

TEST_F(Cycle, GoesBackAndForthAndKeepsItsLastEvent) {
  const std::string history =
      R"({"succeed":true,"errorCode":0,"info":"Get get history info successful.","data":)";
  EXPECT_EQ(call("getHistoryCyclesNavStatusFun", ""), (Reply{0, history + "null}"}));
  EXPECT_THAT(logLines(), ElementsAre("0 Received server response (0): " + history + "null}"));

  call("pauseNavFun");  // A new cycle does not inherit it.
  EXPECT_EQ(call("cyclesNavFun", patrol("[1,2,3]", 2)), success("Cycles nav success!"));
  const auto goal = [](int node, int curCycle, int finished, bool direct) {
    return cycleResult(0, "Executing.", curCycle, 0, 2, node, direct, 9, finished);
  };
  // Three nodes make 2 * (3 - 1) = 4 legs per cycle, so two cycles need 2 * 4 + 1 = 9 goals,
  // counting the first node. At an end node the event already carries the new direction, and
  // curCycle grows on each return to the first node.
  EXPECT_THAT(awaitEvents("cycle_result", 9),
              ElementsAre(goal(1, 0, 1, true), goal(2, 0, 2, true), goal(3, 0, 3, false),
                          goal(2, 0, 4, false), goal(1, 1, 5, true), goal(2, 1, 6, true),
                          goal(3, 1, 7, false), goal(2, 1, 8, false),
                          cycleResult(0, "Execution completed.", 2, 2, 2, 1, true, 9, 9)));
  // The history wraps the last published event unchanged, where it held null before the first
  // cycle.
  EXPECT_EQ(call("getHistoryCyclesNavStatusFun").text,
            history + argumentsOf("pubSlamKeyInfoMsg").back() + "}");
  EXPECT_THAT(logLines(),
              Contains(StartsWith(R"(0 To graph request: {"data":{"version":1,"nodeId":3,)"
                                  R"("topoAddress":")" MERVICK_SITE R"(","currentPose":)")));
}

TEST_F(Cycle, TheGoalCountSaturates) {
  // With two nodes the total is 2 * cyclesNum + 1. Zero cycles give 1, and INT_MIN would fall
  // below the range of int and stays at INT_MIN. The two nodes are visited even so, and the last
  // event reports the total as the finished count.
  for (const auto& [cyclesNum, nodeTotal] : {std::pair{0, 1}, {INT_MIN, INT_MIN}}) {
    robot().startRecording();
    call("cyclesNavFun", patrol("[1,2]", cyclesNum));
    EXPECT_EQ(
        awaitEvents("cycle_result", 2).back(),
        cycleResult(0, "Execution completed.", 0, 2, cyclesNum, 2, false, nodeTotal, nodeTotal));
  }
  robot().startRecording();
  // Here 2 * INT_MAX + 1 would overflow, so the total stays at INT_MAX. Only the first event is
  // awaited, as this patrol would not end in practice.
  call("cyclesNavFun", patrol("[1,2]", INT_MAX));
  EXPECT_EQ(awaitEvents("cycle_result", 1).front(),
            cycleResult(0, "Executing.", 0, 0, INT_MAX, 1, true, INT_MAX, 1));
}

TEST_F(Cycle, ARejectedRequestStillEndsTheRunningCycle) {
  const Reply unreadable = failure(2, 2, "Json data parsing error.");
  // Node numbers must be integers, so 2.0 makes the whole list unreadable rather than being
  // rounded.
  const std::pair<std::string, Reply> cases[] = {
      {patrol("[1]", 1), failure(16, 16, "The number of input nodes is less than 2.")},
      {patrol("[1,2.0]", 1), unreadable},
      {patrol("{}", 1), unreadable},
      {"", unreadable}};
  crawl();
  for (const auto& [in, reply] : cases) {
    startCycle();
    // The old cycle has to be on its way to a goal before the bad request comes, because the
    // expected event reports a route stopped midway.
    ASSERT_TRUE(awaitCalls("execute_task", 1));
    EXPECT_EQ(call("cyclesNavFun", in), reply);
    EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(15, kStopped)));
  }
}

TEST_F(Cycle, AFailingStepEndsItWithThatStepsCode) {
  // An int is not a std::exception, so a handler that catches only that type would let it escape
  // from the cycle's thread.
  const auto throwInt = [](const std::string& operation) {
    robot().script(operation, [](const std::string&) -> sim::Answer { throw 42; });
  };
  const std::pair<const char*, std::string> steps[] = {
      {"plRelocation.getStatus", endedAtOnce(4, kNoPose)},
      {"planAndSlice", endedAtOnce(9, kBadRoute)},
      {"execute_task", endedAtOnce(13, "Controller abnormality.")}};
  for (const auto& [operation, event] : steps) {
    // The braces need elements of one type, and the unary plus turns the lambda, which captures
    // nothing, into a function pointer like the other two.
    for (const auto sabotage : {&refuse, &throwFrom, +throwInt}) {
      sabotage(operation);
      startCycle();
      EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(event));
      EXPECT_TRUE(commands->setCycleNavThreadStop());
    }
    // Without this the earlier step would keep failing and the cycle would never reach the next
    // one.
    unscript(operation);
  }
  // A planner status other than 0 counts as a failure even if a usable route comes with it.
  answer("planAndSlice", {1, "", {{slice("Normal", {1, 2})}}});
  startCycle();
  EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(9, kBadRoute)));
}

TEST_F(Cycle, StopBetweenGoalsEndsTheCycle) {
  // Moments between arriving at node 2 and starting for node 3: before planning, during planning,
  // and after it. In the third row the held planner call then fails, but the stop came first, so
  // the event must carry code 15 and not the planner's 9.
  const struct {
    const char* operation;
    const char* containing;
    std::optional<sim::Answer> answer;
  } places[] = {
      {"log", R"(To graph request: {"data":{"version":1,"nodeId":3)", std::nullopt},
      {"planAndSlice", "3 ", std::nullopt},
      {"planAndSlice", "3 ", sim::Answer{1}},
      {"log", "node(2) name:3", std::nullopt},
  };
  for (const char* handler : {"stopControlFun", "stopNodeFun"}) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(handler) + " " + place.operation + " " + place.containing);
      robot().update([](sim::State& state) { state.plLocalised = true; });
      Gate gate(place.operation, place.containing, place.answer);
      startCycle();
      EXPECT_TRUE(gate.isReached());
      // Called from another thread, so that this one can still open the gate if the handler has to
      // wait for what the gate holds.
      auto stop = callAsync(handler);
      // The stop must have taken effect before the cycle moves on, or the cycle could start its
      // next goal first.
      EXPECT_TRUE(eventually([&] { return executor.result().resultCode == 15; }));
      gate.open();
      EXPECT_EQ(stop.get().status, 0);
      EXPECT_THAT(awaitEvents("cycle_result", 2),
                  ElementsAre(cycleResult(0, "Executing.", 0, 0, 1, 2, true, 3, 1),
                              cycleResult(15, kBetweenGoals, 0, 1, 1, -1, true, 3, 1)));
      // Only the goal at node 2 produced a route result, which shows that the one at node 3 never
      // started.
      EXPECT_EQ(events("task_result").size(), 1u);
    }
  }
}

TEST_F(Cycle, AStopDuringAGoalEndsItWithThatGoalsResult) {
  crawl();
  startCycle();
  ASSERT_TRUE(awaitCalls("execute_task", 1));
  EXPECT_EQ(call("stopControlFun").status, 0);
  EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(15, kStopped)));

  // The new route resets and completes the executor's result, but it is not the goal.
  startCycle();
  ASSERT_TRUE(awaitCalls("execute_task", 1));
  // This route pushes the goal out and ends well itself. The cycle must report its own goal as
  // stopped and not take over the success it finds in the executor.
  executor.setThreadRunJoin({{slice("Normal", {9})}});
  EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(15, kStopped)));
}

// The goal has passed every check and waits for another route to end.
TEST_F(Cycle, AStopJustBeforeAGoalStartsKeepsItFromStarting) {
  startPausedCycle();
  Gate otherRoute("execute_task");
  // The goal cannot end the other route while stops are refused, so it has to wait until the gate
  // opens. The log line awaited below shows that it has got that far.
  refuse("stop_task");
  executor.setThreadRun({{slice("Normal", {8, 9})}});
  EXPECT_TRUE(otherRoute.isReached());
  call("restoreNavFun");
  EXPECT_TRUE(awaitLog("0 Stop controller failed."));
  call("stopControlFun");
  otherRoute.open();
  EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(15, kBetweenGoals)));
  EXPECT_THAT(events("task_result"), ElementsAre(taskResult(15, kStopped, 9)));
}

TEST_F(Cycle, AStopWhileANewCycleWaitsForTheOldOneEndsBoth) {
  // The first cycle is held in planning and the second waits for it to end, so neither has started
  // a goal. One stop must reach both.
  Gate planning("planAndSlice");
  startCycle();
  EXPECT_TRUE(planning.isReached());
  auto next = callAsync("cyclesNavFun", patrol("[2,3]", 1));
  EXPECT_TRUE(awaitLog("0 Cycles nav thread is still running..."));
  EXPECT_EQ(call("stopControlFun").status, 0);
  planning.open();
  EXPECT_THAT(awaitEvents("cycle_result", 2),
              ElementsAre(endedAtOnce(15, kBetweenGoals), endedAtOnce(15, kBetweenGoals)));
  EXPECT_THAT(events("task_result"), IsEmpty());
}

TEST_F(Cycle, APauseHoldsItUntilAResumeOrAStop) {
  startPausedCycle();
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").empty(); }));
  // A pause holds the cycle, not the executor: a route given directly still runs. Its end must not
  // release the cycle either, so the count of executed routes stays at one.
  EXPECT_EQ(executor.setThreadRunJoin({{slice("Normal", {8, 9})}}).resultCode, 0);
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").size() == 1; }));
  call("restoreNavFun");
  EXPECT_THAT(awaitEvents("cycle_result", 3).back(), HasSubstr("Execution completed."));

  startPausedCycle();
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").empty(); }));
  call("stopControlFun");
  EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(15, kBetweenGoals)));
  EXPECT_THAT(events("task_result"), IsEmpty());
}

TEST_F(Cycle, APauseJustBeforeAGoalStartsIsNotClearedByIt) {
  Gate planning("planAndSlice");
  startCycle();
  EXPECT_TRUE(planning.isReached());
  Gate otherRoute("execute_task", "", sim::Answer{});
  executor.setThreadRun({{slice("Normal", {8, 9})}});
  EXPECT_TRUE(otherRoute.isReached());
  planning.open();
  // The goal has asked the other route to stop and now waits for it. The pause set at this point
  // must survive the start of the goal, so no second route may be executed before the resume.
  EXPECT_TRUE(awaitCalls("stop_task", 1));
  call("pauseNavFun");
  otherRoute.open();
  awaitEvents("task_result", 1);
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").size() == 1; }));
  call("restoreNavFun");
  EXPECT_THAT(awaitEvents("cycle_result", 3).back(), HasSubstr("Execution completed."));
}

TEST_F(Cycle, AGoalThatWaitedOutAPauseIsPlannedAgain) {
  for (const bool resumesDuringPlanning : {false, true}) {
    SCOPED_TRACE(resumesDuringPlanning);
    Gate planning("planAndSlice", "3 ");
    startCycle();
    ASSERT_TRUE(planning.isReached());
    call("pauseNavFun");
    if (!resumesDuringPlanning) planning.open();
    // While the cycle is paused on its way from node 2 to node 3, this takes the robot to node 1.
    // The route planned before the pause no longer starts where the robot stands.
    call("nodeNavFun", toNode(1));
    EXPECT_EQ(awaitEvents("task_result", 2).back(), taskResult(0, "", 1));

    // Drops the lines of earlier routes, so that the first planner request found below belongs to
    // the resumed goal.
    robot().startRecording();
    call("restoreNavFun");
    planning.open();
    EXPECT_THAT(awaitEvents("cycle_result", 2).back(), HasSubstr("Execution completed."));
    const Strings lines = logLines();
    const auto driven = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("To planner request: task") != line.npos;
    });
    ASSERT_NE(driven, lines.end());
    EXPECT_THAT(*driven, HasSubstr("nodes size (4)"));  // From where it stands, over 1, 2 and 3.
  }
}

TEST_F(Cycle, AStoppedCycleThatStillWaitsLeavesWhatCameAfterItAlone) {
  for (const auto& [handler, in] :
       {std::pair{"nodeNavFun", toNode(2)}, {"cyclesNavFun", patrol("[2,1]", 1)}}) {
    SCOPED_TRACE(handler);
    commands->setCycleNavThreadStop();
    startLongRoute();
    // Declared ahead of the gate and so destroyed after it. If an assertion leaves the loop early,
    // the gate opens first, and a future that waits for its call is not stuck behind it.
    std::future<Reply> stopped, next;
    Gate waiting("log", "Thread is still running...");
    stopped = callAsync("cyclesNavFun", patrol("[2,3]", 1));
    ASSERT_TRUE(waiting.isReached());
    // Lines logged from here on pass freely, while the one already held stays held.
    unscript("log");
    call("stopControlFun");
    robot().startRecording();
    next = callAsync(handler, in);
    ASSERT_TRUE(awaitCalls("execute_task", 1));
    waiting.open();
    EXPECT_THAT(awaitEvents("cycle_result", 1), ElementsAre(endedAtOnce(15, kBetweenGoals)));
    // The old cycle wakes after its stop and finds a newer route running. Had it gone on to make
    // room for its own goal, a stop would show up here.
    EXPECT_THAT(argumentsOf("stop_task"), IsEmpty());
  }
}

TEST_F(Cycle, AFailedPublishEndsNothing) {
  throwFrom("pubSlamKeyInfoMsg");
  startCycle();
  EXPECT_THAT(awaitEvents("cycle_result", 3).back(), HasSubstr("Execution completed."));
  EXPECT_THAT(events("task_result"), testing::SizeIs(3));
  EXPECT_THAT(logLines(), Contains("2 publish event error:scripted"));
}

TEST_F(Cycle, AGoalWaitsForARouteWhoseStopThrows) {
  startPausedCycle();
  // Only routes to node 9 are held, so the cycle's own goals can run once this one is over.
  Gate otherRoute("execute_task", "Normal 9");
  throwFrom("stop_task");
  executor.setThreadRun({{slice("Normal", {8, 9})}});
  EXPECT_TRUE(otherRoute.isReached());
  call("restoreNavFun");
  EXPECT_TRUE(awaitLog("0 Stop controller failed."));
  EXPECT_THAT(logLines(), Contains("2 stop task error:scripted"));
  otherRoute.open();
  EXPECT_THAT(awaitEvents("cycle_result", 3).back(), HasSubstr("Execution completed."));
}

TEST_F(Cycle, DestructionInTheMiddleEndsIt) {
  crawl();
  startCycle();
  ASSERT_TRUE(awaitCalls("execute_task", 1));
  commands.reset();
  // Read without waiting: the last event must be out by the time the destructor returns.
  EXPECT_THAT(events("cycle_result"), ElementsAre(endedAtOnce(15, kStopped)));
}

}  // namespace
}  // namespace mervick::test
