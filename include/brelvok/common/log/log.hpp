// The process's log system: named loggers, configured by one JSON file (docs/configuration.md).
// Any thread may call these. They print their failures to standard output.
//
//   if (Logger* logger = GetLogger("/brelvok/dds")) logger->Log(kLogInfo, "domainId:", 0);
#pragma once

#include <string>

#include "brelvok/common/log/log_decl.hpp"
#include "brelvok/common/log/logger.hpp"

namespace brelvok::common {

// Builds the log system from `fileName`, unless it exists already. The empty name stands for
// "default_logconf.json" beside the executable. Only when that file has nothing to read does
// `stdoutDefault` count: it then sends everything to standard output.
void LogInit(const std::string& fileName, bool stdoutDefault);

// The logger configured for `name` or its nearest ancestor, "/" last. Null when there is none or
// the configuration is broken. Builds the log system from the default file if there is none, in
// silence. Never throws. The logger stays safe to call for ever, from any thread.
Logger* GetLogger(const std::string& name);

// Writes out what the stores hold and silences every logger handed out so far. The next LogInit or
// GetLogger starts afresh. It runs by itself at exit, after the host's static objects are gone.
void LogFinal();

}  // namespace brelvok::common
