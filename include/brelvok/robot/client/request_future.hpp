// A request that waits for its reply, and the table through which the reply finds it. Any thread
// may call them. A future's lock is taken before the table's, never after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "brelvok/common/lock/lock.hpp"
#include "brelvok_api/rpc.hpp"

namespace brelvok::robot {

using brelvok_api::msg::dds_::Request_;
using brelvok_api::msg::dds_::Response_;

class RequestFutureQueue;

// Must be owned by a shared pointer.
class RequestFuture : public std::enable_shared_from_this<RequestFuture> {
 public:
  explicit RequestFuture(int64_t requestId) : requestId_(requestId) {}

  int64_t GetRequestId() const { return requestId_; }

  // Registers this future, before it is shared. False when its id is already pending there.
  bool SetQueue(const std::shared_ptr<RequestFutureQueue>& queue);

  // Waits until the reply comes or the time runs out; below 1 there is no limit. Without a reply
  // it gives null and leaves the table, so that a late one is dropped.
  std::shared_ptr<Response_> GetResponse(int64_t timeoutMicrosec);

  // Only the first reply counts.
  void Ready(const std::shared_ptr<Response_>& response);

  bool IsDeferred() const { return !IsReady(); }
  bool IsReady() const;

 private:
  friend class RequestFutureTest;  // Wakes a waiter without cause.

  const int64_t requestId_;
  std::weak_ptr<RequestFutureQueue> queue_;  // Weak, because the table holds this future.

  mutable common::MutexCond readied_;
  bool ready_ = false;                   // Guarded by readied_.
  std::shared_ptr<Response_> response_;  // Guarded by readied_.
};

using RequestFuturePtr = std::shared_ptr<RequestFuture>;

class RequestFutureQueue {
 public:
  // Takes the future out of the table; null when the id is not pending.
  RequestFuturePtr Get(int64_t requestId);
  // False, with nothing changed, when the id is already pending.
  bool Put(int64_t requestId, const RequestFuturePtr& future);
  void Remove(int64_t requestId);
  size_t Size() const;

 private:
  mutable common::Mutex mutex_;
  std::unordered_map<int64_t, RequestFuturePtr> futures_;  // Guarded by mutex_.
};

}  // namespace brelvok::robot
