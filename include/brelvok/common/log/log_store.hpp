// The sinks behind the loggers, one class for each store type. Any number of threads may append at
// once. log_writer.hpp tells when each lets its text out.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "brelvok/common/log/log_keeper.hpp"
#include "brelvok/common/log/log_writer.hpp"

namespace brelvok::common {

class LogStore {
 public:
  virtual ~LogStore() = default;

  // Takes one whole line with its line end. Reports no failure to the caller.
  virtual void Append(const std::string& text) = 0;

  // As LogWriter's. A store that holds no lock and no text has nothing to do.
  virtual void BeforeFork() {}
  virtual void AfterFork(bool /*isChild*/) {}
};

using LogStorePtr = std::shared_ptr<LogStore>;

// A store that hands every line to a writer of its own.
template <typename Writer>
class LogWriterStore : public LogStore {
 public:
  LogWriterStore() = default;
  explicit LogWriterStore(LogKeeperPtr keeper) : writer_(std::move(keeper)) {}

  void Append(const std::string& text) override { writer_.Write(text); }
  void BeforeFork() override { writer_.BeforeFork(); }
  void AfterFork(bool isChild) override { writer_.AfterFork(isChild); }

 private:
  Writer writer_;
};

using LogStdoutStore = LogWriterStore<LogStdoutWriter>;
using LogStderrStore = LogWriterStore<LogStderrWriter>;
using LogFileStore = LogWriterStore<LogBufferWriter>;
using LogFileAsyncStore = LogWriterStore<LogAsyncBufferWriter>;

}  // namespace brelvok::common
