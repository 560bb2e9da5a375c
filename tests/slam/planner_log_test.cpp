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

}  // namespace
}  // namespace mervick::test
