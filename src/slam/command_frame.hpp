// What the handlers have in common.
#pragma once

#include <exception>
#include <string>

#include "brelvok/robot/slam/error_codes.hpp"
#include "brelvok/robot/slam/feedback.hpp"
#include "brelvok/robot/slam/json_parse.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {

// The status of a failure that a collaborator reported.
constexpr int kCollaboratorFailed = 1;

constexpr char kUnreadableText[] = "Json data parsing error.";
constexpr char kNoPoseText[] = "Failed to obtain the current pose information.";
constexpr char kBadRouteText[] = "The planning result of the graph is abnormal.";
constexpr char kStopRefusedText[] = "Stop control Failed.";

// Both write the standard reply and return its code as the status.
inline int replySuccess(std::string& out, const char* info) {
  out = createFeedbackStr(true, error::kNone, info);
  return error::kNone;
}

inline int replyFailure(std::string& out, int errorCode, const char* info) {
  out = createFeedbackStr(false, errorCode, info);
  return errorCode;
}

// The reply of a command that the controller either accepted or refused.
inline int replyForController(bool accepted, std::string& out, const char* success,
                              const char* refusal) {
  if (accepted) return replySuccess(out, success);
  replyFailure(out, error::kController, refusal);
  return kCollaboratorFailed;
}

// False when `in` is not JSON or `readKeys(const JsonParse&)` throws.
template <typename ReadKeys>
bool readRequest(const std::string& in, ReadKeys readKeys) {
  try {
    readKeys(JsonParse(in));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Runs `call` between the request's log line and that of `response`, and returns the status.
template <typename Call>
int forward(const char* tag, const std::string& request, const std::string& response, Call call) {
  logInfo("To ", tag, " request: ", request);
  const int status = call() ? error::kNone : kCollaboratorFailed;
  recordResponseLog(tag, status, response);
  return status;
}

}  // namespace brelvok::robot::slam
