/*
 * Builds a request from an API id and a payload, sends it through the stub and returns a status
 * code. Calls that hand back a reply go through Exchange, which blocks on a future until the
 * answer comes or time runs out. The remaining overloads end in one that sets noreply and returns
 * after the write. SetHeader gives each request the id by which its reply is later found.
 */
#include "brelvok/robot/client/client_base.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "brelvok/common/time/time_tool.hpp"
#include "robot/client/request_id.hpp"

namespace brelvok::robot {

ClientBase::ClientBase(const std::string& serviceName) { stub_.Init(serviceName); }

// A negative value is ignored and the former limit stays. Zero is accepted, and for a call with a
// reply it means waiting without limit, since RequestFuture::GetResponse treats anything below 1
// so.
void ClientBase::SetTimeout(int64_t microseconds) {
  if (microseconds >= 0) timeoutMicrosec_ = microseconds;
}

void ClientBase::SetTimeout(float seconds) {
  constexpr int64_t kLongest = std::numeric_limits<int64_t>::max();
  const float microseconds = std::trunc(seconds * 1'000'000.0f);
  // As a float, kLongest rounds up to 2^63, so this catches every value too large for the cast
  // below, which would be undefined. 1.5f passes it and becomes 1500000.
  if (microseconds >= static_cast<float>(kLongest)) {
    SetTimeout(kLongest);
  } else if (microseconds >= 0) {  // Not NaN either.
    SetTimeout(static_cast<int64_t>(microseconds));
  }
}

void ClientBase::SetHeader(RequestHeader_& header, int32_t apiId, int64_t leaseId, int32_t priority,
                           bool noreply) {
  // Shared by all clients in the process. Two calls that both read time 500 get 500 and 501.
  static RequestIds ids;
  header.identity().id(ids.Next(static_cast<int64_t>(common::GetCurrentMonotonicTimeNanosecond())));
  header.identity().api_id(apiId);
  header.lease().id(leaseId);
  header.policy().priority(priority);
  header.policy().noreply(noreply);
}

template <typename Output>
int32_t ClientBase::Exchange(const Request_& request, int64_t timeoutMicrosec,
                             Output& (Response_::*part)(), Output& output) {
  // The full limit applies to the send and then afresh to the wait, so a call can outlast
  // timeoutMicrosec.
  const RequestFuturePtr future = stub_.SendRequest(request, timeoutMicrosec);
  if (future == nullptr) return kRpcErrorSendRequest;

  const std::shared_ptr<Response_> response = future->GetResponse(timeoutMicrosec);
  if (response == nullptr) return kRpcErrorTimeout;
  if (response->header().identity().api_id() != request.header().identity().api_id()) {
    return kRpcErrorApiMismatch;
  }
  // Filled even when the status below is an error, but left alone by the earlier returns.
  output = std::move((*response.*part)());
  return response->header().status().code();
}

int32_t ClientBase::Call(int32_t apiId, const std::string& parameter, std::string& data,
                         int32_t priority, int64_t leaseId) {
  return Call(apiId, parameter, data, priority, leaseId, timeoutMicrosec_);
}

int32_t ClientBase::Call(int32_t apiId, const std::vector<uint8_t>& binary,
                         std::vector<uint8_t>& data, int32_t priority, int64_t leaseId) {
  Request_ request;
  request.binary(binary);
  SetHeader(request.header(), apiId, leaseId, priority, /*noreply=*/false);
  return Exchange(request, timeoutMicrosec_, &Response_::binary, data);
}

int32_t ClientBase::Call(int32_t apiId, const std::string& parameter, std::string& data,
                         int32_t priority, int64_t leaseId, int64_t timeoutMicrosec) {
  Request_ request;
  request.parameter(parameter);
  SetHeader(request.header(), apiId, leaseId, priority, /*noreply=*/false);
  return Exchange(request, timeoutMicrosec, &Response_::data, data);
}

int32_t ClientBase::Call(int32_t apiId, const std::string& parameter, int32_t priority,
                         int64_t leaseId) {
  return Call(apiId, parameter, std::vector<uint8_t>(), priority, leaseId);
}

int32_t ClientBase::Call(int32_t apiId, const std::vector<uint8_t>& binary, int32_t priority,
                         int64_t leaseId) {
  return Call(apiId, std::string(), binary, priority, leaseId);
}

int32_t ClientBase::Call(int32_t apiId, const std::string& parameter,
                         const std::vector<uint8_t>& binary, int32_t priority, int64_t leaseId) {
  Request_ request;
  SetHeader(request.header(), apiId, leaseId, priority, /*noreply=*/true);
  request.parameter(parameter);
  request.binary(binary);
  // kRpcOk tells only that the request was sent, not that the service carried it out.
  return stub_.Send(request, timeoutMicrosec_) ? kRpcOk : kRpcErrorSendRequest;
}

}  // namespace brelvok::robot
