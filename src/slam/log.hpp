// One line to the host's logger, from its pieces.
#pragma once

#include "host/log_stream.hpp"

namespace brelvok::robot::slam {

template <typename... Pieces>
void logLine(BVLogLevel level, const Pieces&... pieces) {
  LogStream line(level);
  (line << ... << pieces);
}

template <typename... Pieces>
void logInfo(const Pieces&... pieces) {
  logLine(BVLogLevel::kInfo, pieces...);
}

template <typename... Pieces>
void logError(const Pieces&... pieces) {
  logLine(BVLogLevel::kError, pieces...);
}

}  // namespace brelvok::robot::slam
