// The texts of replies and events: compact JSON with fixed keys in a fixed order. Each `info` ends
// at its first NUL. Any thread may call these.
#pragma once

#include <string>

namespace brelvok::robot::slam {

// {"succeed":...,"errorCode":...,"info":...,"data":{}}
std::string createFeedbackStr(bool succeed, int errorCode, const std::string& info);

// The "task_result" event, stamped with the wall clock.
std::string taskResultFeedbackStr(const std::string& info, int errorCode, int targetNodeName,
                                  bool is_arrived);

// The "cycle_result" event, stamped with the wall clock.
std::string cycleNavResultFeedbackStr(const std::string& info, int errorCode, int curCycle,
                                      int curState, int cyclesNum, int curNode, bool direct,
                                      int nodeTotal, int finishNodeNum);

// Logs a collaborator's reply, as a warning when `code` is not 0.
void recordResponseLog(const std::string& name, int code, const std::string& response);

}  // namespace brelvok::robot::slam
