// Reads a log configuration and owns the loggers that it describes. One thread at a time. The
// functions of log.hpp keep the one that the process uses.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brelvok/common/any.hpp"
#include "brelvok/common/log/log_policy.hpp"
#include "brelvok/common/log/log_store.hpp"
#include "brelvok/common/log/logger.hpp"

namespace brelvok::common {

class LogInitor {
 public:
  // Takes the arguments of LogInit. A broken configuration throws and leaves no logger.
  void Init(const std::string& fileName, bool stdoutDefault);

  // The steps of Init: one of the first two, then the third.
  void ParseConf(Any conf);
  void SetStdoutPolicy();
  void InitLogger();

  Logger* GetLogger(const std::string& name);

  // The store entries as they were read, with defaults and ranges applied.
  const std::vector<LogStorePolicyPtr>& GetStorePolicies() const { return storePolicies_; }

  // Releases the stores. The loggers are no longer handed out, but live on, silent.
  void Final();

  // Around a fork: BeforeFork lets every store write out what it holds and keeps its locks, so that
  // no line reaches a store until AfterFork releases them, in both processes. Neither throws.
  void BeforeFork();
  void AfterFork(bool isChild);

 private:
  std::set<std::string> enabledStores_;
  std::vector<LogPolicyPtr> policies_;
  std::vector<LogStorePolicyPtr> storePolicies_;
  std::map<std::string, LogStorePtr> stores_;  // Null for a name that no entry has.
  std::map<std::string, std::shared_ptr<Logger>> loggers_;
  std::vector<std::shared_ptr<Logger>> silenced_;
};

}  // namespace brelvok::common
