// The whole library under random commands from several threads. MERVICK_SOAK_SEED repeats the
// choices of an earlier run, though not its timing.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <shared_mutex>

#include "slam/fixture.hpp"
#include "support/peer.hpp"

namespace mervick::test {
namespace {

constexpr int kThreads = 4;
constexpr int kCommandsPerThread = 250;
constexpr int kCommandsPerWatchedPause = 50;
constexpr double kSpeedUp = 20;
constexpr std::chrono::milliseconds kPress{25};

// Routes and patrols have no goal in common, so that their events can be told apart.
constexpr int kRouteGoals[] = {1, 3, 5, 6, 7};
constexpr char kPatrolGoals[] = "[2,4]";

long entriesIn(const char* directory) {
  return std::distance(std::filesystem::directory_iterator(directory), {});
}

std::pair<long, long> threadsAndDescriptors() {
  return {entriesIn("/proc/self/task"), entriesIn("/proc/self/fd")};
}

// Drives real slices, with their slice operations, in a few milliseconds each.
void connectRobot(Rig& rig) {
  OperateControl& executor = rig.executor;
  sim::Callbacks callbacks;
  callbacks.onSwitchRequest = [&](const std::string& type, int typeId, bool state) {
    executor.setDoorFeedback(type, typeId, state);
  };
  callbacks.beforeSlice = [&](const Task& task) {
    return executor.setSliceParam(task) && executor.sliceStartOperate(task);
  };
  callbacks.afterSlice = [&](const Task& task) { return executor.sliceEndOperate(task); };
  robot().setCallbacks(callbacks);
  setSpeedUp(kSpeedUp);
  // A real controller takes a moment to take up a slice, in which a stop or a pause overtakes it.
  robot().script("entering execute_task", [](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::nullopt;
  });
}

// No other command, and no takeover, may come meanwhile.
void watchAPause(Rig& rig) {
  const auto standsStill = [] {
    sim::State held;
    return eventually([&] { return (held = robot().state()).paused || held.slicesRunning == 0; }) &&
           staysTrue([&] { return robot().state().travelled == held.travelled; });
  };
  crawl();  // A slice that missed the pause must not escape by ending.
  EXPECT_EQ(rig.call("pauseNavFun").status, 0);
  // The first look can fall before the controller takes up a slice that the pause has overtaken.
  EXPECT_TRUE(standsStill() || standsStill()) << "the robot moves during a pause";
  setSpeedUp(kSpeedUp);
}

struct Started {
  std::atomic<long> routes{0};
  std::atomic<long> patrols{0};
};

void sendCommands(Rig& rig, unsigned seed, std::shared_mutex& turn, Started& started) {
  std::mt19937 random(seed);
  const std::string parameters =
      request(R"("params":"","address":)" + jsonString(rig.data / "param.yaml"));
  const auto toAnyGoal = [&] {
    return Rig::toNode(kRouteGoals[random() % std::size(kRouteGoals)]);
  };
  for (int i = 1; i <= kCommandsPerThread; ++i) {
    const std::pair<std::string, std::string> commands[] = {
        {"nodeNavPlFun", toAnyGoal()},
        {"nodeNavPlFun", toAnyGoal()},
        {"cyclesNavFun", Rig::patrol(kPatrolGoals, 2)},
        {"getHistoryCyclesNavStatusFun", ""},
        {"chargeInitFun", ""},
        {"stopControlFun", ""},
        {"pauseNavFun", ""},
        {"restoreNavFun", ""},
        {"restoreNavFun", ""},
        {"parameterSetFun", parameters}};
    const auto send = [&](size_t index) {
      const auto& [handler, in] = commands[index];
      const Reply reply = rig.call(handler, in);
      EXPECT_TRUE(reply.status == 0 || handler == "chargeInitFun") << handler << ": " << reply;
      started.routes += handler == "nodeNavPlFun";
      started.patrols += handler == "cyclesNavFun";
    };
    if (i % kCommandsPerWatchedPause == 0) {
      std::lock_guard alone(turn);
      send(random() % 4);  // Mostly a start, which the pause then races.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      watchAPause(rig);
    } else {
      std::shared_lock together(turn);
      send(random() % std::size(commands));
    }
    // Now and then long enough for a patrol to reach its goals.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 12 == 0 ? 250 : random() % 4));
  }
}

long countEvents(const std::string& type, const std::string& pattern) {
  const Strings all = events(type);
  return std::count_if(all.begin(), all.end(), testing::Matches(testing::ContainsRegex(pattern)));
}

// By the last event of each patrol.
long goalsReportedAsReached() {
  long goals = 0;
  for (const std::string& event : events("cycle_result")) {
    if (event.find(R"("curState":0)") != event.npos) continue;
    goals += std::stol(event.substr(event.rfind(':') + 1));  // "finishNodeNum" stands last.
  }
  return goals;
}

void soak(unsigned seed) {
  Rig rig;
  Peer peer;
  peer.waitForReader();
  connectRobot(rig);
  robot().startRecording();

  std::shared_mutex turn;
  Started started;
  std::vector<std::future<void>> senders;
  for (int i = 0; i < kThreads; ++i) {
    senders.push_back(
        std::async(std::launch::async, [&, i] { sendCommands(rig, seed + i + 1, turn, started); }));
  }
  std::mt19937 random(seed);
  for (auto& sender : senders) {
    while (sender.wait_for(kPress) != std::future_status::ready) {
      if (random() % 10 != 0) continue;
      std::shared_lock together(turn);
      peer.joystick({0, 0, 0, 0, 1});
      std::this_thread::sleep_for(kPress);
      peer.joystick({});
    }
    sender.get();
  }
  EXPECT_EQ(rig.call("stopNodeFun").status, 0);
  rig.commands.reset();

  const long goals = countEvents("task_result", R"("targetNodeName":[24],)");
  EXPECT_EQ(countEvents("task_result", "targetNodeName") - goals, started.routes);
  EXPECT_EQ(countEvents("cycle_result", R"("curState":[12],)"), started.patrols);

  // A patrol reports each goal that it ran. Code 14 can also come from between two goals.
  const long reports = countEvents("cycle_result", "curState") -
                       countEvents("cycle_result", R"("Task active interrupt")");
  EXPECT_LE(goals, reports);
  EXPECT_GE(goals, reports - countEvents("cycle_result", R"("errorCode":14,)"));
  EXPECT_EQ(countEvents("task_result", R"("targetNodeName":[24],"is_arrived":true)"),
            goalsReportedAsReached());
  EXPECT_EQ(robot().state().mostSlicesRunning, 1);
  std::cout << started.routes << " routes, " << goals << " patrol goals\n";
}

TEST(Soak, RandomCommandsNeitherHangNorOverlapNorLeak) {
  const char* given = std::getenv("MERVICK_SOAK_SEED");
  const unsigned seed = given != nullptr ? std::stoul(given) : std::random_device()();
  std::cout << "MERVICK_SOAK_SEED=" << seed << std::endl;

  // The domain's lease and a sanitizer's own thread stay until the process ends.
  leasedDomain();
  std::filesystem::path first;
  std::thread([&] { first = std::filesystem::canonical("/proc/thread-self"); }).join();
  ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(first); }));  // Lags the join.
  const auto before = threadsAndDescriptors();
  soak(seed);
  EXPECT_TRUE(eventually([&] { return threadsAndDescriptors() == before; }))
      << testing::PrintToString(threadsAndDescriptors()) << " after "
      << testing::PrintToString(before);
}

}  // namespace
}  // namespace mervick::test
