// One line to the host's logger, from its pieces.
#pragma once

#include <exception>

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

// For a call to the host that no caller is there to catch: false when `step` gives false or throws,
// which is logged behind `prefix`.
template <typename Step>
bool succeeds(const char* prefix, Step step) {
  try {
    return step();
  } catch (const std::exception& exception) {
    logError(prefix, exception.what());
  } catch (...) {
    logError(prefix, "unknown exception");
  }
  return false;
}

}  // namespace brelvok::robot::slam
