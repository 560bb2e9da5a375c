/*
 * Runs child processes that log through the planner's logger and then exit, and checks both sides
 * of its shutdown: records already accepted are still written, and a thread that goes on logging
 * does not delay the end.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "graph/logging.hpp"
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

using logging::LogLevel;

[[noreturn]] void logAndExit() {
  sim::Callbacks callbacks;
  callbacks.onLog = [](int, const std::string& line) {
    // Slow enough that records are still queued at exit.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(stderr, "<%s>", line.c_str());
  };
  robot().setCallbacks(callbacks);

  // This record comes before start() and the debug one is below the minimum level, so both are
  // dropped and only 1, 2 and 3 reach the callback.
  logging::LogStream(LogLevel::kError, "", 0) << "before the start";
  logging::Logger::getInstance().start();
  logging::LogStream(LogLevel::kDebug, "", 0) << "below the minimum";
  for (int i = 1; i <= 3; ++i) logging::LogStream(LogLevel::kInfo, "", 0) << i;
  std::exit(logging::LogConfig::dateFormat_ == "%Y-%m-%d" ? 0 : 1);
}

TEST(PlannerLogDeathTest, AcceptedRecordsAreAllWrittenInOrderByExit) {
  EXPECT_EXIT(logAndExit(), testing::ExitedWithCode(0),
              testing::Eq("<planner: 1><planner: 2><planner: 3>"));
}

// The rig is older than the logger, so its patrol goes on planning while the logger ends.
[[noreturn]] void exitOnPatrol() {
  // If the exit hangs, the alarm signal kills the child, and the test fails on the exit status
  // instead of waiting forever.
  alarm(kPatience.count());
  static Rig rig;
  robot().startRecording();
  robot().script("plannerLog", [](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::nullopt;
  });
  logging::Logger::getInstance().start();
  rig.call("cyclesNavFun", Rig::patrol("[1,2]", 1000000));
  std::exit(awaitCalls("planAndSlice", 2) ? 0 : 1);
}

TEST(PlannerLogDeathTest, APatrolThatKeepsLoggingDoesNotHoldUpTheExit) {
  EXPECT_EXIT(exitOnPatrol(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mervick::test
