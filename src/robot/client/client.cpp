/*
 * Checks and completes a client's calls before ClientBase sends them. Calls from outside pass
 * through CheckApi, which looks up the priority given to RegistApi and adds the current lease. The
 * internal version and no-op calls skip that check and are repeated until the server answers or
 * the attempts run out.
 */
#include "brelvok/robot/client/client.hpp"

#include "brelvok/robot/client/lease_client.hpp"
#include "common/print.hpp"

namespace brelvok::robot {
namespace {

constexpr int kNoopAttempts = 10;
// With ten attempts, a silent server costs the no-op about 0.2 seconds in timeouts.
constexpr int64_t kNoopTimeoutMicrosec = 20'000;
constexpr int kVersionAttempts = 2;
constexpr int64_t kVersionTimeoutMicrosec = 1'000'000;

}  // namespace

Client::Client(const std::string& serviceName, bool enableLease) : ClientBase(serviceName) {
  if (enableLease) {
    leaseClient_ = std::make_shared<LeaseClient>(serviceName + "_lease");
    leaseClient_->Init();
  }
  // The result is dropped, so construction succeeds even if no server answers.
  Noop();
}

std::string Client::GetServerApiVersion() {
  std::string version;
  const int32_t result =
      CallUntilAnswered(kApiIdVersion, version, kVersionAttempts, kVersionTimeoutMicrosec);
  if (result != kRpcOk) {
    // The code is only printed; the caller gets just the string.
    common::PrintLine(std::cout, "call get server api version error:" + std::to_string(result));
  }
  return version;
}

int32_t Client::Noop() {
  std::string unread;
  const int32_t result = CallUntilAnswered(kApiIdNoop, unread, kNoopAttempts, kNoopTimeoutMicrosec);
  // A server that does not know the no-op has still answered, which is all that is asked here.
  return result == kRpcErrorApiNotImplemented ? kRpcOk : result;
}

int32_t Client::CallUntilAnswered(int32_t apiId, std::string& data, int attempts,
                                  int64_t timeoutMicrosec) {
  int32_t result = kRpcErrorTimeout;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    result = ClientBase::Call(apiId, "", data, /*priority=*/0, /*leaseId=*/0, timeoutMicrosec);
    // Only a failed send or a timeout is worth another attempt. Any other result, an error
    // included, came from somewhere that would not change by asking again at once.
    if (result != kRpcErrorSendRequest && result != kRpcErrorTimeout) break;
  }
  return result;
}

void Client::RegistApi(int32_t apiId, int32_t priority) {
  // The first registration wins: registering an id again leaves its priority as it was.
  priorities_.try_emplace(apiId, priority);
}

int32_t Client::CheckApi(int32_t apiId, int32_t& priority, int64_t& leaseId) const {
  priority = 0;
  leaseId = 0;
  // Internal ids need no registration and go out with priority 0 and lease 0.
  if (apiId <= kLastInternalApiId) return kRpcOk;

  const auto registered = priorities_.find(apiId);
  if (registered == priorities_.end()) return kRpcErrorApiNotRegistered;
  priority = registered->second;
  // Read anew for each call, as the lease client holds the current id. Without one it stays 0.
  if (leaseClient_ != nullptr) leaseId = leaseClient_->GetId();
  return kRpcOk;
}

void Client::WaitLeaseApplied() {
  if (leaseClient_ != nullptr) leaseClient_->WaitApplied();
}

template <typename... Payload>
int32_t Client::CallRegistered(int32_t apiId, Payload&... payload) {
  int32_t priority = 0;
  int64_t leaseId = 0;
  const int32_t result = CheckApi(apiId, priority, leaseId);
  // A refused call sends nothing and leaves the caller's output as it was.
  if (result != kRpcOk) return result;
  return ClientBase::Call(apiId, payload..., priority, leaseId);
}

int32_t Client::Call(int32_t apiId, const std::string& parameter, std::string& data) {
  return CallRegistered(apiId, parameter, data);
}

int32_t Client::Call(int32_t apiId, const std::string& parameter) {
  return CallRegistered(apiId, parameter);
}

int32_t Client::Call(int32_t apiId, const std::vector<uint8_t>& binary,
                     std::vector<uint8_t>& data) {
  return CallRegistered(apiId, binary, data);
}

int32_t Client::Call(int32_t apiId, const std::vector<uint8_t>& binary) {
  return CallRegistered(apiId, binary);
}

int32_t Client::Call(int32_t apiId, const std::string& parameter,
                     const std::vector<uint8_t>& binary) {
  return CallRegistered(apiId, parameter, binary);
}

}  // namespace brelvok::robot
