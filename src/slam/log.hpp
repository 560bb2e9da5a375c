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
// which is logged behind `prefix`. A repeated call passes `hasLogged`, so that only its first throw
// is logged.
template <typename Step>
bool succeeds(const char* prefix, Step step, bool* hasLogged = nullptr) {
  const auto report = [&](const char* what) {
    if (hasLogged != nullptr && *hasLogged) return;
    logError(prefix, what);
    if (hasLogged != nullptr) *hasLogged = true;
  };
  try {
    return step();
  } catch (const std::exception& exception) {
    report(exception.what());
  } catch (...) {
    report("unknown exception");
  }
  return false;
}

}  // namespace brelvok::robot::slam
