#include "slam/event_publisher.hpp"

namespace brelvok::robot::slam {

EventPublisher::EventPublisher(Sink sink)
    : sink_(std::move(sink)), thread_(&EventPublisher::publishAll, this) {}

EventPublisher::~EventPublisher() {
  {
    std::lock_guard lock(mutex_);
    isEnding_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

EventPublisher::Number EventPublisher::post(std::string event) {
  Number number = 0;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
    number = ++posted_;
  }
  changed_.notify_all();
  return number;
}

void EventPublisher::awaitPublished(Number number) {
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return published_ >= number; });
}

void EventPublisher::flush() {
  if (std::this_thread::get_id() == thread_.get_id()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return published_ == posted_; });
}

void EventPublisher::publishAll() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return isEnding_ || !queue_.empty(); });
    if (queue_.empty()) return;
    const std::string event = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    sink_(event);
    lock.lock();
    ++published_;
    changed_.notify_all();
  }
}

}  // namespace brelvok::robot::slam
