/*
 * Translates between the words of the log configuration and the level and store type codes,
 * throwing CommonException for what it does not know.
 */
#include "brelvok/common/log/log_decl.hpp"

#include "brelvok/common/exception.hpp"

namespace brelvok::common {
namespace {

// Indexed by level, so the order must match the codes from kLogNone to kLogAll.
constexpr const char* kLevelWords[kLogAll + 1] = {"NONE",    "CRIT", "FATAL", "ERROR",
                                                  "WARNING", "INFO", "DEBUG", "ALL"};

}  // namespace

// The comparison is exact, so "info" is refused; the configuration reader converts to upper case
// first.
LogLevelCode GetLogLevel(const std::string& word) {
  for (LogLevelCode level = kLogNone; level <= kLogAll; ++level) {
    if (word == kLevelWords[level]) return level;
  }
  BV_THROW(CommonException, "unknown log level desc:" + word);
}

const char* GetLogLevelDesc(LogLevelCode level) {
  if (level < kLogNone || level > kLogAll) BV_THROW(CommonException, "unknown log level");
  return kLevelWords[level];
}

LogStoreType GetLogStoreType(const std::string& word) {
  // Three spellings select the same asynchronous store.
  if (word == "FILEASYNC" || word == "ASYNCFILE" || word == "ASYNC") return kLogStoreFileAsync;
  if (word == "FILE") return kLogStoreFile;
  if (word == "STDOUT") return kLogStoreStdout;
  if (word == "STDERR") return kLogStoreStderr;
  BV_THROW(CommonException, "unknown log store type desc:" + word);
}

}  // namespace brelvok::common
