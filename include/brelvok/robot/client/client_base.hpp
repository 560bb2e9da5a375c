// Turns a call into a request, and its reply into a result code (rpc_codes.hpp).
//
// Any number of threads may call at once. The reply queue holds ten, though, and it also sees the
// replies to other clients of the service: a reply that a burst pushes out is a time-out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brelvok/robot/client/client_stub.hpp"
#include "brelvok/robot/client/rpc_codes.hpp"

namespace brelvok::robot {

using brelvok_api::msg::dds_::RequestHeader_;

class ClientBase {
 public:
  // Needs an initialised ChannelFactory, and throws what that throws.
  explicit ClientBase(const std::string& serviceName);
  virtual ~ClientBase() = default;

  // The concrete client's own set-up. Whoever constructs the client calls it.
  virtual void Init() = 0;

  // How long a call waits for its reply; one second at first. Before that it may wait half as long,
  // but at most a second, for the service to appear. 0 does not wait for the service and waits for
  // the reply without limit. A negative value is ignored.
  void SetTimeout(int64_t microseconds);
  void SetTimeout(float seconds);

  // Gives the header a new request id: the monotonic clock in nanoseconds, raised where needed so
  // that no two in this process are equal.
  static void SetHeader(RequestHeader_& header, int32_t apiId, int64_t leaseId, int32_t priority,
                        bool noreply);

  // These wait for the reply. `data` is set whenever that is this call's, whatever its status.
  int32_t Call(int32_t apiId, const std::string& parameter, std::string& data, int32_t priority,
               int64_t leaseId);
  int32_t Call(int32_t apiId, const std::vector<uint8_t>& binary, std::vector<uint8_t>& data,
               int32_t priority, int64_t leaseId);
  int32_t Call(int32_t apiId, const std::string& parameter, std::string& data, int32_t priority,
               int64_t leaseId, int64_t timeoutMicrosec);

  // These ask for no reply, and give 0 once the request is written.
  int32_t Call(int32_t apiId, const std::string& parameter, int32_t priority, int64_t leaseId);
  int32_t Call(int32_t apiId, const std::vector<uint8_t>& binary, int32_t priority,
               int64_t leaseId);
  int32_t Call(int32_t apiId, const std::string& parameter, const std::vector<uint8_t>& binary,
               int32_t priority, int64_t leaseId);

 protected:
  const ClientStub& GetStub() const { return stub_; }

 private:
  // `output` gets the part of the reply that `part` picks.
  template <typename Output>
  int32_t Exchange(const Request_& request, int64_t timeoutMicrosec, Output& (Response_::*part)(),
                   Output& output);

  std::atomic<int64_t> timeoutMicrosec_{1'000'000};
  ClientStub stub_;
};

}  // namespace brelvok::robot
