#include <dds/dds.h>
#include <gmock/gmock.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "brelvok/common/time/time_tool.hpp"
#include "brelvok/dds/cdr.hpp"
#include "brelvok/robot/channel/channel_subscriber.hpp"
#include "brelvok_api/rpc.hpp"
#include "brelvok_rk/wireless_controller.hpp"
#include "robot/dds_fixture.hpp"
#include "support/dds.hpp"
#include "support/matchers.hpp"
#include "support/peer.hpp"

namespace brelvok::robot {
namespace {

using namespace mervick::test;
using namespace std::chrono_literals;
using brelvok_api::msg::dds_::Request_;
using brelvok_api::msg::dds_::Response_;
using Controller = brelvok_rk::msg::dds_::WirelessController_;
using Bytes = std::vector<uint8_t>;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

Controller WithKeys(uint16_t keys) {
  Controller sample;
  sample.keys(keys);
  return sample;
}

std::vector<uint16_t> KeysIn(const Inbox<Controller>& inbox) {
  std::vector<uint16_t> keys;
  for (const Controller& sample : inbox.messages()) keys.push_back(sample.keys());
  return keys;
}

template <typename MSG>
Bytes Serialized(const MSG& message) {
  Bytes sample;
  EXPECT_TRUE(dds::core::cdr::serialize<dds::core::cdr::basic_cdr_stream>(message, sample));
  return sample;
}

// Within one process, Cyclone calls the reader's listener before the write returns.
class ChannelTest : public DdsTest {
 protected:
  auto sender() { return factory.CreateSendChannel<Controller>("t"); }
  auto receiver(const common::DdsMessageHandler& handler, int32_t queueLen) {
    return factory.CreateRecvChannel<Controller>("t", handler, queueLen);
  }

  const LoopbackDds loopback;
  ChannelFactory& factory = *ChannelFactory::Instance();
  Inbox<Controller> inbox;
};

class PeerExchangeTest : public ChannelTest, public testing::WithParamInterface<Peer::Encoding> {
 protected:
  // The peer reads `message` into its C structure and writes that back.
  template <typename MSG>
  void expectMirrored(const std::string& kind, const MSG& message) {
    peer.run("mirror " + kind);
    Inbox<MSG> echoes;
    const auto in = factory.CreateRecvChannel<MSG>("mirror/" + kind + "/out", echoes.handler(), 0);
    const auto out = factory.CreateSendChannel<MSG>("mirror/" + kind + "/in");
    // Readers are best-effort, so what is written before both sides have matched is lost.
    ASSERT_TRUE(eventually([&] { return out->Write(message, 0) && !echoes.messages().empty(); }));
    EXPECT_EQ(Serialized(echoes.messages().front()), Serialized(message)) << kind;
  }

  Peer peer{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(BothEncodings, PeerExchangeTest,
                         testing::Values(Peer::Encoding::kXcdr1, Peer::Encoding::kXcdr2),
                         [](const auto& info) { return info.index == 0 ? "Xcdr1" : "Xcdr2"; });

TEST_P(PeerExchangeTest, EveryMessageCrossesToGeneratedCodeAndBack) {
  Request_ request;
  request.header().identity().id(-1);
  request.header().policy().noreply(true);
  request.parameter("parameter");
  request.binary().resize(30'001);  // Many fragments, in several datagrams.
  for (size_t i = 0; i < request.binary().size(); ++i) request.binary()[i] = i % 251;
  expectMirrored("request", request);

  Response_ response;
  response.header().status().code(4101);
  response.data("data");
  expectMirrored("response", response);

  expectMirrored("joystick", WithKeys(0x8001));
}

TEST_P(PeerExchangeTest, SubscriberGetsTheControllersSample) {
  ChannelSubscriber<Controller> subscriber("rt/wirelesscontroller");
  subscriber.InitChannel(inbox.handler(), 1);
  peer.waitForReader();
  peer.joystick({0.1f, -0.2f, 0.3f, -1.0f, 0x8001});

  ASSERT_TRUE(inbox.reaches(1));
  const Controller sample = inbox.messages().front();
  EXPECT_THAT((std::vector{sample.lx(), sample.ly(), sample.rx(), sample.ry()}),
              ElementsAre(0.1f, -0.2f, 0.3f, -1.0f));
  EXPECT_EQ(sample.keys(), 0x8001);
}

TEST_F(ChannelTest, MalformedSamplesNeverReachTheHandler) {
  // A writer that announces itself as one of requests, and writes whatever bytes it is given.
  static dds::topic::TypeSupport raw = dds::topic::TopicTraits<Request_>::type_support();
  raw.serialize = [](const void* bytes, Bytes& sample) {
    sample = *static_cast<const Bytes*>(bytes);
    return true;
  };
  const dds::domain::DomainParticipant participant(leasedDomain(), "", {});
  const dds::pub::AnyDataWriter writer(dds::pub::Publisher(participant, {}),
                                       dds::topic::AnyTopic(participant, "t", raw, {}), {});
  Inbox<Request_> requests;
  const auto channel = factory.CreateRecvChannel<Request_>("t", requests.handler(), 0);

  Request_ request;
  request.parameter(std::string("a\0b", 3));
  const Bytes good = Serialized(request);
  const Bytes truncated(good.begin(), good.end() - 4);
  Bytes hugeCount = good;
  std::fill(hugeCount.end() - 4, hugeCount.end(), 0xFF);
  for (const Bytes& sample : {truncated, hugeCount, good}) dds_write(writer.handle(), &sample);

  ASSERT_THAT(requests.messages(), SizeIs(1));
  EXPECT_EQ(requests.messages().front().parameter(), request.parameter());
}

TEST_F(ChannelTest, AFullQueueDropsItsOldestSampleWithAWarning) {
  std::promise<void> proceed;
  char threadName[16] = "";
  const auto channel = receiver(
      [&, mayProceed = proceed.get_future().share()](const void* sample) {
        pthread_getname_np(pthread_self(), threadName, sizeof threadName);
        inbox.add(sample);
        mayProceed.wait();
      },
      2);
  const auto out = sender();
  out->Write(WithKeys(1), 0);
  EXPECT_TRUE(inbox.reaches(1));
  for (const uint16_t keys : {2, 3, 4}) out->Write(WithKeys(keys), 0);
  proceed.set_value();

  ASSERT_TRUE(inbox.reaches(3));
  EXPECT_THAT(KeysIn(inbox), ElementsAre(1, 3, 4));
  EXPECT_STREQ(threadName, "rlsnr");
  EXPECT_THAT(output(), HasSubstr("[WARNING]"));
  EXPECT_EQ(timesPrinted(
                " earliest mesage was evicted. type:brelvok_rk::msg::dds_::WirelessController_\n"),
            1u);
}

TEST_F(ChannelTest, AThrowingHandlerIsLoggedAndStillGetsTheNextSample) {
  const auto handler = [&](const void* message) {
    const uint16_t keys = static_cast<const Controller*>(message)->keys();
    if (keys == 1) throw std::runtime_error("handler broke");
    if (keys == 2) throw keys;
    inbox.add(message);
  };
  const auto direct = receiver(handler, 0);
  const auto queued = receiver(handler, 3);
  const auto out = sender();
  for (const uint16_t keys : {1, 2, 3}) EXPECT_TRUE(out->Write(WithKeys(keys), 0));

  ASSERT_TRUE(inbox.reaches(2));
  EXPECT_EQ(timesPrinted("[ERROR]"), 4u);
  EXPECT_EQ(timesPrinted("handler broke"), 2u);
}

TEST_F(ChannelTest, OnlyValidSamplesAreDeliveredAndStamped) {
  const auto channel = receiver(inbox.handler(), 0);
  const auto withoutHandler = receiver(nullptr, 1);
  auto out = sender();
  EXPECT_EQ(channel->GetLastDataAvailableTime(), 0);

  const auto before = static_cast<int64_t>(common::GetCurrentMonotonicTimeNanosecond());
  const Controller sample = WithKeys(1);
  EXPECT_TRUE(static_cast<common::DdsTopicChannelAbstract&>(*out).Write(&sample, 0));
  const int64_t stamp = channel->GetLastDataAvailableTime();
  EXPECT_GE(stamp, before);
  EXPECT_EQ(out->GetLastDataAvailableTime(), 0);

  ASSERT_EQ(dds_dispose(liveWriters("t").at(0), &sample), DDS_RETCODE_OK);
  out.reset();
  EXPECT_THAT(KeysIn(inbox), ElementsAre(1));
  EXPECT_EQ(channel->GetLastDataAvailableTime(), stamp);
  EXPECT_EQ(withoutHandler->GetLastDataAvailableTime(), 0);
}

TEST_F(ChannelTest, AWriteWaitsForAReaderButNotForLong) {
  const auto out = sender();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(out->Write(WithKeys(1), std::numeric_limits<int64_t>::max()));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);

  // Were each of these to wait its second, the test would run out of time.
  const auto channel = receiver(inbox.handler(), 0);
  for (int i = 0; i < 200; ++i) out->Write(WithKeys(2), 10'000'000);
  EXPECT_THAT(inbox.messages(), SizeIs(200));
}

TEST_F(ChannelTest, AFailedWriteGivesFalse) {
  EXPECT_FALSE(receiver(nullptr, 0)->Write(Controller(), 0));
  EXPECT_THAT(output(), Not(HasSubstr("[ERROR]")));

  const auto out = sender();
  dds_delete(liveWriters("t").at(0));
  EXPECT_FALSE(out->Write(Controller(), 0));
  EXPECT_THAT(output(), AllOf(HasSubstr("[ERROR]"),
                              HasSubstr(" Catch dds::core exception. Class:::dds::core::")));
}

TEST_F(ChannelTest, SubscriberKeepsItsChannelUntilANewOneIsInPlace) {
  ChannelSubscriber<Controller> subscriber("t");
  const std::string invalid = "subscribe handler is invalid";
  EXPECT_FAILURE(subscriber.InitChannel(), common::CommonException, invalid);
  EXPECT_THAT(liveReaders("t"), IsEmpty());

  subscriber.InitChannel([](const void*) { FAIL(); }, 0);
  // Cut to 32 bits, this length would mean no queue.
  const std::thread::id writingThread = std::this_thread::get_id();
  subscriber.InitChannel(
      [&](const void* sample) {
        EXPECT_NE(std::this_thread::get_id(), writingThread);
        inbox.add(sample);
      },
      int64_t{1} << 32);
  EXPECT_FAILURE(subscriber.InitChannel(nullptr, 1), common::CommonException, invalid);

  sender()->Write(Controller(), 0);
  EXPECT_TRUE(inbox.reaches(1));
}

TEST_F(ChannelTest, SubscribersComeAndGoWhileSamplesArrive) {
  const std::string topic = "rt/wirelesscontroller";
  const auto out = factory.CreateSendChannel<Controller>(topic);
  Peer peer;
  std::atomic<bool> done{false};
  std::thread writers([&] {
    while (!done) {
      peer.joystick({});
      out->Write(Controller(), 0);
    }
  });

  const auto churn = [&] {
    for (int round = 0; round < 100; ++round) {
      // On the heap, so that a call after the subscriber's end is a use after free.
      const auto calls = std::make_unique<std::atomic<int>>(0);
      ChannelSubscriber<Controller> subscriber(topic);
      subscriber.InitChannel([count = calls.get()](const void*) { ++*count; }, round % 3);
      if (round % 2 == 0) {
        EXPECT_TRUE(eventually([&] { return *calls > 0; }));
      }
    }
  };
  std::thread other(churn);
  churn();
  other.join();
  done = true;
  writers.join();
  EXPECT_THAT(liveReaders(topic), IsEmpty());
}

}  // namespace
}  // namespace brelvok::robot
