// The base of a service's client: its registered APIs with their priorities, and its lease if it
// asked for one.
//
// One thread constructs it and registers the APIs. After that any number of threads may call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "brelvok/robot/client/client_base.hpp"

namespace brelvok::robot {

class LeaseClient;

class Client : public ClientBase {
 public:
  // Ends with a Noop, whose result does not matter.
  Client(const std::string& serviceName, bool enableLease);

  void SetApiVersion(const std::string& version) { apiVersion_ = version; }
  const std::string& GetApiVersion() const { return apiVersion_; }

  // A failure is printed on standard output. Empty when no reply came.
  std::string GetServerApiVersion();

  // 0 when the service answers, also if it does not know the probe. Gives up after about 0.3 s.
  int32_t Noop();

  // The first priority of an id stays.
  void RegistApi(int32_t apiId, int32_t priority);
  // Gives the priority and the lease id that a call would carry, or kRpcErrorApiNotRegistered.
  int32_t CheckApi(int32_t apiId, int32_t& priority, int64_t& leaseId) const;

  // Blocks, without limit, until the lease is held. Returns at once for a client without one.
  void WaitLeaseApplied();

  // As in ClientBase, after CheckApi: the forms with `data` wait for a reply.
  int32_t Call(int32_t apiId, const std::string& parameter, std::string& data);
  int32_t Call(int32_t apiId, const std::string& parameter);
  int32_t Call(int32_t apiId, const std::vector<uint8_t>& binary, std::vector<uint8_t>& data);
  int32_t Call(int32_t apiId, const std::vector<uint8_t>& binary);
  int32_t Call(int32_t apiId, const std::string& parameter, const std::vector<uint8_t>& binary);

 private:
  template <typename... Payload>
  int32_t CallRegistered(int32_t apiId, Payload&... payload);
  int32_t CallUntilAnswered(int32_t apiId, std::string& data, int attempts,
                            int64_t timeoutMicrosec);

  std::string apiVersion_;
  std::unordered_map<int32_t, int32_t> priorities_;  // By API id.
  std::shared_ptr<LeaseClient> leaseClient_;         // Null for a client without a lease.
};

}  // namespace brelvok::robot
