/*
 * Checks the SLAM handlers: which front-end operations they call and in what order, and how reply
 * and log follow from the answers. Further tests hold a command inside such an operation while
 * Init replaces the front ends, and follow relocalisation at a charging station, which works from
 * the station that the last finished charging slice left in the executor.
 */
#include <cmath>

#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

class SlamCommands : public RigTest {
 protected:
  // Ends a charging slice whose station, node 7, is on the given map.
  Task dockOn(const std::string& mapName, float x = 2) {
    // The second node is the station, and sliceEndOperate is what makes the executor remember it.
    // Recording starts after that, so a test sees only the operations of its own calls.
    completeARun();
    Task charging = slice("normalCharging", {6, 7});
    charging.nodes[1].x = x;
    charging.nodes[1].mapName = mapName;
    EXPECT_TRUE(executor.sliceEndOperate(charging));
    robot().startRecording();
    return charging;
  }
};

TEST_F(SlamCommands, PassTheRequestOnAndTheReplyBack) {
  const struct {
    std::string handler, tag;
    Strings calls;
  } cases[] = {
      {"startMappingFun", "liosam", {"lio.startMapping"}},
      {"cancelMappingFun", "liosam", {"lio.cancelMapping"}},
      {"endMappingFun", "liosam", {"lio.saveMap"}},
      {"lidarSlamFun", "liosam", {"lio.startRelocation"}},
      {"startMappingPlFun", "pl mapping", {"plRelocation.stopSlam", "plMapping.startMapping"}},
      {"endMappingPlFun", "pl mapping", {"plMapping.saveMap"}},
      {"cancelMappingPlFun", "pl mapping", {"plMapping.cancelMapping"}},
      {"startRelocationPlFun",
       "pl relocation",
       {"plMapping.cancelMapping", "plRelocation.startRelocation"}},
      {"stopSlamPlFun", "pl relocation", {"plRelocation.stopSlam"}},
  };
  for (const auto& row : cases) {
    for (const int status : {0, 1}) {
      SCOPED_TRACE(row.handler);
      // In a handler with two operations the first answers with the opposite status, which must
      // not reach the caller: 0 from the last wins over 1 from the first. With one operation, both
      // lines name it and the second answer replaces the first.
      answer(row.calls.front(), {1 - status, "ignored"});
      answer(row.calls.back(), {status, "its own"});
      robot().startRecording();
      EXPECT_EQ(call(row.handler, "{raw"), (Reply{status, "its own"}));

      Strings expected = row.calls;
      // Each operation gets the request text untouched, even though "{raw" is not JSON.
      for (std::string& operation : expected) operation += " {raw";
      EXPECT_EQ(operations(), expected);
      const std::string code = std::to_string(status);
      EXPECT_THAT(logLines(),
                  ElementsAre("0 To " + row.tag + " request: {raw",
                              code + " Received " + row.tag + " response (" + code + "): its own"));
    }
  }
}

TEST_F(SlamCommands, RelocationStatusAlwaysSucceeds) {
  // A refused status is an answer here, not a fault: code 1 becomes isRelocation false inside a
  // reply that still succeeds.
  for (const auto& [code, value] : {std::pair{0, "true"}, {1, "false"}}) {
    answer("plRelocation.getStatus", {code, "status"});
    EXPECT_EQ(
        call("getRelocationStatusFun", ""),
        (Reply{0, std::string(R"({"succeed":true,"errorCode":0,"info":"Successfully obtained )"
                              R"(relocation status.","data":{"isRelocation":)") +
                      value + "}}"}));
    EXPECT_EQ(logLines().back(), "0 Received pl status: status");
  }
}

TEST_F(SlamCommands, StopNodeClaimsSuccessOnlyWhenTheRouteStopped) {
  startLongRoute();
  refuse("stop_task");
  robot().startRecording();
  // Both front ends have been told to stop by the time the controller refuses, yet the reply is a
  // failure because the route goes on.
  EXPECT_EQ(call("stopNodeFun", ""), failure(1, 13, "Stop control Failed."));
  EXPECT_THAT(operations(),
              ElementsAre("plMapping.setThreadStop", "plRelocation.setThreadStop", "stop_task"));
  unscript("stop_task");
  EXPECT_EQ(call("stopNodeFun", ""), success("Stop slam success."));
  EXPECT_THAT(awaitEvents("task_result", 1), ElementsAre(taskResult(15, kStopped, 3)));
}

// Init replaces the front ends. One that a command is calling lasts until the command ends.
TEST_F(SlamCommands, ASecondInitLeavesEachCommandTheFrontEndsThatItBeganWith) {
  using FrontEnd = std::weak_ptr<void> (*)(const OperateControl&);
  // The two front ends have different types, so a weak pointer to void lets one table watch either
  // without owning it.
  const FrontEnd mapping = [](const OperateControl& owner) -> std::weak_ptr<void> {
    return owner.plMapping;
  };
  const FrontEnd relocation = [](const OperateControl& owner) -> std::weak_ptr<void> {
    return owner.plRelocation;
  };
  // The watched front end is not always the one being called: startMappingPlFun held in
  // plRelocation.stopSlam has yet to reach its mapping front end, and must still find the old one.
  const struct {
    const char *handler, *operation;
    FrontEnd frontEnd;
  } cases[] = {
      {"startMappingPlFun", "plMapping.startMapping", mapping},
      {"startMappingPlFun", "plRelocation.stopSlam", mapping},
      {"endMappingPlFun", "plMapping.saveMap", mapping},
      {"cancelMappingPlFun", "plMapping.cancelMapping", mapping},
      {"startRelocationPlFun", "plMapping.cancelMapping", relocation},
      {"stopSlamPlFun", "plRelocation.stopSlam", relocation},
      {"getRelocationStatusFun", "plRelocation.getStatus", relocation},
      {"stopNodeFun", "plMapping.setThreadStop", relocation},
      {"nodeNavPlFun", "plRelocation.getStatus", relocation},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.handler) + " " + row.operation);
    const std::weak_ptr<void> frontEnd = row.frontEnd(executor);
    Gate calling(row.operation);
    auto command = callAsync(row.handler, toNode(3));
    ASSERT_TRUE(calling.isReached());
    executor.Init();
    EXPECT_FALSE(frontEnd.expired());
    calling.open();
    command.get();
    // Polled, so that the last reference may go a little after the command's reply.
    EXPECT_TRUE(eventually([&] { return frontEnd.expired(); }));
    call("stopControlFun");
  }
}

TEST_F(SlamCommands, ChargeInitRelocalisesAtTheStationUntilTheNextRun) {
  // The name v1..2 contains two dots but has no path component that is just "..", so it has to
  // pass. Asking twice shows that the station is not used up.
  const std::string station = executor.nodeInfoToStr(dockOn("v1..2").nodes[1]);
  for (int time = 0; time < 2; ++time) {
    robot().startRecording();
    const Reply reply = call("chargeInitFun", "");
    EXPECT_EQ(reply, success("Relocation success."));
    EXPECT_THAT(operations(), ElementsAre("lio.stopSlam", "lio.ReloadMap " + station));
    EXPECT_THAT(logLines(), ElementsAre("0 Received server response (0): " + reply.text));
  }

  answer("lio.ReloadMap", {1, "no map"});
  EXPECT_EQ(call("chargeInitFun"), (Reply{8, "no map"}));
  EXPECT_EQ(logLines().back(),
            "0 Liosam reload map failed. Request:" + station + " Response:no map");
  // ReloadMap is still set to fail with its own text, so the reply "busy" shows that the handler
  // gives up at the stop.
  answer("lio.stopSlam", {1, "busy"});
  EXPECT_EQ(call("chargeInitFun"), (Reply{8, "busy"}));
  EXPECT_EQ(logLines().back(), "0 Liosam stop failed. Request: Response:busy");

  completeARun();
  EXPECT_EQ(call("chargeInitFun"), failure(8, 8, "Last task type is not charging."));
  EXPECT_THAT(logLines(), ElementsAre("0 Last task type is not charging."));
  EXPECT_THAT(operations(), IsEmpty());
}

TEST_F(SlamCommands, ChargeInitRefusesABadMapNameOrPoseBeforeStoppingSlam) {
  // The third name has four bytes, two dots, NUL and x, and would read as ".." to code that ends
  // at the NUL. The infinite x has no form as a JSON number.
  const std::pair<std::string, float> stations[] = {
      {"..", 2}, {"a/../../b", 2}, {std::string("..\0x", 4), 2}, {"floor1", INFINITY}};
  for (const auto& [mapName, x] : stations) {
    dockOn(mapName, x);
    EXPECT_EQ(call("chargeInitFun"), failure(8, 8, "Liosam reload map failed."));
    EXPECT_THAT(operations(), IsEmpty());
  }
}

}  // namespace
}  // namespace mervick::test
