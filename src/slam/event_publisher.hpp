// Hands events to the host on a thread of its own, one at a time and in the order in which they
// were posted. So no caller waits for the host's publisher, or holds a lock that it may need.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace brelvok::robot::slam {

class EventPublisher {
 public:
  using Sink = std::function<void(const std::string& event)>;

  // `sink` must not throw.
  explicit EventPublisher(Sink sink);
  // Publishes what is still queued, then ends the thread.
  ~EventPublisher();
  EventPublisher(const EventPublisher&) = delete;
  EventPublisher& operator=(const EventPublisher&) = delete;

  void post(std::string event);
  // Returns once every event posted before it has been published. On the thread itself, at once.
  void flush();

 private:
  void publishAll();

  const Sink sink_;
  std::mutex mutex_;  // Guards all that follows but the thread, and is never held over the sink.
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  uint64_t posted_ = 0;
  uint64_t published_ = 0;
  bool isEnding_ = false;
  std::thread thread_;  // Last, so that it starts once the rest is built.
};

}  // namespace brelvok::robot::slam
