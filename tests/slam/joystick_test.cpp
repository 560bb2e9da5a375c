/*
 * Tests the smoothing and button edges of Gamepad directly, then checks how joystick input
 * interrupts routes, patrols and docking. Samples go straight into the executor's handler, except
 * in one test that publishes them from a peer. The executor reacts on its own threads, so the
 * tests wait for events, calls and log lines instead of reading them at once. Gates hold an
 * operation at a chosen point so that the takeover falls exactly there.
 */
#include <cmath>

#include "brelvok_rk/wireless_controller.hpp"
#include "slam/fixture.hpp"
#include "support/peer.hpp"

namespace mervick::test {
namespace {

using brelvok::common::Gamepad;
using brelvok::common::GamepadSample;

const std::string kTakenOver = taskResult(14, "Task interrupted.", 3);
const std::string kIntervention = "1 Joystick operation intervention, stop navigation.";

TEST(Gamepad, SmoothsReadingsOutsideTheDeadZone) {
  // The first number is the weight of a new reading, the second the dead zone. A reading of 1
  // gives 0.5 * 0 + 0.5 * 1 = 0.5. A reading of exactly 0.25 still counts and gives 0.125, while
  // 0.24 is taken as 0.
  Gamepad gamepad{0.5f, 0.25f};
  gamepad.Update({1, -0.5f, 0.25f, 0.24f});
  EXPECT_THAT((std::array{gamepad.lx, gamepad.ly, gamepad.rx, gamepad.ry}),
              ElementsAre(0.5f, -0.25f, 0.125f, 0));
  // NaN, infinity and readings in the dead zone count as 0, so the old values are halved and not
  // wiped: 0.5 becomes 0.25.
  gamepad.Update({NAN, -INFINITY, 0.1f, 1});
  EXPECT_THAT((std::array{gamepad.lx, gamepad.ly, gamepad.rx, gamepad.ry}),
              ElementsAre(0.25f, -0.125f, 0.0625f, 0.5f));
}

TEST(Gamepad, ButtonEdgesLastOnePeriod) {
  Gamepad gamepad;
  std::string history;
  // Left is bit 0x8000. It is pressed, held, released and idle in turn, while bit 0x0001 changes
  // at other moments and must not disturb its edges.
  for (const uint16_t keys : {0x8000, 0x8001, 0x0001, 0}) {
    gamepad.Update({0, 0, 0, 0, keys});
    const auto& left = gamepad.buttons[Gamepad::kLeft];
    history += std::to_string(left.pressed) + std::to_string(left.justPressed) +
               std::to_string(left.justReleased) + " ";
  }
  EXPECT_EQ(history, "110 100 001 000 ");
}

class Joystick : public RigTest {
 protected:
  void deliver(const GamepadSample& sample) {
    brelvok_rk::msg::dds_::WirelessController_ message;
    message.lx(sample.lx);
    message.ly(sample.ly);
    message.rx(sample.rx);
    message.ry(sample.ry);
    message.keys(sample.keys);
    // The message lives on this stack frame, so the handler must take what it needs before it
    // returns.
    executor.JoystickStateHandler(&message);
  }

  // Lets the smoothed values settle on the sample.
  void settleOn(const GamepadSample& sample) {
    deliver(sample);
    // Calls the check directly instead of waiting for the joystick thread to get through as many
    // periods.
    for (int period = 0; period < 50; ++period) executor.checkJoystick();
  }

  // Holds a button until the joystick thread has acted on it, and for a while longer.
  void takeOver() {
    deliver({0, 0, 0, 0, 1});
    EXPECT_TRUE(eventually([&] { return executor.result().resultCode == 14; }));
    // The button is still down here, so this shows that holding it does not report a second
    // intervention.
    EXPECT_TRUE(staysTrue([] { return interventions() <= 1; }));
    deliver({});
  }

  static long interventions() {
    // One copy, because begin and end must come from the same list.
    const Strings lines = logLines();
    return std::count(lines.begin(), lines.end(), kIntervention);
  }

  // Expects the takeover as report number `reports`, counted from 1. `runs` is the number of
  // slices started in all, so a slice begun after the takeover would show up.
  void expectPatrolTakenOver(size_t reports, size_t runs) {
    EXPECT_THAT(awaitEvents("cycle_result", reports).at(reports - 1),
                testing::MatchesRegex(R"("errorCode":14,"info":"Task interrupted.",)"
                                      R"(.*"curState":1,.*"curNode":-1,.*)"));
    EXPECT_TRUE(awaitLog(kIntervention));
    EXPECT_EQ(interventions(), 1);
    EXPECT_EQ(argumentsOf("execute_task").size(), runs);
  }
};

TEST_F(Joystick, AnyStickOrButtonStopsARouteAndNothingElseDoes) {
  // With no route under way, even a full stick and a button must not cause a call.
  settleOn({1, 0, 0, 0, 1});
  EXPECT_THAT(robot().calls(), IsEmpty());

  // One touch for each axis, and one button. The stick values 0.11 here and 0.09 below enclose the
  // threshold from both sides.
  const GamepadSample touches[] = {
      {0.11f, 0, 0, 0}, {0, -0.11f, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0, 0x8000}};
  for (const GamepadSample& touch : touches) {
    // Releases the previous touch, which would otherwise stop the next route at once.
    settleOn({});
    robot().startRecording();
    startLongRoute();
    settleOn({0.09f, -0.09f, 0.09f, 0.09f});
    settleOn({NAN, INFINITY, NAN, NAN});
    EXPECT_THAT(argumentsOf("stop_task"), IsEmpty());
    deliver(touch);
    EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(kTakenOver));
    EXPECT_TRUE(awaitLog(kIntervention));
  }
}

TEST_F(Joystick, ARefusedStopIsRepeatedWhileTheOperatorIsActive) {
  startLongRoute();
  refuse("stop_task");
  deliver({0, 0, 0, 0, 1});
  // The button is not released, so the stop must be requested again after each refusal.
  EXPECT_TRUE(awaitCalls("stop_task", 3));
  unscript("stop_task");
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(kTakenOver));
}

TEST_F(Joystick, ATakeoverEndsAPatrolWhereverItIs) {
  const struct {
    const char* operation;
    const char* containing;
    bool isPaused;
    size_t reports, runs;
  } places[] = {
      {"log", R"(To graph request: {"data":{"version":1,"nodeId":3)", false, 2, 1},
      {"planAndSlice", "3 ", false, 2, 1},
      {"planAndSlice", "3 ", true, 2, 1},
      {"execute_task", "Normal 3 1", false, 2, 2},  // The last goal.
  };
  for (const auto& place : places) {
    SCOPED_TRACE(std::string(place.operation) + " " + place.containing);
    robot().startRecording();
    // Must exist before the patrol starts, or the patrol could pass the point unheld.
    Gate gate(place.operation, place.containing);
    call("cyclesNavFun", patrol("[2,3]", 0));
    ASSERT_TRUE(gate.isReached());
    if (place.isPaused) {
      call("pauseNavFun");
      // Lets the patrol run on into the pause, so that the takeover meets it there.
      gate.open();
    }
    takeOver();
    gate.open();
    expectPatrolTakenOver(place.reports, place.runs);
  }
}

TEST_F(Joystick, ATakeoverOfTheOldRunEndsThePatrolThatWaitsForIt) {
  Gate oldRun("execute_task", "Normal 9");
  executor.setThreadRun({{slice("Normal", {8, 9})}});
  ASSERT_TRUE(oldRun.isReached());
  refuse("stop_task");  // So that the patrol's goal waits for the old slice to end.
  EXPECT_EQ(call("cyclesNavFun", patrol("[2,3]", 1)).status, 0);
  unscript("stop_task");
  takeOver();
  oldRun.open();
  // The one run is the old slice; the patrol must not start any of its own.
  expectPatrolTakenOver(1, 1);
}

TEST_F(Joystick, ATouchBeforeTheFirstMoveOrAfterTheLastEventDoesNothing) {
  // Declared outside the loop so that, if an assertion leaves the test early, the gate is
  // destroyed before the future.
  std::future<Reply> started;
  for (const auto& [handler, in] :
       {std::pair{"nodeNavFun", toNode(2)}, {"cyclesNavFun", patrol("[2,3]", 0)}}) {
    robot().startRecording();
    Gate planning("planAndSlice");
    started = callAsync(handler, in);
    ASSERT_TRUE(planning.isReached());
    // Pressed and released while planning is still held, so nothing is left of the touch when the
    // first move begins.
    settleOn({0, 0, 0, 0, 1});
    settleOn({});
    planning.open();
    EXPECT_EQ(awaitEvents("task_result", 1).at(0), taskResult(0, "", 2));
    EXPECT_EQ(interventions(), 0);
    started.get();
    call("stopControlFun");  // Waits for the run's very end.
  }
  commands->setCycleNavThreadStop();
  settleOn({0, 0, 0, 0, 1});
  EXPECT_EQ(interventions(), 0);
}

TEST_F(Joystick, ATakeoverEndsADockingSeriesAfterTheLastSlice) {
  completeARun();
  Task charging = slice("normalCharging", {1, 2});
  charging.nodes[1].chargeType = 1;
  // The takeover happens inside the first docking attempt. The series must then give up, with no
  // second start.
  robot().script("recharge.start", [this](const std::string&) {
    takeOver();
    return sim::Answer{1};
  });
  EXPECT_FALSE(executor.chargeOperate(charging));
  EXPECT_EQ(argumentsOf("recharge.start").size(), 1u);
}

TEST_F(Joystick, ASampleFromAnotherProcessStopsARouteAndAPatrol) {
  executor.Init();  // The second subscription and thread must work like the first.
  startLongRoute();
  Peer peer;
  peer.hold({0, 0, 0, 0, 0x0100});
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(kTakenOver));

  // The peer has not let go of the button, so the new patrol is accepted but ends in its first
  // cycle.
  ASSERT_EQ(call("cyclesNavFun", patrol("[3,1]", 1)).status, 0);
  EXPECT_THAT(awaitEvents("cycle_result", 1),
              ElementsAre(StartsWith(R"("errorCode":14,"info":"Task interrupted.",)"
                                     R"("data":{"curCycle":0,"curState":1,)")));
}

TEST_F(Joystick, TheStateTextHasDataOnlyWithoutAnError) {
  // Full weight and no dead zone, so the readings reach the text unchanged. 0.1f shows its float
  // rounding there, while 0.25, 0.5 and -1 are exact. The keys 0x2004 have two bits set, hence two
  // buttons that are true.
  Gamepad gamepad{1, 0};
  gamepad.Update({0.1f, 0.25f, 0.5f, -1, 0x2004});
  EXPECT_THAT(executor.joystickInfoConvert("pad", 5, "lost", gamepad),
              testing::MatchesRegex(R"(\{"type":"pad","sec":[0-9]+,"nanosec":[0-9]+,)"
                                    R"("errorCode":5,"info":"lost","data":\{\}\})"));
  EXPECT_THAT(executor.joystickInfoConvert("pad", 0, "", gamepad),
              testing::EndsWith(
                  R"("data":{"R1":false,"L1":false,"start":true,"select":false,"R2":false,)"
                  R"("L2":false,"F1":false,"F2":false,"A":false,"B":false,"X":false,"Y":false,)"
                  R"("up":false,"down":false,"left":false,"right":true,)"
                  R"("lx":0.10000000149011612,"ly":0.25,"rx":0.5,"ry":-1.0}})"));
}

}  // namespace
}  // namespace mervick::test
