/*
 * Checks, from tables of starting states, which commands bring each robot model into the right
 * sport mode before a slice and back after it. For each row, check() sets the mode and the speed
 * level directly, lets at most one command misbehave, and runs the operation on a slice with one
 * edge. It then compares the commands in their order, the record and the error line. The commands
 * change the simulated mode as they go, so a later step depends on what an earlier one achieved.
 */
#include "host/global_info.hpp"
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

// As recorded: the name of the call, then its arguments. The four numbers of kRange are those that
// check() puts into the edge.
const std::string kBalance = "balanceStandControl", kClassic = "classicWalkControl",
                  kSpeed = "speedLevelControl 1", kFree = "freeWalkControl",
                  kStandUp = "standUpControl", kGait0 = "switchGaitControl 0",
                  kGait1 = "switchGaitControl 1", kRange = "setCollisionRange 1 2 3 4";
const std::string kNotClassic = "Sport mode is not equal classic walk (18).";
const std::string kBadSpeed = "Sport mode or speed error.";
const std::string kBadMode = "Sport mode error.";

// A command that does not do what the simulated robot would: its result and the mode after it.
// Built by a constructor, as a whole: inside a braced Case, GCC 12 at -O3 loses track of which
// members of a nested aggregate its cleanups have built, and warns that they may be uninitialised.
struct Quirk {
  Quirk(std::string command = {}, int result = 0, std::optional<int> mode = {})
      : command(std::move(command)), result(result), mode(mode) {}

  std::string command;
  int result;
  // Without a value the command leaves the mode as it was. {kBalance} in mode 7 is thus accepted
  // without effect, and the operation fails because the mode is still 7.
  std::optional<int> mode;
};

struct Case {
  int mode;
  float speedLevel;
  int edgeType;
  Quirk quirk;
  Strings commands;
  std::string record = {};  // Empty for a success.
  std::string errorLine = {};
};

class SportModes : public RigTest {
 protected:
  void check(bool (OperateControl::*operation)(const Task&), const std::vector<Case>& cases) {
    for (const Case& row : cases) {
      SCOPED_TRACE("case " + std::to_string(&row - cases.data()));
      // Comes before the mode and the speed are set, and renews the record, so that a row cannot
      // pass on the result of the one before.
      completeARun();
      globalInfo.sportMode = row.mode;
      globalInfo.speedLevel = row.speedLevel;
      // A row without a quirk scripts an empty name, which is none of the commands, so the
      // simulated robot behaves normally.
      robot().script(row.quirk.command, [&](const std::string&) {
        if (row.quirk.mode) globalInfo.sportMode = *row.quirk.mode;
        return sim::Answer{row.quirk.result};
      });
      Task task = slice("Normal", {1, 2});
      task.edges[0] = {1, row.edgeType, 1, {1, 2, 3, 4}};

      EXPECT_EQ((executor.*operation)(task), row.record.empty());
      EXPECT_EQ(operations(), row.commands);
      // Each failure in these tables has code 3, so the rows differ in their text alone.
      EXPECT_EQ(describe(executor.result()),
                row.record.empty() ? "0 2 2 " : "3 1 -1 " + row.record);
      if (!row.record.empty()) {
        EXPECT_THAT(logLines(), Contains("2 " + row.errorLine));
      }
      unscript(row.quirk.command);
    }
  }
};

// Mode 7 takes the whole way: balance stand, classic walk, speed, then free walk for edge types 2
// and 3, and the collision range last. A robot already in mode 18 skips the speed, even at level
// -1. Otherwise -1 leads to a speed command, while 0.5 is an error at once.
TEST_F(SportModes, TheLeggedModelIsPreparedForTheSlice) {
  // clang-format off
  check(&OperateControl::setSliceParam, {
      {18, -1, 1, {}, {kRange}},
      {18, 0.5, 2, {}, {kFree, kRange}},
      {7, -1, 3, {}, {kBalance, kClassic, kSpeed, kFree, kRange}},
      {7, -1, 0, {kBalance, 0, 18}, {kBalance, kSpeed, kRange}},
      {1, 1, 0, {}, {kClassic, kRange}},
      {3, 1, 0, {}, {kClassic, kRange}},
      {9, 1, 2, {}, {kClassic, kFree, kRange}},
      {2, 1, 0, {}, {}, kNotClassic, kNotClassic + " sportMode:2 progress:1"},
      {7, 1, 0, {kBalance}, {kBalance}, kNotClassic, kNotClassic + " sportMode:7 progress:1"},
      {6, 1, 0, {kClassic}, {kClassic}, kNotClassic, kNotClassic + " sportMode:6 progress:1"},
      {6, 0.5, 0, {}, {kClassic}, kBadSpeed, kBadSpeed + " sportMode:18 progress:0.5"},
      {6, -1, 0, {"speedLevelControl"}, {kClassic, kSpeed},
       kBadSpeed, kBadSpeed + " sportMode:18 progress:-1"},
      {7, -1, 0, {kBalance, 4}, {kBalance},
       "Balance stand set failed.", "Balance stand set failed. executeResult:4 sportMode:7 progress:-1"},
      {6, -1, 0, {kClassic, 4}, {kClassic},
       "Classic walk set set failed.", "Classic walk set failed. executeResult:4 sportMode:6 progress:-1"},
      {6, -1, 0, {"speedLevelControl", 4}, {kClassic, kSpeed},
       "Speed set set failed.", "Speed set failed. executeResult:4 sportMode:18 progress:-1"},
      {18, 1, 2, {kFree, 4}, {kFree}, "Free walk set failed.", "Free walk set failed. executeResult:4"},
  });
  // clang-format on
}

// The way back ignores the edge: type 2 brings neither free walk nor a collision range.
TEST_F(SportModes, TheLeggedModelReturnsToClassicWalk) {
  check(&OperateControl::sliceEndOperate,
        {{14, 1, 0, {}, {}, kNotClassic, "Set init Q8 sport mode error."},
         {9, -1, 2, {}, {kClassic, kSpeed}}});
  // The log is that of the last row. It shows the mode before and after classic walk, 9 and then
  // 18.
  EXPECT_THAT(logLines(), ElementsAre("0 End operate. Mode:Normal", "0  sportMode:9 progress:-1",
                                      "0  sportMode:9 progress:-1", "0  sportMode:18 progress:-1"));
}

// Edge types 2 and 3 need gait 1, which is asked for once gait 0 has led to mode 14. In the row
// where gait 0 leaves the mode at 6, gait 1 is left out and the slice still counts as prepared.
TEST_F(SportModes, TheWheeledModelIsPreparedForTheSlice) {
  // clang-format off
  check(&OperateControl::setSliceParamQ8X, {
      {14, 0, 1, {}, {kRange}},
      {14, 0, 2, {}, {kGait1, kRange}},
      {7, 0, 3, {}, {kStandUp, kGait0, kGait1, kRange}},
      {3, 0, 0, {}, {kGait0, kRange}},
      {6, 0, 3, {"switchGaitControl"}, {kGait0, kRange}},
      {18, 0, 0, {}, {}, kBadMode, kBadMode + " Current Sport mode: 18"},
      {7, 0, 0, {kStandUp, 0, 14}, {kStandUp}, kBadMode, kBadMode + " Current Sport mode: 14"},
      {7, 0, 0, {kStandUp, 4}, {kStandUp}, "Stand Up set failed.", "Stand Up set failed. executeResult:4"},
      {14, 0, 2, {"switchGaitControl", 4}, {kGait1},
       "Switch gait set failed.", "Switch gait set failed. executeResult:4"},
  });
  // clang-format on
}

// Mode 14 needs nothing, even after an edge of type 2. Mode 7 must stand up before it can change
// its gait, and mode 1 is refused without a command.
TEST_F(SportModes, TheWheeledModelReturnsToItsOrdinaryGait) {
  check(&OperateControl::sliceEndOperateQ8X,
        {{14, 0, 2, {}, {}},
         {7, 0, 2, {}, {kStandUp, kGait0}},
         {6, 0, 2, {}, {kGait0}},
         {1, 0, 0, {}, {}, kBadMode, kBadMode + " Current Sport mode: 1"}});
}

}  // namespace
}  // namespace mervick::test
