// The planner library's asynchronous logger, which the planner front ends log through. Any thread
// may log. Records are dropped until the planner library has started the logger, and again once the
// process exits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace logging {

enum class LogLevel : int { kTrace, kDebug, kInfo, kWarning, kError };

struct LogMessage {
  LogLevel level;
  const char* file;
  int line;
  std::string text;
  std::chrono::system_clock::time_point time;
};

struct LogConfig {
  static std::string dateFormat_;  // Defined by the planner library.

  std::string directory = "logs";
  LogLevel minimumLevel = LogLevel::kInfo;
  // Only the planner library's writers give these a meaning.
  bool formatFlags[4] = {true, true, true, true};
  bool outputFlag = true;
  int fileLimits[2] = {7, 5};
};

class Logger {
 public:
  // Inline, so that this library and the planner library share the one instance.
  static Logger& getInstance() {
    static Logger instance;
    return instance;
  }

  // Defined by the planner library. Its writers keep taking records after a stop is requested,
  // until the queue is empty.
  void start();

  void log(LogLevel level, const char* file, int line, std::string text) {
    if (!running_ || level < config_.minimumLevel) return;
    std::lock_guard lock(queueMutex_);
    // The writers may have ended, and the destructor would wait for this record for ever.
    if (stopRequested_) return;
    queue_.push_back({level, file, line, std::move(text), std::chrono::system_clock::now()});
    wakeWriters_.notify_one();
  }

 private:
  Logger() { LogConfig::dateFormat_ = "%Y-%m-%d"; }

  ~Logger() {
    if (!running_) return;
    {
      std::lock_guard lock(controlMutex_);
      stopRequested_ = true;
      wakeWriters_.notify_all();
    }
    while (!isDrained()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The first call did not hold queueMutex_, so a writer about to wait can have missed it.
    wakeWriters_.notify_all();
    for (std::thread& writer : writers_) {
      if (writer.joinable()) writer.join();
    }
    running_ = false;
  }

  bool isDrained() {
    std::lock_guard lock(queueMutex_);
    return queue_.empty();
  }

  LogConfig config_;
  std::shared_ptr<void> output_;
  std::mutex controlMutex_;
  std::mutex queueMutex_;
  std::condition_variable wakeWriters_;
  std::thread writers_[2];
  std::deque<LogMessage> queue_;  // Guarded by queueMutex_.
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> running_{false};
};

// Collects one record and queues it on destruction. `file` must outlive the record.
class LogStream : public std::ostringstream {
 public:
  LogStream(LogLevel level, const char* file, int line) : level_(level), file_(file), line_(line) {}

  ~LogStream() override {
    try {
      Logger::getInstance().log(level_, file_, line_, str());
    } catch (...) {
      // Losing a record is better than ending the process.
    }
  }

 private:
  LogLevel level_;
  const char* file_;
  int line_;
};

}  // namespace logging
