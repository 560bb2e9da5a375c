#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/rig.hpp"
#include "support/wait.hpp"

namespace mervick::test {

using namespace brelvok::robot::slam;
using sim::robot;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

inline constexpr char kStopped[] = "Task active interruption.";

// How long a test watches for something that must not happen.
inline constexpr std::chrono::milliseconds kWatch{200};

template <typename Condition>
bool staysTrue(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + kWatch;
  return eventually([&] { return !condition() || std::chrono::steady_clock::now() > end; }) &&
         condition();
}

inline bool awaitCalls(const std::string& operation, size_t count) {
  return eventually([&] { return argumentsOf(operation).size() >= count; });
}

inline bool awaitLog(const std::string& line) {
  return eventually([&] { return testing::Value(logLines(), Contains(line)); });
}

// "code state node message"
inline std::string describe(const TaskResult& result) {
  return std::to_string(result.resultCode) + " " +
         std::to_string(static_cast<int>(result.taskState)) + " " +
         std::to_string(result.currentNode) + " " + result.resultMessage;
}

// A rig whose robot records from the end of start-up on.
class RigTest : public testing::Test, public Rig {
 protected:
  RigTest() { robot().startRecording(); }

  // Leaves the executor as a completed run does: running, with nothing recorded since.
  void completeARun() {
    executor.setThreadRunJoin({{slice("Normal", {1, 2})}});
    robot().startRecording();
  }
};

}  // namespace mervick::test
