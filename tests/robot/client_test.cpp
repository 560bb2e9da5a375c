#include "brelvok/robot/client/client.hpp"

#include <dds/dds.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <future>
#include <limits>
#include <set>
#include <thread>

#include "brelvok/robot/channel/channel_factory.hpp"
#include "robot/client/request_id.hpp"
#include "robot/rpc_fixture.hpp"
#include "support/matchers.hpp"

namespace brelvok::robot {

using namespace mervick::test;
using namespace std::chrono_literals;

class RequestFutureTest : public testing::Test {
 protected:
  RequestFutureTest() { future->SetQueue(table); }

  void wakeWithoutCause() { future->readied_.NotifyAll(); }

  const std::shared_ptr<RequestFutureQueue> table = std::make_shared<RequestFutureQueue>();
  const RequestFuturePtr future = std::make_shared<RequestFuture>(7);
};

namespace {

using Bytes = std::vector<uint8_t>;
using mervick::test::HasFields;
using testing::_;
using testing::HasSubstr;

TEST_F(RequestFutureTest, SpuriousWakeUpsEndNoWait) {
  const auto reply = std::make_shared<Response_>();
  std::vector<std::future<std::shared_ptr<Response_>>> waits;
  for (const int64_t timeout : {int64_t{0}, std::numeric_limits<int64_t>::max()}) {
    waits.push_back(std::async(std::launch::async, [=] { return future->GetResponse(timeout); }));
  }
  for (int i = 0; i < 50; ++i) {
    wakeWithoutCause();
    EXPECT_EQ(waits[i % 2].wait_for(1ms), std::future_status::timeout);
  }
  future->Ready(reply);
  future->Ready(std::make_shared<Response_>());
  wakeWithoutCause();  // Ready wakes one waiter.
  for (auto& wait : waits) EXPECT_EQ(wait.get(), reply);
}

TEST_F(RequestFutureTest, SpuriousWakeUpsDoNotMoveTheDeadline) {
  const auto start = std::chrono::steady_clock::now();
  auto wait = std::async(std::launch::async, [&] { return future->GetResponse(50'000); });
  while (wait.wait_for(1ms) == std::future_status::timeout) wakeWithoutCause();

  EXPECT_GE(std::chrono::steady_clock::now() - start, 49ms);
  EXPECT_EQ(wait.get(), nullptr);
  EXPECT_TRUE(future->IsDeferred());
  EXPECT_EQ(table->Size(), 0u);
}

TEST(RequestIds, StrictlyIncreaseWhileTheClockStandsStill) {
  constexpr int kEach = 10'000;
  RequestIds ids;
  const auto draw = [&] {
    std::vector<int64_t> drawn(kEach);
    std::generate(drawn.begin(), drawn.end(), [&] { return ids.Next(100); });
    return drawn;
  };
  auto other = std::async(std::launch::async, draw);
  std::set<int64_t> all;
  for (const auto& drawn : {draw(), other.get()}) all.insert(drawn.begin(), drawn.end());

  EXPECT_EQ(all.size(), 2u * kEach);
  EXPECT_EQ(*all.begin(), 100);
  EXPECT_EQ(ids.Next(1'000'000), 1'000'000);
}

constexpr int32_t kApi = 500;

class TestClient : public Client {
 public:
  explicit TestClient(const std::string& service = "sport") : Client(service, false) {
    RegistApi(kApi, 3);
  }
  void Init() override {}
  size_t pending() const { return GetStub().GetPendingCount(); }
};

class ClientTest : public RpcTest {
 protected:
  ClientTest() { connect(client); }
  void TearDown() override { EXPECT_EQ(client.pending(), 0u); }

  // Starts a call that the peer leaves unanswered, and gives its request id.
  int64_t startCall() {
    peer.run("mute " + std::to_string(kApi));
    result = std::async(std::launch::async, [this] { return client.Call(kApi, "", data); });
    return peer.nextRequest().id;
  }

  void reply(int64_t id, int64_t api, const std::string& codeAndData) {
    peer.run("reply " + std::to_string(id) + " " + std::to_string(api) + " " + codeAndData);
  }

  TestClient client;
  std::string data = "untouched";
  std::future<int32_t> result;
};

TEST_F(ClientTest, EachCallFormSendsItsPayload) {
  const Bytes bytes{1, 2, 3};
  Bytes echoed;
  client.RegistApi(kApi, 9);
  EXPECT_EQ(client.Call(kApi, "text", data), 0);
  EXPECT_EQ(client.Call(kApi, bytes, echoed), 0);
  EXPECT_EQ(client.Call(kApi, "text"), 0);
  EXPECT_EQ(client.Call(kApi, bytes), 0);
  EXPECT_EQ(client.Call(kApi, "text", bytes), 0);

  EXPECT_EQ(data, "text");
  EXPECT_EQ(echoed, bytes);
  EXPECT_THAT(peer.nextRequest(), HasFields(_, kApi, 0, 3, false, 0, "text"));
  EXPECT_THAT(peer.nextRequest(), HasFields(_, kApi, 0, 3, false, 3, ""));
  EXPECT_THAT(peer.nextRequest(), HasFields(_, kApi, 0, 3, true, 0, "text"));
  EXPECT_THAT(peer.nextRequest(), HasFields(_, kApi, 0, 3, true, 3, ""));
  EXPECT_THAT(peer.nextRequest(), HasFields(_, kApi, 0, 3, true, 3, "text"));
}

TEST_F(ClientTest, OnlyIdsAbove100NeedRegistering) {
  client.RegistApi(100, 5);
  EXPECT_EQ(client.Call(101, "", data), 3103);
  EXPECT_EQ(client.Call(100, "", data), 0);
  EXPECT_EQ(client.Call(-7, "", data), 0);
  EXPECT_THAT(peer.nextRequest(), HasFields(_, 100, 0, 0, false, 0, ""));
  EXPECT_EQ(peer.nextRequest().api, -7);
}

TEST_F(ClientTest, OnlyTheFirstReplyWithTheCallsIdCounts) {
  const int64_t id = startCall();
  reply(id + 1, kApi, "0 foreign");
  reply(id, kApi, "4205 first");
  reply(id, kApi, "0 repeated");
  EXPECT_EQ(result.get(), 4205);
  EXPECT_EQ(data, "first");
}

TEST_F(ClientTest, AReplyForAnotherApiIsRefused) {
  reply(startCall(), (int64_t{1} << 32) + kApi, "0 wrong");
  EXPECT_EQ(result.get(), 3105);
  EXPECT_EQ(data, "untouched");
}

TEST_F(ClientTest, ALateReplyIsNotTakenForTheNextCalls) {
  client.SetTimeout(0.02f);
  client.SetTimeout(-1.0f);
  client.SetTimeout(int64_t{-1});
  client.SetTimeout(std::numeric_limits<float>::quiet_NaN());
  const int64_t lateId = startCall();
  EXPECT_EQ(result.get(), 3104);
  EXPECT_EQ(client.pending(), 0u);
  EXPECT_EQ(data, "untouched");

  for (const float endless : {0.0f, std::numeric_limits<float>::infinity()}) {
    client.SetTimeout(endless);
    const int64_t id = startCall();
    reply(lateId, kApi, "1 late");
    EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
    reply(id, kApi, "0 fresh");
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(data, "fresh");
  }
}

TEST_F(ClientTest, ConcurrentCallersEachGetTheirOwnReply) {
  std::vector<std::thread> callers;
  for (int caller = 0; caller < 10; ++caller) {
    callers.emplace_back([this, caller] {
      for (int call = 0; call < 50; ++call) {
        const std::string parameter = std::to_string(caller) + "/" + std::to_string(call);
        std::string echoed;
        ASSERT_EQ(client.Call(kApi, parameter, echoed), 0);
        ASSERT_EQ(echoed, parameter);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
}

TEST_F(ClientTest, AFailedWriteIsASendError) {
  dds_delete(liveWriters("rt/api/sport/request").at(0));
  client.SetTimeout(int64_t{1});
  EXPECT_EQ(client.Call(kApi, ""), 3102);
  EXPECT_EQ(timesPrinted("send request error"), 0u);
  EXPECT_EQ(client.Call(kApi, "", data), 3102);
  EXPECT_EQ(timesPrinted("\nsend request error. requestId:"), 1u);
}

TEST_F(ClientTest, AnIdThatIsAlreadyPendingIsNotSentAgain) {
  ClientStub stub;
  stub.Init("sport");
  peer.run("mute 0");
  Request_ request;
  request.header().identity().id(77);
  const RequestFuturePtr first = stub.SendRequest(request, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(stub.SendRequest(request, 0), nullptr);
  EXPECT_THAT(output(), HasSubstr("future set queue error. requestId:77\n"));

  EXPECT_TRUE(eventually([&] {
    reply(77, 0, "0 ours");
    return first->IsReady();
  }));
  EXPECT_EQ(first->GetResponse(1)->data(), "ours");
}

TEST_F(ClientTest, ProbesReportWhatTheServiceAnswers) {
  EXPECT_TRUE(eventually([&] { return client.GetServerApiVersion() == "1.0.0.1"; }));
  peer.run("answer 2 3202");
  EXPECT_TRUE(eventually([&] { return client.Noop() == 3202; }));
}

TEST_F(ClientTest, ProbesOfASilentServiceGiveUp) {
  Inbox<Request_> requests;
  const auto service = ChannelFactory::Instance()->CreateRecvChannel<Request_>(
      "rt/api/silent/request", requests.handler(), 0);
  TestClient unanswered("silent");
  EXPECT_EQ(requests.messages().size(), 10u);
  EXPECT_EQ(unanswered.Noop(), 3104);

  EXPECT_EQ(unanswered.GetServerApiVersion(), "");
  EXPECT_EQ(requests.messages().size(), 22u);
  EXPECT_THAT(output(), HasSubstr("call get server api version error:3104\n"));
  EXPECT_EQ(unanswered.pending(), 0u);
}

}  // namespace
}  // namespace brelvok::robot
