#include <gmock/gmock.h>
#include <unistd.h>

#include "brelvok/common/os.hpp"
#include "brelvok/robot/client/lease_client.hpp"
#include "brelvok/robot/rk7/sport_client.hpp"
#include "robot/rpc_fixture.hpp"
#include "support/matchers.hpp"

namespace brelvok::robot {
namespace {

using namespace mervick::test;
using mervick::test::HasFields;
using testing::_;
using testing::HasSubstr;

class LeaseTest : public RpcTest {
 protected:
  // Skips the requests for other APIs: a loaded machine may make the client repeat itself.
  Peer::Request nextLeaseRequest(int64_t api) {
    while (true) {
      const Peer::Request request = peer.nextRequest("sport_lease");
      if (request.api == api) return request;
    }
  }

  int64_t leaseOfACall(rk7::SportClient& client) {
    EXPECT_EQ(client.Sit(), 0);
    return peer.nextRequest().lease;
  }
};

TEST_F(LeaseTest, IsAppliedForRenewedLostAndAppliedForAgain) {
  rk7::SportClient client(/*enableLease=*/true);
  client.Init();
  connect(client);
  client.WaitLeaseApplied();

  const std::string context =
      common::OsHelper::Instance()->GetHostname() + "/rpc_test/" + std::to_string(getpid());
  EXPECT_THAT(output(), HasSubstr("name:sport_lease, lease context name:" + context + "\n"));
  EXPECT_THAT(nextLeaseRequest(101),
              HasFields(_, _, 0, 0, false, 0, R"({"name":")" + context + "\"}"));

  const int64_t first = leaseOfACall(client);
  EXPECT_THAT(output(), HasSubstr("applied lease id:" + std::to_string(first) + ", term:100000\n"));
  for (int renewal = 0; renewal < 2; ++renewal) {
    EXPECT_THAT(nextLeaseRequest(102), HasFields(_, _, first, 0, false, 0, ""));
  }

  peer.run("revoke");
  EXPECT_EQ(nextLeaseRequest(101).lease, 0);
  EXPECT_THAT(output(), HasSubstr("call renewal lease error. ret:3206\n"));
  client.WaitLeaseApplied();
  EXPECT_GT(leaseOfACall(client), first);
}

TEST_F(LeaseTest, NoOtherRenewalFailureEndsIt) {
  peer.run("answer 102 3202");
  LeaseClient lease("sport_lease");
  lease.Init();
  ASSERT_TRUE(getsPrinted("call renewal lease error. ret:3202\n", 2));
  EXPECT_TRUE(lease.Applied());
  EXPECT_EQ(timesPrinted("applied lease id:"), 1u);
}

TEST_F(LeaseTest, ApplyingGoesOnUntilAReplyGrantsOne) {
  const std::pair<std::string, std::string> refusals[] = {
      {R"(3207 {"id":5,"term":1})", "call apply lease error. ret:3207\n"},
      {R"(0 {"id":5})", "data from json error.\n"},
      {R"(0 {"id":0,"term":9000000000})", "applied lease id:0, term:9000000000\n"},
  };
  peer.run("answer 101 3207");
  LeaseClient lease("sport_lease");
  lease.Init();
  for (const auto& [answer, line] : refusals) {
    peer.run("answer 101 " + answer);
    ASSERT_TRUE(getsPrinted(line)) << line;
    EXPECT_FALSE(lease.Applied());
  }

  peer.run(R"(answer 101 0 {"id":5,"term":-1})");
  lease.WaitApplied();
  EXPECT_EQ(lease.GetId(), 5);
  EXPECT_EQ(lease.GetWaitMicrosec(), 300'000);
}

TEST_F(LeaseTest, DestructionDoesNotWaitOutThePause) {
  peer.run(R"(answer 101 0 {"id":5,"term":10000000000000})");
  LeaseClient lease("sport_lease");
  lease.Init();
  lease.WaitApplied();
  EXPECT_EQ(lease.GetWaitMicrosec(), 3'000'000'000'000);  // Over a month.
}

}  // namespace
}  // namespace brelvok::robot
