// Hands events to the host on a thread of its own, one at a time and in the order in which they
// were posted. So no poster waits for the host's publisher, or holds a lock that it may need; a
// caller that must know an event published waits for it by its number, holding none.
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
  // The events are numbered from 1 in the order in which they are posted. 0 is none.
  using Number = uint64_t;

  // `sink` must not throw.
  explicit EventPublisher(Sink sink);
  // Publishes what is still queued, then ends the thread.
  ~EventPublisher();
  EventPublisher(const EventPublisher&) = delete;
  EventPublisher& operator=(const EventPublisher&) = delete;

  Number post(std::string event);
  // Returns once the event `number` and all before it have been published. On the thread itself,
  // which would wait for itself, at once.
  void awaitPublished(Number number);
  // Returns once no event waits, also none that the sink posted meanwhile. On the thread itself, at
  // once.
  void flush();

 private:
  void publishAll();

  const Sink sink_;
  std::mutex mutex_;  // Guards all that follows but the thread, and is never held over the sink.
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  Number posted_ = 0;
  Number published_ = 0;
  bool isEnding_ = false;
  std::thread thread_;  // Last, so that it starts once the rest is built.
};

}  // namespace brelvok::robot::slam
