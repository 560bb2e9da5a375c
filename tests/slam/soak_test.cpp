// The whole library under random commands from several threads. MERVICK_SOAK_SEED repeats the
// choices of an earlier run, though not its timing.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "slam/fixture.hpp"
#include "support/peer.hpp"

namespace mervick::test {
namespace {

constexpr int kThreads = 4;
constexpr int kCommandsPerThread = 250;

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
  robot().update([](sim::State& state) { state.speedUp = 20; });
}

// Gives the number of routes that it started.
int sendCommands(Rig& rig, unsigned seed) {
  std::mt19937 random(seed);
  const std::string parameters =
      request(R"("params":"","address":)" + jsonString(rig.data / "param.yaml"));
  int routes = 0;
  for (int i = 0; i < kCommandsPerThread; ++i) {
    const std::pair<std::string, std::string> commands[] = {
        {"nodeNavPlFun", Rig::toNode(1 + random() % 7)},
        {"nodeNavPlFun", Rig::toNode(1 + random() % 7)},
        {"cyclesNavFun", Rig::patrol("[2,4]", 2)},
        {"getHistoryCyclesNavStatusFun", ""},
        {"chargeInitFun", ""},
        {"stopControlFun", ""},
        {"pauseNavFun", ""},
        {"restoreNavFun", ""},
        {"restoreNavFun", ""},
        {"parameterSetFun", parameters}};
    const auto& [handler, in] = commands[random() % std::size(commands)];
    const Reply reply = rig.call(handler, in);
    EXPECT_TRUE(reply.status == 0 || handler == "chargeInitFun") << handler << ": " << reply;
    routes += handler == "nodeNavPlFun";
    // Now and then long enough for a patrol to reach its goals.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 12 == 0 ? 250 : random() % 4));
  }
  return routes;
}

void soak(unsigned seed) {
  Rig rig;
  Peer peer;
  peer.waitForReader();
  connectRobot(rig);
  robot().startRecording();

  std::vector<std::future<int>> senders;
  for (int i = 0; i < kThreads; ++i) {
    senders.push_back(std::async(std::launch::async, sendCommands, std::ref(rig), seed + i + 1));
  }
  std::mt19937 random(seed);
  size_t routes = 0;
  for (auto& sender : senders) {
    while (sender.wait_for(std::chrono::milliseconds(25)) != std::future_status::ready) {
      peer.joystick({0, 0, 0, 0, random() % 10 == 0});
    }
    routes += sender.get();
  }
  EXPECT_EQ(rig.call("stopNodeFun").status, 0);
  rig.commands.reset();

  // A task thread logs its slices and then its event, so the two must alternate run by run.
  size_t runs = 0;
  bool hasBegun = false;
  for (const sim::Call& call : robot().calls()) {
    if (call.name == "log" && call.arguments == "0 Start control:") hasBegun = true;
    if (call.name == "pubSlamKeyInfoMsg" && call.arguments.find("task_result") != call.name.npos) {
      EXPECT_TRUE(std::exchange(hasBegun, false)) << "a second event of run " << runs;
      ++runs;
    }
  }
  EXPECT_FALSE(hasBegun) << "the last run published nothing";

  // Each other run is a patrol's goal, which the patrol reports as reached or as failed in the run.
  const Strings reports = events("cycle_result");
  const size_t goals = std::count_if(reports.begin(), reports.end(), [](const std::string& event) {
    return event.find(R"("Task active interrupt")") == event.npos;
  });
  EXPECT_EQ(runs, routes + goals);
  EXPECT_EQ(robot().state().mostSlicesRunning, 1);
  std::cout << routes << " routes, " << goals << " patrol goals\n";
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
