#include "brelvok/robot/rk7/sport_client.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <iterator>

#include "brelvok/common/exception.hpp"
#include "robot/rpc_fixture.hpp"
#include "support/matchers.hpp"

namespace brelvok::robot::rk7 {
namespace {

using namespace mervick::test;
using Sport = SportClient;
using mervick::test::HasFields;
using testing::_;

class SportClientTest : public RpcTest {
 protected:
  SportClientTest() { connect(client); }

  SportClient client{/*enableLease=*/false};
};

struct Operation {
  std::function<int32_t(Sport&)> call;
  int64_t api;
  std::string parameter = "";
  int32_t priority = 0;
  bool noreply = false;
};

template <typename Method, typename... Arguments>
auto With(Method method, Arguments... arguments) {
  return std::bind(method, std::placeholders::_1, arguments...);
}

TEST_F(SportClientTest, EveryOperationReachesTheServiceAsAgreed) {
  const std::string kTrue = R"({"data":true})";
  const std::string kFalse = R"({"data":false})";
  const Operation operations[] = {
      {&Sport::Damp, 1001, "", 1},
      {&Sport::BalanceStand, 1002},
      {&Sport::StopMove, 1003, "", 1},
      {&Sport::StandUp, 1004},
      {&Sport::StandDown, 1005},
      {&Sport::RecoveryStand, 1006},
      {&Sport::Sit, 1009},
      {&Sport::RiseSit, 1010},
      {&Sport::Hello, 1016},
      {&Sport::Stretch, 1017},
      {&Sport::Content, 1020},
      {&Sport::Heart, 1036},
      {&Sport::Scrape, 1029},
      {&Sport::FrontFlip, 1030},
      {&Sport::FrontJump, 1031},
      {&Sport::FrontPounce, 1032},
      {&Sport::Dance1, 1022},
      {&Sport::Dance2, 1023},
      {&Sport::LeftFlip, 2041},
      {&Sport::BackFlip, 2043},
      {&Sport::StaticWalk, 1061},
      {&Sport::TrotRun, 1062},
      {&Sport::EconomicGait, 1063},
      {&Sport::SwitchAvoidMode, 2058},
      {&Sport::FreeWalk, 2045, kTrue},
      {With(&Sport::SwitchJoystick, false), 1027, kFalse},
      {With(&Sport::Pose, true), 1028, kTrue},
      {With(&Sport::HandStand, false), 2044, kFalse},
      {With(&Sport::FreeBound, true), 2046, kTrue},
      {With(&Sport::FreeJump, false), 2047, kFalse},
      {With(&Sport::FreeAvoid, true), 2048, kTrue},
      {With(&Sport::ClassicWalk, false), 2049, kFalse},
      {With(&Sport::WalkUpright, true), 2050, kTrue},
      {With(&Sport::CrossStep, false), 2051, kFalse},
      {With(&Sport::AutoRecoverSet, true), 2054, kTrue},
      {With(&Sport::AutoRecoverGet, false), 2055},
      {With(&Sport::SpeedLevel, -1), 1015, R"({"data":-1})"},
      {With(&Sport::Euler, 0.25f, -1.5f, 2.0f), 1007, R"({"x":0.25,"y":-1.5,"z":2.0})"},
      {With(&Sport::Move, 0.5f, 0.0f, -0.75f), 1008, R"({"x":0.5,"y":0.0,"z":-0.75})", 0, true},
  };
  static_assert(std::extent_v<decltype(operations)> == 39);

  for (const Operation& operation : operations) EXPECT_EQ(operation.call(client), 3103);
  client.Init();
  EXPECT_EQ(client.GetApiVersion(), "1.0.0.1");

  for (const auto& [call, api, parameter, priority, noreply] : operations) {
    peer.run("answer " + std::to_string(api) + " 4201");
    EXPECT_EQ(call(client), noreply ? 0 : 4201) << api;
    EXPECT_THAT(peer.nextRequest(), HasFields(_, api, 0, priority, noreply, 0, parameter));
  }
}

TEST_F(SportClientTest, AutoRecoverGetReadsOnlyASuccessfulReply) {
  client.Init();
  bool enabled = false;
  const auto answeredWith = [&](const std::string& answer) {
    peer.run("answer 2055 " + answer);
    return client.AutoRecoverGet(enabled);
  };

  EXPECT_EQ(answeredWith(R"(0 {"data":true})"), 0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(answeredWith(R"(4205 {"data":false})"), 4205);
  EXPECT_THROW(answeredWith("0 {}"), common::BadCastException);
  EXPECT_THROW(answeredWith("0 {"), common::JsonException);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(answeredWith(R"(0 {"data":0})"), 0);
  EXPECT_FALSE(enabled);
}

}  // namespace
}  // namespace brelvok::robot::rk7
