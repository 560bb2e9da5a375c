// The two loggers, the basic-data object and the global record.
#include "graph/logging.hpp"
#include "host/basic_data.hpp"
#include "host/global_info.hpp"
#include "host/log_stream.hpp"
#include "sim/robot.hpp"
#include "text.hpp"

using mervick::sim::robot;
using mervick::sim::words;

GlobalInfo globalInfo;

LogStream::LogStream(BVLogLevel level) : level_(level) {}

// An exception that leaves a destructor ends the process, so neither a "log" script nor onLog may
// throw.
LogStream::~LogStream() {
  const int level = static_cast<int>(level_);
  const std::string line = text_.str();
  robot().call("log", words(level, line));
  if (const auto onLog = robot().callbacks().onLog) onLog(level, line);
}

namespace brelvok::robot::slam {

using mervick::sim::robot;

void BasicData::controlRequestSend(std::string type, std::string text, int typeId, bool state) {
  robot().call("controlRequestSend", words(type, text, typeId, state));
  // Runs on the requesting thread, so the handler can report the door's outcome before this
  // returns. It does not receive `text`.
  if (const auto onRequest = robot().callbacks().onSwitchRequest) onRequest(type, typeId, state);
}

void BasicData::pubSlamKeyInfoMsg(const std::string& json) {
  robot().call("pubSlamKeyInfoMsg", json);
  if (const auto onEvent = robot().callbacks().onEvent) onEvent(json);
}

}  // namespace brelvok::robot::slam

namespace logging {
namespace {

void write(const LogMessage& record) {
  robot().call("plannerLog", words(static_cast<int>(record.level), record.text));
  if (const auto onLog = robot().callbacks().onLog) {
    // The host has fewer levels: a planner warning, 3 in the "plannerLog" call, reaches onLog as
    // 0, an error as 2.
    const auto level = record.level >= LogLevel::kError ? BVLogLevel::kError : BVLogLevel::kInfo;
    onLog(static_cast<int>(level), "planner: " + record.text);
  }
}

}  // namespace

std::string LogConfig::dateFormat_;

void Logger::start() {
  std::lock_guard control(controlMutex_);
  // A second start would assign to threads that are still joinable, which ends the process.
  if (running_) return;
  // The writers take turns, which keeps the records in order.
  const auto turn = std::make_shared<std::mutex>();
  for (std::thread& writer : writers_) {
    writer = std::thread([this, turn] {
      for (;;) {
        std::lock_guard myTurn(*turn);
        std::unique_lock lock(queueMutex_);
        wakeWriters_.wait(lock, [this] { return stopRequested_ || !queue_.empty(); });
        // Empty after the wait means that a stop was requested, so what was queued before it is
        // still written.
        if (queue_.empty()) return;
        const LogMessage record = std::move(queue_.front());
        queue_.pop_front();
        // Released before writing, so other threads can log meanwhile, and so can the onLog
        // handler itself.
        lock.unlock();
        write(record);
      }
    });
  }
  // Set last: log() drops records until both writers exist.
  running_ = true;
}

}  // namespace logging
