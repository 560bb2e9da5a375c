// The records that the log configuration is read into. Plain values, which nothing changes once the
// log system is built, so any thread may read them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brelvok/common/log/log_decl.hpp"

namespace brelvok::common {

// One logger.
struct LogPolicy {
  LogPolicy() = default;
  LogPolicy(std::string name, LogLevelCode level, std::string store);

  // Prints one line to standard output.
  void Dump() const;

  std::string name;
  LogLevelCode level = kLogNone;
  std::string store;  // The name of a LogStorePolicy.
};

// One place that lines go to.
struct LogStorePolicy {
  LogStorePolicy() = default;
  LogStorePolicy(std::string name, LogStoreType type, int32_t fileNumber, int64_t fileSize,
                 int64_t fileWriteInter, int32_t cpuId, std::string fileName,
                 std::string directory);

  // Prints one line to standard output.
  void Dump() const;

  std::string name;
  LogStoreType type = kLogStoreStdout;
  int32_t fileNumber = 2;                // How many files are kept, the live one included.
  int64_t fileSize = 100 * 1024 * 1024;  // The size in bytes at which the live file is rotated.
  int64_t fileWriteInter = 100'000;      // The writer thread's period in microseconds.
  int32_t cpuId = -1;                    // The writer thread's processor; negative for any.
  std::string fileName;                  // Both normalised, and empty when not given.
  std::string directory;
};

using LogPolicyPtr = std::shared_ptr<LogPolicy>;
using LogStorePolicyPtr = std::shared_ptr<LogStorePolicy>;

}  // namespace brelvok::common
