// The transport of one RPC client: it writes requests and hands each reply to the request with the
// same id. It sees the replies to every client of its service, and drops those it does not wait
// for.
//
// One thread calls Init; after that any number of threads may send at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "brelvok/robot/client/request_future.hpp"

namespace brelvok::robot {

template <typename SEND, typename RECV>
class ChannelLabor;

class ClientStub {
 public:
  ClientStub() = default;
  ClientStub(const ClientStub&) = delete;
  ClientStub& operator=(const ClientStub&) = delete;

  // Call it once. Throws what ChannelFactory throws.
  void Init(const std::string& serviceName);

  // True when the request was written. Part of `waitMicrosec` may go to waiting for the service.
  bool Send(const Request_& request, int64_t waitMicrosec);
  // The same, for a request that has a reply. Null, after a line on standard output, when the id is
  // already pending or the write failed.
  RequestFuturePtr SendRequest(const Request_& request, int64_t waitMicrosec);

  // How many requests wait for their reply.
  size_t GetPendingCount() const { return futures_->Size(); }

  // The reply channel's handler: `sample` points to a Response_.
  void ResponseFunc(const void* sample);

 private:
  std::shared_ptr<RequestFutureQueue> futures_;
  // After futures_, so that replies stop before the table goes.
  std::shared_ptr<ChannelLabor<Request_, Response_>> labor_;
};

}  // namespace brelvok::robot
