/*
 * Holds the settings of one logger and of one store as plain values, with a Dump of each to
 * standard output for diagnosis.
 */
#include "brelvok/common/log/log_policy.hpp"

#include <utility>

#include "brelvok/common/string_tool.hpp"
#include "common/print.hpp"

namespace brelvok::common {

// The parameters hide the members of the same name, so each std::move takes from the parameter.
LogPolicy::LogPolicy(std::string name, LogLevelCode level, std::string store)
    : name(std::move(name)), level(level), store(std::move(store)) {}

void LogPolicy::Dump() const {
  // Prints the level through ToString, as GetLogLevelDesc would throw for a level out of range.
  PrintLine(std::cout,
            "LogPolicy: { Tag:" + name + ", Level:" + ToString(level) + ", Store:" + store + " }");
}

// Stores the values as given. The limits on file number, size and write interval are applied where
// the configuration is read, so a policy built directly may lie outside them.
LogStorePolicy::LogStorePolicy(std::string name, LogStoreType type, int32_t fileNumber,
                               int64_t fileSize, int64_t fileWriteInter, int32_t cpuId,
                               std::string fileName, std::string directory)
    : name(std::move(name)),
      type(type),
      fileNumber(fileNumber),
      fileSize(fileSize),
      fileWriteInter(fileWriteInter),
      cpuId(cpuId),
      fileName(std::move(fileName)),
      directory(std::move(directory)) {}

void LogStorePolicy::Dump() const {
  PrintLine(std::cout,
            "LogStorePolicy: { Name:" + name + ", Type:" + ToString(type) +
                ", MaxFileNumber:" + ToString(fileNumber) + ", MaxFileSize:" + ToString(fileSize) +
                ", WriteInter:" + ToString(fileWriteInter) + ", CpuId:" + ToString(cpuId) +
                ", FileName:" + fileName + ", Directory:" + directory + "}");
}

}  // namespace brelvok::common
