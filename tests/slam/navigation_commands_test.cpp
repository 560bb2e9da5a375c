/*
 * Drives the navigation, sorting, stop, pause and door handlers against a simulated robot and
 * checks their replies, log lines and published events. A test scripts named robot operations to
 * refuse, throw or answer as told, may hold one with a Gate to fix the moment at which another
 * command comes in, and then reads back what was recorded. Tests that loop over handlers call
 * startRecording for each row, so that counts and log positions belong to that row. A route ends
 * with a task_result event: code 0 on arrival, 15 after a stop.
 */
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

using namespace std::string_literals;
using NavigationCommands = RigTest;

const std::string kAnyRequest = request(
    R"("version":1,"topoAddress":)" + jsonString(MERVICK_SITE) +
    R"(,"nodeId":3,"closestCharing":false,"targetPose":{"x":1,"y":0},"mode":0,"taskQueue":[3,2],)"
    R"("nodes":[{"id":8}],"edges":[])");

const Reply kNoPose = failure(4, 4, "Failed to obtain the current pose information.");
const Reply kBadRoute = failure(9, 9, "The planning result of the graph is abnormal.");

// The goal is the node that the task_result names for kAnyRequest, where 3 is the nodeId and 8 the
// id of the only entry in the nodes array.
const struct {
  const char* handler;
  const char* poseSource;
  const char* planning;
  int goal;
} kNavigations[] = {
    {"nodeNavFun", "lio.getStatus", "planAndSlice", 3},
    {"nodeNavPlFun", "plRelocation.getStatus", "planAndSlice", 3},
    {"poseNavFun", "lio.getStatus", "poseNavPlanAndSlice", 9999},
    {"poseNavPlFun", "plRelocation.getStatus", "poseNavPlanAndSlice", 9999},
    {"charingNavFun", "lio.getStatus", "planAndSlice", 3},
    {"replanNodeNavFun", "lio.getStatus", "re_planAndSlice", 3},
    {"temporaryNavFun", "lio.getStatus", "re_sliceGraphWithTypeAndSequence", 8},
};

TEST_F(NavigationCommands, EachPlansFromItsPoseSourceAndArrives) {
  for (const auto& row : kNavigations) {
    SCOPED_TRACE(row.handler);
    robot().startRecording();
    const Reply reply = call(row.handler, kAnyRequest);
    EXPECT_EQ(reply.status, 0);
    EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(0, "", row.goal)));
    EXPECT_EQ(argumentsOf(row.poseSource).size(), 1u);
    EXPECT_EQ(argumentsOf(row.planning).size(), 1u);
    // The positions are fixed, so a handler that logs one more line before its graph request fails
    // here, as does one that logs too little, since at() throws.
    EXPECT_THAT(logLines().at(2), testing::MatchesRegex("0 To graph request: .*currentPose.*"));
    EXPECT_EQ(logLines().at(3), "0 Received graph response (0): " + reply.text);
  }
}

TEST_F(NavigationCommands, NoFailureStartsARoute) {
  const std::string planningFailed = R"({"succeed":false,"errorCode":202,)";
  for (const auto& row : kNavigations) {
    SCOPED_TRACE(row.handler);
    robot().startRecording();
    // A million nested arrays would exhaust the stack of a parser that recurses. Both unreadable
    // requests get the reply for a missing pose, and GraphManager is not built for them.
    EXPECT_EQ(call(row.handler, std::string(1000000, '[')), kNoPose);
    EXPECT_EQ(call(row.handler, kAnyRequest + "\0junk"s), kNoPose);
    refuse(row.poseSource);
    EXPECT_EQ(call(row.handler, kAnyRequest), kNoPose);
    EXPECT_THAT(argumentsOf("GraphManager"), IsEmpty());
    unscript(row.poseSource);

    EXPECT_EQ(call(row.handler, request("")), kBadRoute);
    refuse(row.planning);
    EXPECT_EQ(call(row.handler, kAnyRequest), kBadRoute);
    EXPECT_THAT(logLines(),
                Contains(StartsWith("1 Received graph response (1): " + planningFailed)));
    // One node gives the robot nothing to travel, so the planner's code 0 is not enough for the
    // route to be accepted.
    answer(row.planning, {0, "", {{slice("Normal", {1})}}});
    EXPECT_EQ(call(row.handler, kAnyRequest), kBadRoute);

    // Here the failing code comes with a two-node slice, and the caller gets the 202 text itself.
    // After the plain refusal above, that text went to the log and the caller got kBadRoute.
    answer(row.planning, {1, "", {{slice("Normal", {1, 2})}}});
    const Reply passedOn = call(row.handler, kAnyRequest);
    EXPECT_EQ(passedOn.status, 1);
    EXPECT_THAT(passedOn.text, StartsWith(planningFailed));
    unscript(row.planning);
    // The stop would end a route started by mistake and bring out its event, so the empty list
    // shows that none was running.
    call("stopControlFun");
    EXPECT_THAT(events("task_result"), IsEmpty());
  }
}

TEST_F(NavigationCommands, OrderingPassesThePlannersReplyOnAndStartsNothing) {
  // The start column is the one argument string that sortTasksTSP must receive. Where needsPose is
  // false it does not depend on lio.getStatus, so the reply has to stay the same when that call is
  // refused.
  const struct {
    const char* handler;
    bool needsPose;
    const char* start;
    const char* data;
  } cases[] = {
      {"nodeSortFun", true, "0 0 0 0 0 0 1 floor1", R"({"sortResult":[2,3],"fullPath":[1,2,3]})"},
      {"nodeSortWithFullPathFun", true, "0 0 0 0 0 0 floor1",
       R"({"sortResult":[2,3],"fullPath":[1,2,3]})"},
      {"nodeSortNoRelocationFun", false, "0.4 0 0 0 0 0 floor1", R"({"sortResult":[3,2]})"},
      {"nodeSortNoRelocationWithFullPathFun", false, "0.4 0 0 0 0 0 floor1",
       R"({"sortResult":[3,2],"fullPath":[3,2]})"},
  };
  const std::string in = request(R"("version":1,"pcdName":"floor1","taskQueue":[3,2],)"
                                 R"("topoAddress":)" +
                                 jsonString(MERVICK_SITE));
  for (const auto& row : cases) {
    SCOPED_TRACE(row.handler);
    robot().startRecording();
    const Reply reply = call(row.handler, in);
    EXPECT_EQ(reply.status, 0);
    EXPECT_THAT(reply.text, HasSubstr(row.data));
    EXPECT_THAT(argumentsOf("sortTasksTSP"), ElementsAre(row.start));
    EXPECT_THAT(logLines(), Contains(StartsWith("0 To graph request: ")));
    EXPECT_EQ(logLines().back(), "0 Received graph response (0): " + reply.text);

    const Reply refused = call(row.handler, request(""));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(logLines().back(), "1 Received graph response (1): " + refused.text);
    refuse("lio.getStatus");
    EXPECT_EQ(call(row.handler, in), row.needsPose ? kNoPose : reply);
    unscript("lio.getStatus");
    call("stopControlFun");
    EXPECT_THAT(events("task_result"), IsEmpty());
  }
}

TEST_F(NavigationCommands, AStopWorksWhateverItsTextAndReportsARefusal) {
  EXPECT_EQ(call("stopControlFun", ""), success("Stop control successful."));
  EXPECT_THAT(logLines(), IsEmpty());

  startLongRoute();
  // An exception out of stop_task must look to the caller just like a refusal. The route keeps
  // running through both, which is why the last stop still has one to end.
  for (const auto sabotage : {&refuse, &throwFrom}) {
    sabotage("stop_task");
    EXPECT_EQ(call("stopControlFun"), failure(1, 13, "Stop control Failed."));
    EXPECT_EQ(logLines().back(), "0 Stop controller failed.");
  }
  unscript("stop_task");
  EXPECT_EQ(call("stopControlFun", "{not json"), success("Stop control successful."));
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
}

TEST_F(NavigationCommands, PauseHaltsTheRobotUntilItIsResumed) {
  startLongRoute();
  robot().startRecording();
  std::string out = "before";
  // Members of a braced initialiser are evaluated from left to right, so the handler has filled
  // out before it is copied into the Reply.
  EXPECT_EQ((Reply{commands->pauseNavFun("why", out, 0), out}),
            success("Pause navigation successful."));
  // The response is logged with the text that out held on entry, so the line ends in "before"
  // although the caller gets the success reply.
  EXPECT_THAT(logLines(),
              ElementsAre("0 To planner request: why", "0 Received planner response (0): before"));

  // At this speed a route that was still moving would soon arrive, so a quiet event list shows
  // that the pause holds.
  setSpeedUp(1e6);
  EXPECT_TRUE(staysTrue([] { return events("task_result").empty(); }));
  EXPECT_EQ(call("restoreNavFun"), success("Resume navigation successful."));
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(0, "", 3)));
}

TEST_F(NavigationCommands, ARefusedPauseOrResumeStillMovesTheFlag) {
  refuse("pause_task");
  refuse("recover_task");
  // The gate keeps the first slice under way until the pause has been refused, so the flag is set
  // before the next slice is due.
  Gate firstSlice("execute_task");
  ASSERT_EQ(call("nodeNavFun", toNode(4)).status, 0);
  ASSERT_TRUE(firstSlice.isReached());
  EXPECT_EQ(call("pauseNavFun"), failure(1, 13, "Pause navigation Failed."));
  EXPECT_EQ(logLines().back(), "1 Received planner response (1): ");
  firstSlice.open();

  // The slice already under way ends at node 3, since the controller refused to pause it. The flag
  // then keeps the second slice from starting, and the refused resume clears it, so that the route
  // goes on to node 4.
  ASSERT_TRUE(eventually([&] { return describe(executor.result()) == "0 0 3 "; }));
  EXPECT_TRUE(staysTrue([] { return argumentsOf("execute_task").size() == 1; }));
  EXPECT_EQ(call("restoreNavFun"), failure(1, 13, "Resume navigation Failed."));
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(0, "", 4)));
}

// Planning is held, so there is no slice to halt when the stop arrives. The stop has to be
// remembered until the plan is there: the route then reports code 15 for node 3 without one
// execute_task call.
TEST_F(NavigationCommands, AStopDuringPlanningEndsTheRouteBeforeItMoves) {
  Gate planning("planAndSlice");
  auto navigation = callAsync("nodeNavFun", toNode(3));
  EXPECT_TRUE(planning.isReached());
  EXPECT_EQ(call("stopControlFun").status, 0);
  planning.open();
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
  EXPECT_THAT(argumentsOf("execute_task"), IsEmpty());
}

TEST_F(NavigationCommands, ARouteStoppedDuringPlanningLeavesWhatCameAfterItAlone) {
  crawl();
  for (const auto& [handler, in] :
       {std::pair{"nodeNavFun", toNode(2)}, {"cyclesNavFun", patrol("[2,1]", 1)}}) {
    SCOPED_TRACE(handler);
    robot().startRecording();
    // Only planning for node 3 is held, so the later command can plan and start driving while the
    // first route is still stuck in its own planning.
    Gate planning("planAndSlice", "3 ");
    auto stopped = callAsync("nodeNavFun", toNode(3));
    EXPECT_TRUE(planning.isReached());
    // A patrol begins with a stop of its own.
    if (handler == std::string("nodeNavFun")) call("stopControlFun");
    EXPECT_EQ(call(handler, in).status, 0);
    EXPECT_TRUE(awaitCalls("execute_task", 1));
    planning.open();
    EXPECT_EQ(stopped.get().status, 0);
    EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
    // The controller now drives the later run, so the stopped route must not send it a stop_task,
    // nor write its code 15 and node 3 into the shared result.
    EXPECT_THAT(argumentsOf("stop_task"), IsEmpty());
    EXPECT_EQ(describe(executor.result()), "0 0 -1 ");
    call("stopControlFun");
    awaitEvents("task_result", 2);  // Before the next row records.
  }
}

// Each row ends a run, a route or a patrol, while the publisher holds that run's last event.
TEST_F(NavigationCommands, AHandlerThatEndsARunReturnsAfterItsEvent) {
  const std::string reload = request(R"("params":"","address":)" + jsonString(data / "param.yaml"));
  const auto handler = [this](const char* name, std::string in = "{}") {
    return [this, name, in] { call(name, in); };
  };
  // A patrol command held where it stops the run, while another command comes in.
  std::future<Reply> held;
  // Removing the log script lets the same line of a second command pass, while the first stays
  // blocked until the caller opens the returned gate.
  const auto holdAPatrolCommand = [&] {
    auto halting = std::make_unique<Gate>("log", "Thread is still running...");
    held = callAsync("cyclesNavFun", patrol("[2,3]", 2));
    EXPECT_TRUE(halting->isReached());
    unscript("log");
    return halting;
  };
  constexpr char kRoute[] = "task_result";
  constexpr char kPatrol[] = "cycle_result";
  const struct {
    const char* name;
    const char* running;  // What runs first.
    const char* ended;    // What ends.
    std::function<void()> end;
  } cases[] = {
      {"a stop", kRoute, kRoute, handler("stopControlFun")},
      {"a stop of SLAM", kRoute, kRoute, handler("stopNodeFun")},
      {"the host's stop", kRoute, kRoute, [this] { executor.setThreadActiveStop(); }},
      {"a new route", kRoute, kRoute, handler("nodeNavFun", toNode(1))},
      {"a new patrol", kRoute, kRoute, handler("cyclesNavFun", patrol("[2,3]", 1))},
      {"a reload", kRoute, kRoute, handler("parameterSetFun", reload)},
      {"a new patrol after a patrol", kPatrol, kPatrol,
       handler("cyclesNavFun", patrol("[2,3]", 1))},
      {"a stop of the patrol", kPatrol, kPatrol, [this] { commands->setCycleNavThreadStop(); }},
      // The held command's stop ends the patrol, but the other one replaces it first.
      {"a new patrol that another overtook", kPatrol, kPatrol,
       [&] {
         const auto halting = holdAPatrolCommand();
         auto overtaking = callAsync("cyclesNavFun", patrol("[2,3]", 1));
         EXPECT_TRUE(awaitCalls("plRelocation.getStatus", 1));  // Its patrol plans.
         halting->open();
         EXPECT_EQ(held.get(), success("Cycles nav success!"));
         held = std::move(overtaking);
       }},
      // The held command starts its patrol after the stop, which ends it.
      {"a stop of a patrol asked for before it", kRoute, kPatrol,
       [&] {
         const auto halting = holdAPatrolCommand();
         // The stop needs a thread of its own, as it may wait for the held command, which only
         // this thread can let go. Its stop_task call shows that it has begun before the gate
         // opens.
         auto stopping =
             std::async(std::launch::async, [this] { commands->setCycleNavThreadStop(); });
         EXPECT_TRUE(awaitCalls("stop_task", 1));
         halting->open();
         stopping.get();
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    crawl();
    robot().update([](sim::State& state) { state.plLocalised = true; });  // A stop of SLAM ends it.
    if (row.running == kPatrol) {
      call("cyclesNavFun", patrol("[3,1]", 1));
      ASSERT_TRUE(awaitCalls("execute_task", 1));
    } else {
      startLongRoute();
    }
    robot().startRecording();
    Gate publishing("pubSlamKeyInfoMsg", row.ended);
    auto ending = std::async(std::launch::async, row.end);
    ASSERT_TRUE(publishing.isReached());
    // A wait of zero seconds only polls: timeout means that the ending call has not returned yet.
    EXPECT_TRUE(staysTrue(
        [&] { return ending.wait_for(std::chrono::seconds(0)) == std::future_status::timeout; }));
    publishing.open();
    EXPECT_EQ(ending.wait_for(kPatience), std::future_status::ready);
    EXPECT_THAT(events(row.ended).front(), StartsWith(R"("errorCode":15,)"));
    // Calling get() leaves held invalid, so the next row does not try to collect the same reply
    // again.
    if (held.valid()) {
      EXPECT_EQ(held.get(), success("Cycles nav success!"));
    }
    // Ends what the row's own command started, so that the next row begins with nothing running.
    commands->setCycleNavThreadStop();
  }
}

// A host whose publisher ends and starts runs itself, on the publishing thread. Its routes go to
// node 2, hours away at a crawl, so that only its own stop ends them; the robot stands on node 1.
TEST_F(NavigationCommands, APublisherMayEndRunsWithoutWaitingForItself) {
  startLongRoute();
  std::atomic<int> reactions{0};
  sim::Callbacks callbacks;
  callbacks.onEvent = [&](const std::string& event) {
    // Other events return before the increment and are not counted. The first two task_result
    // events set off reactions; the third just raises the count to 3, which the wait below looks
    // for.
    if (event.find("task_result") == std::string::npos || ++reactions > 2) return;
    call("nodeNavFun", toNode(2));
    call("stopControlFun");
    call("cyclesNavFun", patrol("[1,2]", 1));
    commands->setCycleNavThreadStop();
  };
  robot().setCallbacks(callbacks);
  robot().startRecording();
  EXPECT_EQ(call("stopControlFun").status, 0);
  EXPECT_TRUE(eventually([&] { return reactions > 2; }));
  // The callback refers to locals of this test, so it is removed before they go.
  robot().setCallbacks({});
  commands->setCycleNavThreadStop();
  // The patrol's goals come later, so the second event is the end of the publisher's route.
  const Strings ended = events("task_result");
  ASSERT_GE(ended.size(), 2u);
  EXPECT_THAT(Strings(ended.begin(), ended.begin() + 2),
              ElementsAre(taskResult(15, kStopped, 3), taskResult(15, kStopped, 2)));
}

TEST_F(NavigationCommands, OnlyWellFormedDoorFeedbackIsStored) {
  completeARun();
  auto opening = std::async([&] { return executor.switchControl("door", "", 3, true); });
  EXPECT_TRUE(awaitCalls("controlRequestSend", 1));

  // A number for state, a typeId written as 3.0 and a missing type are each refused. These texts
  // are sound JSON, so nothing is logged; the unreadable ones further down leave one error line
  // each.
  for (const char* members :
       {R"("type":"door","typeId":3,"state":1)", R"("type":"door","typeId":3.0,"state":true)",
        R"("typeId":3,"state":true)"}) {
    EXPECT_EQ(call("setDoorStatusFun", request(members)),
              failure(2, 2, "Json data parsing error."));
  }
  EXPECT_THAT(logLines(), IsEmpty());
  // Text after the JSON, also after a NUL byte, makes the request unreadable.
  const std::string opens = request(R"("type":"door","typeId":3,"state":true)");
  for (const std::string& text : {std::string(1000000, '['), opens + " junk", opens + "\0junk"s}) {
    EXPECT_EQ(call("setDoorStatusFun", text), failure(2, 2, "Json data parsing error."));
  }
  EXPECT_EQ(logLines(), Strings(3, "2 Json parse error."));
  // Well-formed feedback is accepted even when it concerns something else. A false state, another
  // id or another type must leave the switchControl call waiting.
  for (const char* other :
       {R"("type":"door","typeId":3,"state":false)", R"("type":"door","typeId":4,"state":true)",
        R"("type":"lift","typeId":3,"state":true)"}) {
    EXPECT_EQ(call("setDoorStatusFun", request(other)), success("Set switch status success."));
    EXPECT_EQ(opening.wait_for(kWatch / 4), std::future_status::timeout);
  }

  call("setDoorStatusFun", opens);
  EXPECT_TRUE(opening.get());
}

}  // namespace
}  // namespace mervick::test
