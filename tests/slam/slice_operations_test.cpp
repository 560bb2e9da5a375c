/*
 * Runs the steps that come before and after a slice against the simulated robot, and compares the
 * robot calls, the log lines and the result record they leave. The fixture puts the robot in a
 * state in which no mode command is due, so the recorded calls are those of the slice mode under
 * test. Single calls are then scripted to refuse, to stay silent, or to let a stop, a pause or a
 * new route in at an exact point. The last test checks on its own which slices are kept as
 * charging data.
 */
#include <cmath>

#include "host/global_info.hpp"
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

// The record left by completeARun(). Its first number is the result code. An operation that
// succeeds leaves the record alone, and so does one that fails on an unknown mode.
const std::string kUnchanged = "0 2 2 ";

// The text of a recorded call: its name, then its arguments. The last one is the wanted state, so
// door 11 ends in "11 1" here and in "11 0" for closing.
std::string opens(int door) {
  return "controlRequestSend door Request to open the door. " + std::to_string(door) + " 1";
}

std::string closes(int door) {
  return "controlRequestSend door Request to close the door. " + std::to_string(door) + " 0";
}

// Its first node has door 11, its second door 22.
Task doorSlice(const std::string& mode, int chargeType = 0, const std::vector<int>& ids = {1, 2}) {
  // Both nodes are written without a check, so ids needs at least two entries. The default gives
  // two nodes and one edge, and {1, 2, 3} gives three nodes and two edges.
  Task task = slice(mode, ids);
  task.nodes[0].typeId = 11;
  task.nodes[1].typeId = 22;
  // The end operation chooses the way of docking by the second node: 0 lies down with
  // standDownControl, 1 uses recharge.start, and 3 is refused.
  task.nodes[1].chargeType = chargeType;
  return task;
}

class SliceOperations : public RigTest {
 protected:
  SliceOperations() { prepare(); }

  // A robot in its travel mode, with doors that answer at once.
  void prepare() {
    sim::Callbacks callbacks;
    // The answer is fed back from within the request itself, so no test that uses these callbacks
    // has to wait for a door.
    callbacks.onSwitchRequest = [this](const std::string& type, int typeId, bool state) {
      executor.setDoorFeedback(type, typeId, state);
    };
    robot().setCallbacks(callbacks);
    // In mode 18 at speed level 1 the legged model needs no classic walk and no speed command, so
    // neither appears among the expected calls.
    globalInfo.sportMode = 18;
    globalInfo.speedLevel = 1;
    // Renews the record as well. Loops that call prepare() compare the recorded calls and the
    // first log line right afterwards, so nothing of an earlier row may be left in them.
    completeARun();
  }

  // The operation has already run when this is entered, because its result is an argument. The
  // record and the last log line are therefore those that it left.
  void expectFailure(bool result, const std::string& record, const std::string& lastLine) {
    EXPECT_FALSE(result);
    EXPECT_EQ(describe(executor.result()), record);
    EXPECT_EQ(logLines().back(), "2 " + lastLine);
  }
};

TEST_F(SliceOperations, EachModeCommandsItsStepsInOrderOnBothModels) {
  // The same text is expected for charge types 0 and 2 and for the mode "Change", so the
  // description of a node must depend on neither.
  const std::string reload = "lio.ReloadMap " + executor.nodeInfoToStr(doorSlice("").nodes[1]);
  const struct {
    std::string mode;
    Strings before, after;
    bool isKept;
  } cases[] = {
      {"Normal", {}, {}, false},
      {"Door", {opens(11)}, {closes(11)}, false},
      {"retreatWithDoor", {opens(22)}, {closes(22)}, false},
      {"normalCharging", {}, {"standDownControl", "lio.stopSlam"}, true},
      {"singleCharging", {}, {"standDownControl", "lio.stopSlam"}, true},
      {"chargingWithDoor", {opens(11)}, {"standDownControl", "lio.stopSlam", closes(11)}, true},
      {"Change", {"lio.stopSlam", reload}, {}, false},
  };
  for (const auto& row : cases) {
    for (const bool isWheeled : {false, true}) {
      SCOPED_TRACE(row.mode);
      // The "Change" row follows rows that keep a slice and yet expects "admin", so the new run
      // has to clear what was kept.
      prepare();
      const Task task = doorSlice(row.mode, isWheeled ? 2 : 0);
      EXPECT_TRUE(executor.sliceStartOperate(task));
      EXPECT_EQ(operations(), row.before);
      EXPECT_EQ(logLines().front(), "0 Start operate. Mode:" + row.mode);

      // Drops the calls of the start operation, so that row.after lists those of the end operation
      // alone. With "chargingWithDoor" the door closes last, once the robot lies down and SLAM has
      // stopped.
      robot().startRecording();
      // The start operation is common to both models, while the end has a function for each. Mode
      // 14 is to the wheeled one what 18 is to the legged one: it needs no command.
      if (isWheeled) globalInfo.sportMode = 14;
      EXPECT_TRUE(isWheeled ? executor.sliceEndOperateQ8X(task) : executor.sliceEndOperate(task));
      EXPECT_EQ(operations(), row.after);
      EXPECT_EQ(logLines().front(), "0 End operate. Mode:" + row.mode);
      EXPECT_EQ(executor.keptChargingSlice().task.mode, row.isKept ? row.mode : "admin");
      EXPECT_EQ(describe(executor.result()), kUnchanged);
    }
  }
}

TEST_F(SliceOperations, UnknownModesAndShortSlicesCommandNothing) {
  expectFailure(executor.sliceStartOperate(doorSlice("Lift")), kUnchanged, "Unknown slice mode.");
  expectFailure(executor.sliceEndOperate(doorSlice("Lift")), kUnchanged, "Unknown slice mode.");

  globalInfo.sportMode = 7;  // Both models would first stand up.
  // "Door" is given no node at all. The retreat, the map change and the charging modes take their
  // data from the second node, so for them a slice with one node is already too short.
  const std::pair<bool (OperateControl::*)(const Task&), Task> cases[] = {
      {&OperateControl::sliceStartOperate, slice("Door", {})},
      {&OperateControl::sliceStartOperate, slice("retreatWithDoor", {1})},
      {&OperateControl::sliceStartOperate, slice("Change", {1})},
      {&OperateControl::sliceEndOperate, slice("Door", {})},
      {&OperateControl::sliceEndOperate, slice("chargingWithDoor", {1})},
      {&OperateControl::sliceEndOperateQ8X, slice("normalCharging", {1})},
      {&OperateControl::chargeOperate, slice("normalCharging", {1})},
      {&OperateControl::setSliceParam, slice("Normal", {1})},
      {&OperateControl::setSliceParamQ8X, slice("Normal", {1})},
  };
  for (const auto& [operation, task] : cases) {
    robot().startRecording();
    // The inner parentheses are needed, since a call binds more tightly than the .* operator.
    EXPECT_FALSE((executor.*operation)(task));
    EXPECT_THAT(logLines().back(), StartsWith("2 "));
    EXPECT_THAT(operations(), IsEmpty());
  }
}

TEST_F(SliceOperations, ADoorThatDoesNotAnswerTimesOut) {
  robot().setCallbacks({});
  globalInfo.doorWaitSeconds = 1;
  executor.setDoorFeedback("door", 11, true);  // From before the request.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(executor.sliceStartOperate(doorSlice("Door")));
  // Shows that the earlier feedback was discarded. It names the same door and state, so had it
  // counted, the request would have succeeded at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(describe(executor.result()), "5 1 -1 Request to open the door failed.");
  EXPECT_THAT(logLines(), ElementsAre("0 Start operate. Mode:Door",
                                      "2 Request switch failed, switchType:door typeId:11 state:1",
                                      "2 Request to open the door failed."));

  globalInfo.doorWaitSeconds = 0;
  expectFailure(executor.sliceEndOperate(doorSlice("chargingWithDoor")),
                "6 1 -1 Request to close the door failed.", "Request to close the door failed.");
  // The door is the last step of this mode, after lying down and stopping SLAM. Its failure must
  // still prevent the slice from being kept.
  EXPECT_FALSE(executor.keptChargingSlice().hasData);
}

TEST_F(SliceOperations, AStopEndsADoorWaitAndTheEventNamesTheStop) {
  sim::Callbacks callbacks;
  // Runs the door request inside the run, where a stop can reach it. These callbacks replace those
  // of prepare() and have no door answer, so the wait cannot end by itself.
  callbacks.beforeSlice = [this](const Task& task) { return executor.sliceStartOperate(task); };
  robot().setCallbacks(callbacks);
  executor.setThreadRun({{doorSlice("Door")}});
  ASSERT_TRUE(awaitCalls("controlRequestSend", 1));
  EXPECT_EQ(call("stopControlFun").status, 0);
  // The two reports differ on purpose: the record keeps the step that failed, code 5, while the
  // event gives the reason why the run ended, code 15.
  EXPECT_EQ(describe(executor.result()), "5 1 -1 Request to open the door failed.");
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 2)));
}

TEST_F(SliceOperations, DockingIsRetriedUpToTheLimit) {
  // The call is recorded before its script runs. The first attempt counts 1, and 1 < 2 gives the
  // result 1, a refusal. The second counts 2 and gives 0, a success.
  robot().script("recharge.start", [](const std::string&) {
    return sim::Answer{argumentsOf("recharge.start").size() < 2};
  });
  EXPECT_TRUE(executor.chargeOperate(doorSlice("normalCharging", 1)));
  EXPECT_THAT(logLines(), ElementsAre("0 charge type:1", "0 Start trying to charge. Times = 0",
                                      "0 Cylinder recharge failed. Times = 0",
                                      "0 Start trying to charge. Times = 1",
                                      "0 Cylinder recharge success. Times = 1"));
  EXPECT_EQ(operations().back(), "recharge.stopThread");

  robot().startRecording();
  refuse("recharge.start");
  expectFailure(executor.sliceEndOperate(doorSlice("normalCharging", 1)),
                "7 1 -1 Cylinder recharge failed.", "Cylinder recharge failed.");
  // Three attempts are the limit, and each is closed by recharge.stopThread before the next
  // begins. SLAM is not stopped, as the robot never docked.
  EXPECT_THAT(operations(),
              ElementsAre("recharge.start", "recharge.stopThread", "recharge.start",
                          "recharge.stopThread", "recharge.start", "recharge.stopThread"));
}

TEST_F(SliceOperations, AStopEndsTheDockingSeriesAlsoAfterTheLastSlice) {
  // The stop arrives during the first attempt, which is then refused. That attempt counts as a
  // failure with code 7, and no second one may follow.
  robot().script("recharge.start", [this](const std::string&) {
    call("stopControlFun");
    return sim::Answer{1};
  });
  const Task task = doorSlice("normalCharging", 1);
  expectFailure(executor.sliceEndOperate(task), "7 1 -1 Cylinder recharge failed.",
                "Cylinder recharge failed.");
  // This time the stop comes before the operation. Nothing is attempted, so the code is 15 and the
  // recorded calls remain the pair of the first operation.
  call("stopControlFun");
  EXPECT_FALSE(executor.sliceEndOperate(task));
  EXPECT_EQ(executor.result().resultCode, 15);
  EXPECT_THAT(operations(), ElementsAre("recharge.start", "recharge.stopThread"));
}

TEST_F(SliceOperations, APauseHoldsTheDockingUntilAResumeOrAStop) {
  // With charge type 1 the pause falls at the end of the first attempt: a resume brings the total
  // to three, a stop leaves it at one. With type 0 it falls before lying down, which is tried once
  // after a resume and not at all after a stop.
  const struct {
    int chargeType;
    const char *pausedIn, *attempt, *release;
    size_t attemptsBefore, attempts;
    int code;
  } cases[] = {
      {1, "recharge.stopThread", "recharge.start", "restoreNavFun", 1, 3, 7},
      {1, "recharge.stopThread", "recharge.start", "stopControlFun", 1, 1, 7},
      {0, "log", "standDownControl", "restoreNavFun", 0, 1, 7},
      {0, "log", "standDownControl", "stopControlFun", 0, 0, 15},  // Nothing failed.
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.attempt) + " " + row.release);
    prepare();
    refuse(row.attempt);
    // Declared before the gate so that it is destroyed after it. The destructor of this future
    // waits for the docking, which could not end while the gate still held it.
    std::future<bool> docking;
    Gate gate(row.pausedIn, row.chargeType == 0 ? "charge type" : "");
    docking = std::async(std::launch::async, [&] {
      return executor.sliceEndOperate(doorSlice("normalCharging", row.chargeType));
    });
    ASSERT_TRUE(gate.isReached());
    EXPECT_EQ(call("pauseNavFun").status, 0);
    gate.open();
    EXPECT_TRUE(staysTrue([&] { return argumentsOf(row.attempt).size() == row.attemptsBefore; }));
    call(row.release);
    EXPECT_FALSE(docking.get());
    EXPECT_EQ(executor.result().resultCode, row.code);
    EXPECT_EQ(argumentsOf(row.attempt).size(), row.attempts);
    if (row.code == 15) {
      EXPECT_THAT(logLines(), Not(Contains(StartsWith("2 "))));
    }
  }
}

// A docking that ends well has put the robot on the charger, whatever stopped the run meanwhile.
// Only a route or a reload that began since may already depend on SLAM, also one that began while
// SLAM was being stopped.
TEST_F(SliceOperations, WhatCameDuringAnOperationDecidesWhatItStillDoes) {
  // What happens while the operation is inside the call named by stoppedIn. The last one is a stop
  // followed by a new route, and it must count as the route does.
  enum Since { kStop, kHostStop, kTakeover, kReload, kInit, kRoute, kStopAndRoute };
  const Strings docked = {"recharge.stopThread", "lio.stopSlam"};
  const Strings undocked = {"recharge.stopThread"};
  // After a stop or a takeover, a docking that succeeded goes on to lio.stopSlam and returns true.
  // After a new route, a reload or an Init it returns false and sends no further command but the
  // closing recharge.stopThread. An attempt that was refused is not repeated either.
  const struct {
    const char *mode, *stoppedIn;
    int chargeType;
    sim::Answer answer;
    Since since;
    bool isDone;
    Strings afterwards;
  } cases[] = {
      {"normalCharging", "recharge.start", 1, {0}, kStop, true, docked},
      {"normalCharging", "recharge.start", 1, {0}, kHostStop, true, docked},
      {"normalCharging", "recharge.start", 1, {0}, kTakeover, true, docked},
      {"singleCharging", "standDownControl", 0, {0}, kStop, true, {"lio.stopSlam"}},
      {"normalCharging", "recharge.start", 1, {0}, kReload, false, undocked},
      {"normalCharging", "recharge.start", 1, {0}, kInit, false, undocked},
      {"normalCharging", "recharge.start", 1, {0}, kRoute, false, undocked},
      {"normalCharging", "recharge.start", 1, {0}, kStopAndRoute, false, undocked},
      {"normalCharging", "recharge.start", 1, {1}, kRoute, false, undocked},
      {"normalCharging", "recharge.start", 1, {1}, kStopAndRoute, false, undocked},
      {"normalCharging", "lio.stopSlam", 1, {0}, kRoute, false, {}},
      {"singleCharging", "lio.stopSlam", 0, {0}, kReload, false, {}},
      {"normalCharging", "lio.stopSlam", 1, {0}, kStop, true, {}},
      {"normalCharging", "speedLevelControl", 1, {0}, kRoute, false, {}},
      {"normalCharging", "speedLevelControl", 1, {0}, kStopAndRoute, false, {}},
      {"Door", "controlRequestSend", 1, {}, kRoute, false, {}},
      {"Door", "controlRequestSend", 1, {}, kStopAndRoute, false, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.mode) + " " + row.stoppedIn + " " + std::to_string(row.since));
    prepare();
    // Makes the end operation set the mode and the speed first, so that the speedLevelControl rows
    // have a call in which to interrupt it.
    globalInfo.sportMode = 1;
    globalInfo.speedLevel = -1;
    robot().script(row.stoppedIn, [&](const std::string&) {
      // Removed first, so that the interruption happens once and the calls of a new run do not
      // enter this script again.
      unscript(row.stoppedIn);
      if (row.since == kStop || row.since == kStopAndRoute) call("stopControlFun");
      if (row.since == kHostStop) executor.setThreadActiveStop();
      if (row.since == kTakeover) executor.setThreadPassiveStop();
      if (row.since == kReload) executor.reloadControllerParameter();
      if (row.since == kInit) executor.Init();
      if (row.since == kRoute || row.since == kStopAndRoute) prepare();
      // Comes last, so that the calls of the interruption itself are dropped and row.afterwards
      // lists what the operation still sends.
      robot().startRecording();
      return row.answer;
    });
    EXPECT_EQ(executor.sliceEndOperate(doorSlice(row.mode, row.chargeType)), row.isDone);
    EXPECT_EQ(operations(), row.afterwards);
    EXPECT_EQ(executor.keptChargingSlice().hasData, row.isDone);
  }
}

TEST_F(SliceOperations, EachChargingFailureHasItsCode) {
  const std::string notKept = "8 1 -1 Liosam stop or save charge data map failed.";
  const std::string notKeptLine = "Liosam stop or save charge failed. Stop response:";
  expectFailure(executor.sliceEndOperate(doorSlice("normalCharging", 3)),
                "7 1 -1 Charge type error.", "Charge type error.");

  answer("lio.stopSlam", {0, "down"});
  // The stop succeeds here, but three nodes with two edges cannot be kept as charging data. That
  // gives code 8 without a door and code 6 with one, and the log quotes the stop's answer in both
  // cases.
  expectFailure(executor.sliceEndOperate(doorSlice("singleCharging", 0, {1, 2, 3})), notKept,
                notKeptLine + "down");
  expectFailure(executor.sliceEndOperate(doorSlice("chargingWithDoor", 0, {1, 2, 3})),
                "6 1 -1 Save charge type failed.", "Save charge type failed.down");
  answer("lio.stopSlam", {1, "busy"});
  // When SLAM itself refuses to stop, the code is 8 with a door too.
  expectFailure(executor.sliceEndOperate(doorSlice("chargingWithDoor")), notKept,
                notKeptLine + "busy");
  refuse("standDownControl");
  expectFailure(executor.sliceEndOperate(doorSlice("normalCharging")),
                "7 1 -1 Stand down failed, charge failed.", "Stand down failed, charge failed.");
  EXPECT_FALSE(executor.keptChargingSlice().hasData);
}

TEST_F(SliceOperations, AMapChangeFailsWithCode8) {
  const std::string record = "8 1 -1 Liosam stop or reload map failed.";
  Task change = doorSlice("Change");
  answer("lio.stopSlam", {0, "down"});
  answer("lio.ReloadMap", {1, "no map"});
  expectFailure(executor.sliceStartOperate(change), record,
                "Liosam stop or relocation failed. Stop response:down Reload map response:no map");
  answer("lio.stopSlam", {1, "busy"});
  // The reload is not sent once the stop has been refused, so its response stays empty although
  // "no map" is still scripted for it.
  expectFailure(executor.sliceStartOperate(change), record,
                "Liosam stop or relocation failed. Stop response:busy Reload map response:");

  // A map name that climbs out of its directory and a yaw that is not a number. Both must be
  // refused before SLAM is stopped, or the robot would be left without a map, hence no command at
  // all.
  Task outside = change, nowhere = change;
  outside.nodes[1].mapName = "../../etc";
  nowhere.nodes[1].yaw = NAN;
  for (const Task& refused : {outside, nowhere}) {
    prepare();
    EXPECT_FALSE(executor.sliceStartOperate(refused));
    EXPECT_EQ(describe(executor.result()), record);
    EXPECT_THAT(operations(), IsEmpty());
  }
}

TEST(LastTaskDataInfo, KeepsOnlyChargingSlicesOfOneEdgeOrTwoNodes) {
  // Three nodes have two edges. Taking away one edge or one node makes each task meet just one of
  // the two conditions, which shows that either is enough.
  Task oneEdge = slice("normalCharging", {1, 2, 3}), twoNodes = oneEdge;
  oneEdge.edges.pop_back();
  twoNodes.nodes.pop_back();

  LastTaskDataInfo kept;
  EXPECT_TRUE(kept.saveChargeData(oneEdge, "first"));
  EXPECT_TRUE(kept.saveChargeData(twoNodes, "second"));
  EXPECT_FALSE(kept.saveChargeData(slice("normalCharging", {1, 2, 3}), "third"));
  EXPECT_FALSE(kept.saveChargeData(slice("Door", {1, 2}), "fourth"));
  // A newer slice replaces the kept one, while a refused slice leaves it untouched. The fourth has
  // a fitting size and is refused for its mode.
  EXPECT_TRUE(kept.hasData);
  EXPECT_EQ(kept.task.mode, "second");
}

}  // namespace
}  // namespace mervick::test
