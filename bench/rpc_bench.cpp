// A sport call's round trip, against a client on Cyclone's C API alone and the same server process.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "bounds.hpp"
#include "brelvok/robot/rk7/sport_client.hpp"
#include "brelvok_api/rpc.h"
#include "peer/bare_participant.hpp"
#include "support/dds.hpp"
#include "support/peer.hpp"
#include "support/wait.hpp"

namespace mervick::bench {
namespace {

constexpr char kRequestTopic[] = "rt/api/sport/request";
constexpr char kResponseTopic[] = "rt/api/sport/response";
constexpr int64_t kBalanceStandApi = 1002;
constexpr int kCallsPerRound = 500;

// The least that a blocking call needs: Cyclone's thread wakes the caller.
class BareClient {
 public:
  BareClient() : participant_(test::leasedDomain()) {
    writer_ = participant_.createWriter(kRequestTopic, brelvok_api_msg_dds__Request__desc);
    participant_.createReader(
        kResponseTopic, brelvok_api_msg_dds__Response__desc, [this](const void* sample) {
          const auto& reply = *static_cast<const brelvok_api_msg_dds__Response_*>(sample);
          {
            const std::lock_guard lock(mutex_);
            answered_ = reply.header.identity.id;
          }
          replied_.notify_one();
        });
  }

  bool call() {
    char parameter[] = "";
    brelvok_api_msg_dds__Request_ request{};
    request.header.identity = {++lastId_, kBalanceStandApi};
    request.parameter = parameter;
    test::checked(dds_write(writer_, &request));
    std::unique_lock lock(mutex_);
    return replied_.wait_for(lock, std::chrono::seconds(1), [&] { return answered_ == lastId_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable replied_;
  int64_t answered_ = 0;  // Guarded by mutex_.
  int64_t lastId_ = 0;
  test::BareParticipant participant_;
  dds_entity_t writer_ = 0;
};

// Each client exists only for its own round, or it would have to drop the other's replies.
template <typename Call>
double medianRoundTrip(Call call) {
  if (!test::eventually(call)) throw std::runtime_error("the server was not found");
  std::vector<double> seconds(kCallsPerRound);
  for (double& roundTrip : seconds) {
    roundTrip = secondsOf([&] {
      if (!call()) throw std::runtime_error("a call was not answered");
    });
  }
  return median(seconds);
}

void SportCallAgainstBareClient(benchmark::State& state) {
  const test::LoopbackDds dds;
  const test::Peer server;
  const Side ours = [] {
    brelvok::robot::rk7::SportClient client(/*enableLease=*/false);
    client.Init();
    return medianRoundTrip([&] { return client.BalanceStand() == 0; });
  };
  const Side bare = [] {
    BareClient client;
    return medianRoundTrip([&] { return client.call(); });
  };
  expectRatioAtMost(state, 1.5, ours, bare);
}
BENCHMARK(SportCallAgainstBareClient)->Iterations(kRounds);

}  // namespace
}  // namespace mervick::bench
