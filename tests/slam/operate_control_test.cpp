/*
 * Covers how the executor's controller is rebuilt and torn down: a reload replaces the controller,
 * a second Init also replaces both front ends, and destruction ends them all. A running route has
 * to be stopped first, since it still drives the controller that is about to go. The simulated
 * robot records operations in order, which is how the sequence is checked. The destruction tests
 * also let the publisher start runs, or the controller refuse or throw, meanwhile.
 */
#include "brelvok/robot/slam/sport_control_rk7.hpp"
#include "slam/fixture.hpp"
#include "support/peer.hpp"

namespace mervick::test {
namespace {

using Executor = RigTest;

const std::string kInit = "init ../config/planner_config/param.yaml";

TEST_F(Executor, AReloadStopsTheRouteAndRebuildsTheController) {
  startLongRoute();
  EXPECT_TRUE(executor.reloadControllerParameter());
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));

  // Nothing runs during this second reload, so no stop_task appears and the list is the bare
  // rebuild: the old controller's stop_timer, then the new one's construction and init.
  robot().startRecording();
  EXPECT_TRUE(executor.reloadControllerParameter());
  EXPECT_THAT(operations(), ElementsAre("stop_timer", "ElevationMap", kInit));
  EXPECT_THAT(logLines(), ElementsAre("0 Reload controller parameter.",
                                      "0 Reload controller parameter success"));
}

TEST_F(Executor, AReloadReplacesNothingUnderARouteThatDidNotStop) {
  startLongRoute();
  refuse("stop_task");
  robot().startRecording();
  EXPECT_FALSE(executor.reloadControllerParameter());
  // No stop_timer, ElevationMap or init follows the refused stop, so the route keeps the
  // controller that it drives.
  EXPECT_THAT(operations(), ElementsAre("stop_task"));
  EXPECT_EQ(logLines().back(), "0 Stop thread failed");
}

TEST_F(Executor, AControllerThatCannotInitialiseFailsAReloadButNotStartUp) {
  throwFrom("init");
  EXPECT_FALSE(executor.reloadControllerParameter());
  executor.Init();
  // Both calls log the same controller error, but the reload returns false while Init carries on
  // to its success line.
  EXPECT_THAT(logLines(),
              ElementsAre("0 Reload controller parameter.", "2 Init controller error.",
                          "0 Stop thread failed", "2 Init controller error.", "0 Init success."));
}

TEST_F(Executor, SurvivesAReloadThatLeftNoController) {
  throwFrom("ElevationMap");
  // A throw from ElevationMap, unlike one from init, escapes the reload, and the old controller is
  // gone by then. The calls below have to cope with none: status 1 for pause and resume, code 13
  // for a run.
  EXPECT_THROW(executor.reloadControllerParameter(), std::runtime_error);
  EXPECT_EQ(call("pauseNavFun").status, 1);
  EXPECT_EQ(call("restoreNavFun").status, 1);
  EXPECT_EQ(executor.setThreadRunJoin({{slice("Normal", {1, 2})}}).resultCode, 13);
}

TEST_F(Executor, ASecondInitStopsTheRouteBeforeItRebuilds) {
  startLongRoute();
  // Weak pointers watch the old front ends without keeping them alive, so expired() shows that
  // Init let them go.
  const std::weak_ptr<pl_mapping::PointLIOMapping> mapping = executor.plMapping;
  const std::weak_ptr<pl_relocation::PointLIORelocation> relocation = executor.plRelocation;
  executor.Init();
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
  const Strings calls = operations();
  // Only the last five are compared, as the route's own operations come first. Unlike in a reload,
  // the new ElevationMap is made before the old controller's stop_timer.
  EXPECT_THAT(
      Strings(calls.end() - 5, calls.end()),
      ElementsAre("PointLIOMapping", "PointLIORelocation", "ElevationMap", "stop_timer", kInit));
  EXPECT_TRUE(mapping.expired());
  EXPECT_TRUE(relocation.expired());
}

TEST_F(Executor, ItsSportClientIsReadyAndHoldsNoLease) {
  Peer peer;
  // A message sent before writer and reader have found each other can be lost, so both topics are
  // awaited before the call.
  peer.waitForReader("rt/api/sport/response");
  waitUntilMatched("rt/api/sport/request");
  EXPECT_EQ(executor.sportControlRk7->sportClient.StopMove(), 0);
  EXPECT_EQ(peer.nextRequest().lease, 0);
}

TEST_F(Executor, DestructionStopsTheRouteBeforeTheControllerGoes) {
  startLongRoute();
  const std::weak_ptr<pl_mapping::PointLIOMapping> mapping = executor.plMapping;
  const std::weak_ptr<pl_relocation::PointLIORelocation> relocation = executor.plRelocation;
  bool frontEndsOutliveTheController = false;
  // The controller calls it as it goes.
  robot().script("stop_timer", [&](const std::string&) {
    frontEndsOutliveTheController = !mapping.expired() && !relocation.expired();
    return std::optional<sim::Answer>();
  });
  commands.reset();
  EXPECT_THAT(events("task_result"), ElementsAre(taskResult(15, kStopped, 3)));
  EXPECT_EQ(operations().back(), "stop_timer");
  EXPECT_TRUE(frontEndsOutliveTheController);
  EXPECT_TRUE(mapping.expired());
  EXPECT_TRUE(relocation.expired());
}

// Hosts whose publisher answers each "task_result" by starting a run. Once destruction has begun,
// nothing starts, and the events still queued are published while all that they reach exists.
TEST(ExecutorDestruction, EndsWhileThePublisherStartsRuns) {
  const Tasks longRoute{{slice("Normal", {1, 3})}};
  const struct {
    const char* name;
    std::function<void(CommandFun&)> react;
  } cases[] = {
      {"a route", [&](CommandFun& host) { host.operateControl.setThreadRun(longRoute); }},
      {"a route by command",
       [](CommandFun& host) {
         std::string out;
         host.nodeNavFun(Rig::toNode(3), out, 0);
       }},
      {"a patrol",
       [](CommandFun& host) {
         std::string out;
         host.cyclesNavFun(Rig::patrol("[1,3]", 1), out, 0);
       }},
      {"a route that it joins",
       [&](CommandFun& host) { host.operateControl.setThreadRunJoin(longRoute); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Rig rig;
    CommandFun* const host = rig.commands.get();
    rig.startLongRoute();
    robot().startRecording();
    sim::Callbacks callbacks;
    callbacks.onEvent = [&](const std::string& event) {
      if (event.find("task_result") != std::string::npos) row.react(*host);
    };
    robot().setCallbacks(callbacks);
    // By the time the last event is published, release() has emptied rig.commands, so the reaction
    // goes through the raw host pointer.
    delete rig.commands.release();
    robot().setCallbacks({});
    EXPECT_THAT(events("task_result"), ElementsAre(taskResult(15, kStopped, 3)));
  }
}

// A controller that refused a stop still holds the paused slice, which nothing resumes. In the
// second row a route that the publisher starts got the refusal, and waits for the slice.
TEST(ExecutorDestruction, AsksARefusedStopAgainUntilThePausedSliceEnds) {
  constexpr char kCue[] = R"({"type":"cue"})";
  for (const bool isBehindARoute : {false, true}) {
    SCOPED_TRACE(isBehindARoute ? "behind a route that the publisher starts" : "alone");
    Rig rig;
    rig.startLongRoute();
    ASSERT_EQ(rig.call("pauseNavFun").status, 0);
    robot().startRecording();
    // A std::function must be copyable, which an atomic is not, so the counter sits behind a
    // shared_ptr. The first stop_task reads 1 and is refused; the second reads 0 and gets the
    // robot's usual answer.
    robot().script(
        "stop_task", [refusals = std::make_shared<std::atomic<int>>(1)](const std::string&) {
          return (*refusals)-- > 0 ? std::optional<sim::Answer>({1, "refused"}) : std::nullopt;
        });
    Strings expected = {taskResult(15, kStopped, 3)};
    if (isBehindARoute) {
      sim::Callbacks callbacks;
      callbacks.onEvent = [&](const std::string& event) {
        if (event == kCue) rig.call("nodeNavFun", Rig::toNode(1));
      };
      robot().setCallbacks(callbacks);
      rig.executor.publish(kCue);
      // This line shows that the route from the cue has used up the one refusal, so destruction
      // begins with that route waiting behind the paused slice.
      ASSERT_TRUE(awaitLog("0 Stop controller failed."));
      expected.push_back(taskResult(15, kStopped, 1));  // Asked for before the end began.
    }
    auto destruction = std::async(std::launch::async, [&] { rig.commands.reset(); });
    const bool hasEnded = destruction.wait_for(kPatience) == std::future_status::ready;
    EXPECT_TRUE(hasEnded);
    // If destruction hangs, this ends the slice from outside, so that the failure is reported and
    // get() can return.
    if (!hasEnded) robot().update([](sim::State& state) { state.stopRequested = true; });
    destruction.get();
    robot().setCallbacks({});
    EXPECT_EQ(events("task_result"), expected);
    EXPECT_THAT(argumentsOf("stop_task"), testing::SizeIs(testing::Ge(2u)));
    EXPECT_THAT(argumentsOf("recover_task"), IsEmpty());
  }
}

TEST_F(Executor, DestructionOutlivesAControllerThatThrows) {
  // Declared before the gate and so destroyed after it: a future from std::async waits for its
  // task in its destructor, and that task needs the held slice to end.
  std::future<void> destruction;
  Gate driving("execute_task");
  ASSERT_EQ(call("nodeNavFun", toNode(3)).status, 0);
  ASSERT_TRUE(driving.isReached());
  throwFrom("stop_task");
  throwFrom("stop_timer");
  destruction = std::async(std::launch::async, [this] { commands.reset(); });
  // The stop has thrown while the slice is still held; the route must report code 15 all the same
  // once the slice ends.
  EXPECT_TRUE(awaitLog("0 Stop controller failed."));
  driving.open();
  destruction.get();
  EXPECT_THAT(events("task_result"), ElementsAre(taskResult(15, kStopped, 3)));
  EXPECT_EQ(logLines().back(), "2 Stop timer error.");
}

}  // namespace
}  // namespace mervick::test
