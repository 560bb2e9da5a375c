/*
 * Matches replies to the requests that wait for them. SendRequest files a future under the request
 * id, and ResponseFunc, called by the channel, takes it out of the same queue and completes it.
 * Init has to come first, as it creates both queue and channel.
 */
#include "brelvok/robot/client/client_stub.hpp"

#include "brelvok/robot/channel/channel_labor.hpp"
#include "common/print.hpp"

namespace brelvok::robot {
namespace {

constexpr int32_t kReplyQueueLength = 10;

}  // namespace

void ClientStub::Init(const std::string& serviceName) {
  futures_ = std::make_shared<RequestFutureQueue>();
  labor_ = std::make_shared<ClientChannelLabor<Request_, Response_>>();
  // Keeps a bare `this`, so the stub must stay in place while the channel can still call it.
  const auto handler = [this](const void* sample) { ResponseFunc(sample); };
  labor_->InitChannel(serviceName, handler, kReplyQueueLength);
}

bool ClientStub::Send(const Request_& request, int64_t waitMicrosec) {
  return labor_->Send(request, waitMicrosec);
}

RequestFuturePtr ClientStub::SendRequest(const Request_& request, int64_t waitMicrosec) {
  const int64_t id = request.header().identity().id();
  auto future = std::make_shared<RequestFuture>(id);
  // Registered before the write, since the reply may come at once.
  if (!future->SetQueue(futures_)) {
    common::PrintLine(std::cout, "future set queue error. requestId:" + std::to_string(id));
    return nullptr;
  }
  if (!Send(request, waitMicrosec)) {
    common::PrintLine(std::cout, "send request error. requestId:" + std::to_string(id));
    futures_->Remove(id);
    return nullptr;
  }
  return future;
}

void ClientStub::ResponseFunc(const void* sample) {
  const auto& response = *static_cast<const Response_*>(sample);
  // Get also removes the entry, so a second reply, or one that comes after the timeout, finds
  // nothing and is dropped.
  if (const RequestFuturePtr future = futures_->Get(response.header().identity().id())) {
    future->Ready(std::make_shared<Response_>(response));
  }
}

}  // namespace brelvok::robot
