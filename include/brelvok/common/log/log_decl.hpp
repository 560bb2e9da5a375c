// The log levels and store types, and the words for them. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace brelvok::common {

// A line is written when its level is at most its logger's.
using LogLevelCode = int32_t;
inline constexpr LogLevelCode kLogNone = 0;
inline constexpr LogLevelCode kLogCrit = 1;
inline constexpr LogLevelCode kLogFatal = 2;
inline constexpr LogLevelCode kLogError = 3;
inline constexpr LogLevelCode kLogWarning = 4;
inline constexpr LogLevelCode kLogInfo = 5;
inline constexpr LogLevelCode kLogDebug = 6;
inline constexpr LogLevelCode kLogAll = 7;

using LogStoreType = int32_t;
inline constexpr LogStoreType kLogStoreFileAsync = 0;
inline constexpr LogStoreType kLogStoreFile = 1;
inline constexpr LogStoreType kLogStoreStdout = 2;
inline constexpr LogStoreType kLogStoreStderr = 3;

// The words are upper case and compared exactly. What is not known throws CommonException.
LogLevelCode GetLogLevel(const std::string& word);
const char* GetLogLevelDesc(LogLevelCode level);
LogStoreType GetLogStoreType(const std::string& word);

}  // namespace brelvok::common
