/*
 * Checks how the executor adds the robot's pose and map name to a client's request, taken from
 * either of two status services or from a stored node, and how a node becomes a message of its
 * own. The simulated robot answers the status operations with scripted JSON, and the tests compare
 * the output text exactly, along with the logged lines. A failing call must return false and leave
 * the output argument as it was.
 */
#include <cmath>

#include "brelvok/robot/slam/json_parse.hpp"
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

using CurrentPose = RigTest;

// The two names differ so that the output shows which one was read: the Lio variant copies pcdName
// (m1), while the Pl variant puts address (/m2/) under the key pcdName.
const std::string kStatus = request(R"("currentPose":{"x":1},"pcdName":"m1","address":"/m2/")");

TEST_F(CurrentPose, IsAppendedBehindWhatTheClientSent) {
  answer("lio.getStatus", {0, kStatus});
  answer("plRelocation.getStatus", {0, kStatus});
  std::string out;

  ASSERT_TRUE(executor.addCurrentPoseByLio(R"({"a": 1e2, "data": {"currentPose": 5}})", out));
  EXPECT_EQ(out, R"({"a":100.0,"data":{"currentPose":5,"currentPose":{"x":1},"pcdName":"m1"}})");
  ASSERT_TRUE(executor.addCurrentPoseByPl(request(""), out));
  EXPECT_EQ(out, request(R"("currentPose":{"x":1},"pcdName":"/m2/")"));
  EXPECT_THAT(logLines(),
              ElementsAre("0 To get liosam status.", "0 Received liosam status: " + kStatus,
                          "0 To get pl status.", "0 Received pl status: " + kStatus));
}

TEST_F(CurrentPose, AFailureIsLoggedAndLeavesTheOutputAlone) {
  // Well-formed JSON, but 300 arrays deep: it must be refused like a syntax error.
  const std::string deep = request(R"("currentPose":)" + std::string(300, '[') +
                                   std::string(300, ']') + R"(,"pcdName":"m")");
  const struct {
    std::string in;
    sim::Answer status;
    std::string line;
  } cases[] = {
      {request(""), {1, "lost"}, "Failed to obtain slam status information. data:lost"},
      {"{", {0, kStatus}, "Json parse error."},
      {request(""), {0, kStatus + "x"}, "Json parse error."},
      {request(""), {0, deep}, "Json parse error."},
      {R"({"data":[]})", {0, kStatus}, "Data information error."},
      {request(""), {0, "[]"}, "Data information error."},
      {request(""), {0, request(R"("pcdName":"m")")}, "Data information error."},
      {request(""), {0, request(R"("currentPose":{},"address":"m")")}, "Data information error."},
  };
  // Not reset between the calls, so the one comparison at the end covers all the failures before
  // it.
  std::string out = "untouched";
  for (const auto& row : cases) {
    answer("lio.getStatus", row.status);
    EXPECT_FALSE(executor.addCurrentPoseByLio(row.in, out));
    EXPECT_EQ(logLines().back(), "2 " + row.line);
  }
  refuse("plRelocation.getStatus");
  EXPECT_FALSE(executor.addCurrentPoseByPl(request(""), out));
  EXPECT_EQ(logLines().back(), "2 Failed to obtain slam status information.");

  NodesData nowhere;
  // JSON has no notation for NaN, so this pose cannot be written and the call must fail.
  nowhere.x = NAN;
  EXPECT_FALSE(executor.addCurrentPoseByNode(request(""), nowhere, out));
  EXPECT_EQ(out, "untouched");
}

TEST_F(CurrentPose, ANodeGivesItsWidenedPositionAndAnXyzQuaternion) {
  NodesData node;
  node.x = 0.1f;
  node.mapName = "m";
  const std::string pose =
      R"("x":0.10000000149011612,"y":0.0,"z":0.0,"q_x":0.0,"q_y":0.0,"q_z":0.0,"q_w":1.0)";
  EXPECT_EQ(executor.nodeInfoToStr(node),
            request(pose + R"(,"address":"/home/brelvok/dist/files/pcds/m/")"));
  std::string out;
  ASSERT_TRUE(executor.addCurrentPoseByNode(request(""), node, out));
  EXPECT_EQ(out, request(R"("currentPose":{)" + pose + R"(},"pcdName":"m")"));

  // The half angles are 0.15, 0.25 and 0.35. In x-y-z order q_x = sin 0.15 * cos 0.25 * cos 0.35 +
  // cos 0.15 * sin 0.25 * sin 0.35 = 0.1360 + 0.0839 = 0.2199. The reverse order subtracts the
  // second product and would give 0.0521.
  node.roll = 0.3f, node.pitch = 0.5f, node.yaw = 0.7f;
  const JsonParse turned(executor.nodeInfoToStr(node));
  const auto& data = turned.document["data"];
  EXPECT_NEAR(data["q_x"].GetDouble(), 0.219896, 1e-6);
  EXPECT_NEAR(data["q_y"].GetDouble(), 0.180146, 1e-6);
  EXPECT_NEAR(data["q_z"].GetDouble(), 0.363237, 1e-6);
  EXPECT_NEAR(data["q_w"].GetDouble(), 0.887272, 1e-6);
}

}  // namespace
}  // namespace mervick::test
