/*
 * Hands one reply from the channel's callback to the thread that waits for it, and keeps the table
 * of open requests. An entry leaves the table when its reply arrives, when the wait times out or
 * when the send fails. The table owns its futures, while a future refers back only weakly, so
 * neither keeps the other alive.
 */
#include "brelvok/robot/client/request_future.hpp"

#include <utility>

#include "robot/client/wait_until.hpp"

namespace brelvok::robot {

using common::LockGuard;

bool RequestFuture::SetQueue(const std::shared_ptr<RequestFutureQueue>& queue) {
  queue_ = queue;
  // Needs a future already owned by a shared_ptr. False means the id is taken, and the earlier
  // entry stays.
  return queue->Put(requestId_, shared_from_this());
}

std::shared_ptr<Response_> RequestFuture::GetResponse(int64_t timeoutMicrosec) {
  const LockGuard guard(readied_);
  if (timeoutMicrosec < 1) {
    while (!ready_) readied_.Wait(0);
  } else if (!WaitUntil(readied_, timeoutMicrosec, [this] { return ready_; })) {
    // A late reply then finds no future. response_ is still null here, which Exchange reports as a
    // timeout.
    if (const auto queue = queue_.lock()) queue->Remove(requestId_);
  }
  return response_;
}

void RequestFuture::Ready(const std::shared_ptr<Response_>& response) {
  {
    const LockGuard guard(readied_);
    if (ready_) return;
    ready_ = true;
    response_ = response;
  }
  // Outside the lock, or the waiter would wake only to block on it.
  readied_.Notify();
}

bool RequestFuture::IsReady() const {
  const LockGuard guard(readied_);
  return ready_;
}

RequestFuturePtr RequestFutureQueue::Get(int64_t requestId) {
  const LockGuard guard(mutex_);
  auto entry = futures_.extract(requestId);
  return entry ? std::move(entry.mapped()) : nullptr;
}

bool RequestFutureQueue::Put(int64_t requestId, const RequestFuturePtr& future) {
  const LockGuard guard(mutex_);
  return futures_.try_emplace(requestId, future).second;
}

void RequestFutureQueue::Remove(int64_t requestId) {
  const LockGuard guard(mutex_);
  futures_.erase(requestId);
}

size_t RequestFutureQueue::Size() const {
  const LockGuard guard(mutex_);
  return futures_.size();
}

}  // namespace brelvok::robot
