#include "brelvok/robot/slam/feedback.hpp"

#include "slam/json_text.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {

std::string createFeedbackStr(bool succeed, int errorCode, const std::string& info) {
  return replyText(succeed, errorCode, info, [](JsonWriter&) {});
}

std::string taskResultFeedbackStr(const std::string& info, int errorCode, int targetNodeName,
                                  bool is_arrived) {
  return eventText("task_result", errorCode, info, [&](JsonWriter& data) {
    put(data, "targetNodeName", targetNodeName);
    put(data, "is_arrived", is_arrived);
  });
}

std::string cycleNavResultFeedbackStr(const std::string& info, int errorCode, int curCycle,
                                      int curState, int cyclesNum, int curNode, bool direct,
                                      int nodeTotal, int finishNodeNum) {
  return eventText("cycle_result", errorCode, info, [&](JsonWriter& data) {
    put(data, "curCycle", curCycle);
    put(data, "curState", curState);
    put(data, "cyclesNum", cyclesNum);
    put(data, "curNode", curNode);
    put(data, "direct", direct);
    put(data, "nodeTotal", nodeTotal);
    put(data, "finishNodeNum", finishNodeNum);
  });
}

void recordResponseLog(const std::string& name, int code, const std::string& response) {
  logLine(code == 0 ? BVLogLevel::kInfo : BVLogLevel::kWarning, "Received ", name, " response (",
          code, "): ", response);
}

}  // namespace brelvok::robot::slam
