// The replies that the whole-file and the block operations share. Each gives the operation's
// result.
#pragma once

#include <string>

#include "slam/command_frame.hpp"

namespace brelvok::robot::slam {

constexpr char kNoSuchPlaceText[] = "The directory does not exist or extension is invalid.";
constexpr char kFileWrittenText[] = "File write successful.";
constexpr char kBadSizeText[] = "Abnormal data size.";
constexpr char kBufferSizeText[] = "Buffer size error.";

inline bool accept(std::string& out, const char* info) {
  replySuccess(out, info);
  return true;
}

inline bool refuse(std::string& out, const char* info = kNoSuchPlaceText) {
  replyFailure(out, error::kFile, info);
  return false;
}

inline bool refuseIllegalPath(std::string& out) {
  replyFailure(out, error::kIllegalPath, "The directory is illegal.");
  return false;
}

}  // namespace brelvok::robot::slam
