// The base of the DDS wrappers, which gives each its logger and its way to report an error of the
// binding. It does not change after construction, so any thread may use it.
#pragma once

#include <exception>
#include <string>

namespace brelvok::common {

class Logger;

class DdsLogger {
 public:
  DdsLogger();
  virtual ~DdsLogger() = default;
  DdsLogger(const DdsLogger&) = delete;
  DdsLogger& operator=(const DdsLogger&) = delete;

 protected:
  // Logs the kind and the message of `error` at ERROR, and gives back that text.
  std::string Report(const std::exception& error) const;

  Logger* const logger_;  // Null when none is configured.
};

}  // namespace brelvok::common
