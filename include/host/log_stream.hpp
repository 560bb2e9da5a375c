// The host's line logger. The library uses it from every thread that it has, so the host's
// implementation must be thread-safe.
#pragma once

#include <sstream>

enum class BVLogLevel : int { kInfo = 0, kWarning = 1, kError = 2 };

// Collects one line, without its newline, and emits it on destruction.
class LogStream {
 public:
  explicit LogStream(BVLogLevel level);
  ~LogStream();

  template <typename T>
  LogStream& operator<<(const T& value) {
    text_ << value;
    return *this;
  }

 private:
  BVLogLevel level_;
  std::ostringstream text_;
};
