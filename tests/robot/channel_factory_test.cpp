/*
 * Drives the channel factory in a leased DDS domain on the loopback interface and checks the
 * outcome on the live Cyclone entities. Several tests write a parameter file, initialise the
 * factory from it, make a sender and a receiver, and compare the entities' policies with ones set
 * through Cyclone's own functions. The factory is one instance for the whole process, so the
 * fixture releases it after each test; otherwise the next Init would be ignored. The test of
 * refused values makes a DdsFactoryModel per case instead, and the last test just compares text.
 */
#include "brelvok/robot/channel/channel_factory.hpp"

#include <dds/dds.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "brelvok/common/json/json.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok_rk/wireless_controller.hpp"
#include "robot/channel/interface_config.hpp"
#include "robot/dds_fixture.hpp"
#include "support/dds.hpp"
#include "support/matchers.hpp"

namespace brelvok::robot {
namespace {

using namespace mervick::test;
using namespace common;
using Message = brelvok_rk::msg::dds_::WirelessController_;
using testing::AllOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class ChannelFactoryTest : public DdsTest {
 protected:
  ChannelFactoryTest() {
    // The variable serves an Init that names neither a file nor an interface; initWithQos points
    // to cyclone.xml, which has the same content. Both keep the tests on the loopback interface.
    setenv("CYCLONEDDS_URI", loopback.c_str(), /*overwrite=*/1);
    writeFile(dir / "cyclone.xml", loopback);
  }
  ~ChannelFactoryTest() override { factory.Release(); }

  // Writes a parameter file for the leased domain, and gives its name.
  std::string parameterFile(const std::string& qos, const std::string& config) const {
    // qos goes in as raw JSON and config between quotes without escaping, so config must be a
    // plain path. Each call overwrites the same file.
    writeFile(dir / "parameter.json", R"({"DomainId": )" + std::to_string(domain) +
                                          R"(, "Config": ")" + config + R"(", "Qos": )" + qos +
                                          "}");
    return dir / "parameter.json";
  }

  void initWithQos(const std::string& qos) {
    factory.Init(parameterFile(qos, dir / "cyclone.xml"));
  }

  bool domainIsLive() const {
    // Cyclone refuses a second domain of the same id in one process with PRECONDITION_NOT_MET,
    // which shows that it is live. If the call succeeds instead, the new domain has to go at once,
    // or the probe itself would keep it alive.
    const dds_entity_t second = dds_create_domain(domain, loopback.c_str());
    if (second > 0) dds_delete(second);
    return second == DDS_RETCODE_PRECONDITION_NOT_MET;
  }

  const std::string loopback = NetworkInterfaceConfig("lo");
  const int32_t domain = leasedDomain();
  ChannelFactory& factory = *ChannelFactory::Instance();
};

// Whether the live entity already has every policy that `set` sets.
template <typename Setter>
bool HasQos(dds_entity_t entity, Setter set) {
  using Qos = std::unique_ptr<dds_qos_t, decltype(&dds_delete_qos)>;
  const Qos live(dds_create_qos(), dds_delete_qos);
  const Qos expected(dds_create_qos(), dds_delete_qos);
  if (dds_get_qos(entity, live.get()) != DDS_RETCODE_OK) return false;
  set(expected.get());
  // The merge copies from live just what expected lacks, so expected ends as the live set with the
  // policies of `set` on top. The two are equal only if those made no difference: with a live
  // depth of 7, setting 7 gives true and 10 gives false. Policies that `set` leaves alone cannot
  // fail the test.
  dds_merge_qos(expected.get(), live.get());
  return dds_qos_equal(live.get(), expected.get());
}

// Gives every policy, each number different from its default and from its neighbours.
constexpr char kEveryPolicy[] = R"({
  "Deadline": {"peroid": 9000000001},
  "DestinationOrder": {"kind": "BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS"},
  "Durability": {"kind": "TRANSIENT_LOCAL_DURABILITY_QOS"},
  "DurabilityService": {"service_cleanup_delay": 2, "history_kind": "KEEP_ALL_HISTORY_QOS",
      "history_depth": 3, "max_samples": 60, "max_instances": 5, "max_samples_per_instance": 6},
  "EntityFactory": {"autoenable_created_entities": 0},
  "GroupData": {"value": [103]},
  "History": {"kind": "KEEP_LAST_HISTORY_QOS", "depth": 7},
  "LatencyBudget": {"duration": 8},
  "Lifespan": {"duration": 9000000009},
  "Liveliness": {"kind": "MANUAL_BY_TOPIC_LIVELINESS_QOS", "lease_duration": 9000000010},
  "Ownership": {"kind": "EXCLUSIVE_OWNERSHIP_QOS"},
  "OwnershipStrength": {"value": 11},
  "Partition": {"name": "robot"},
  "Presentation": {"access_scope": "TOPIC_PRESENTATION_QOS", "coherent_access": 1},
  "ReaderDataLifecycle": {"autopurge_nowriter_samples_delay": 12,
      "autopurge_disposed_samples_delay": 13},
  "Reliability": {"kind": "RELIABLE_RELIABILITY_QOS", "max_blocking_time": 14},
  "ResourceLimits": {"max_samples": 150, "max_instances": -3, "max_samples_per_instance": 16},
  "TimeBasedFilter": {"minimum_separation": 17},
  "TopicData": {"value": [116]},
  "TransportPriority": {"value": 18},
  "WriterDataLifecycle": {"autodispose_unregistered_instances": 0},
  "UserData": {"value": [117, 0]}})";

// What kEveryPolicy gives topics, writers and readers alike.
void SetSharedPolicies(dds_qos_t* qos) {
  // 9000000001 does not fit in 32 bits, so a duration cut short on the way would show.
  dds_qset_deadline(qos, 9000000001);
  dds_qset_destination_order(qos, DDS_DESTINATIONORDER_BY_SOURCE_TIMESTAMP);
  dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 7);
  dds_qset_latency_budget(qos, 8);
  dds_qset_liveliness(qos, DDS_LIVELINESS_MANUAL_BY_TOPIC, 9000000010);
  dds_qset_ownership(qos, DDS_OWNERSHIP_EXCLUSIVE);
  dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, 14);
  // The file's -3 is expected as DDS_LENGTH_UNLIMITED, which is -1. The numbers must also agree
  // among themselves, or Cyclone refuses the set: the history depth of 7 is within the 16 samples
  // per instance, and those are within the 150 in all.
  dds_qset_resource_limits(qos, 150, DDS_LENGTH_UNLIMITED, 16);
}

// The policies that writers and readers have when the file gives them none. The two differ here in
// reliability alone, so the caller passes it.
void SetEndpointDefaults(dds_qos_t* qos, dds_reliability_kind_t reliability) {
  dds_qset_deadline(qos, DDS_INFINITY);
  dds_qset_destination_order(qos, DDS_DESTINATIONORDER_BY_RECEPTION_TIMESTAMP);
  dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
  dds_qset_latency_budget(qos, 0);
  dds_qset_liveliness(qos, DDS_LIVELINESS_AUTOMATIC, DDS_INFINITY);
  dds_qset_ownership(qos, DDS_OWNERSHIP_SHARED);
  dds_qset_reliability(qos, reliability, DDS_MSECS(100));
  dds_qset_resource_limits(qos, -1, -1, -1);
}

TEST_F(ChannelFactoryTest, QosOfTheParameterFileReachesTheLiveEntities) {
  std::string blocks;
  for (const char* kind : {"Participant", "Topic", "Publisher", "Subscriber", "Writer", "Reader"}) {
    // The same block goes to each kind of entity, so it also holds policies that do not apply to
    // that kind.
    blocks += (blocks.empty() ? "{\"" : ",\"") + std::string(kind) + "\":" + kEveryPolicy;
  }
  initWithQos(blocks + "}");
  EXPECT_THAT(output(),
              AllOf(HasSubstr("[INFO]"), HasSubstr(" Dds model inited from dds parameter\n")));
  const auto sender = factory.CreateSendChannel<Message>("t");
  const auto receiver = factory.CreateRecvChannel<Message>("t", nullptr, 0);
  const dds_entity_t writer = liveWriters("t").at(0);
  const dds_entity_t reader = liveReaders("t").at(0);

  // The file gives the bytes 117 and 0, and "u" with a length of 2 is the letter and its NUL, so
  // the zero byte must survive.
  EXPECT_TRUE(
      HasQos(liveParticipants().at(0), [](dds_qos_t* qos) { dds_qset_userdata(qos, "u", 2); }));
  for (const dds_entity_t group : {dds_get_parent(writer), dds_get_parent(reader)}) {
    EXPECT_TRUE(HasQos(group, [](dds_qos_t* qos) {
      dds_qset_groupdata(qos, "g", 1);
      dds_qset_partition1(qos, "robot");
      dds_qset_presentation(qos, DDS_PRESENTATION_TOPIC, true, false);
    }));
  }
  EXPECT_TRUE(HasQos(dds_get_topic(writer), [](dds_qos_t* qos) {
    SetSharedPolicies(qos);
    dds_qset_durability_service(qos, 2, DDS_HISTORY_KEEP_ALL, 3, 60, 5, 6);
    dds_qset_lifespan(qos, 9000000009);
    dds_qset_topicdata(qos, "t", 1);
    dds_qset_transport_priority(qos, 18);
  }));
  EXPECT_TRUE(HasQos(writer, [](dds_qos_t* qos) {
    SetSharedPolicies(qos);
    dds_qset_lifespan(qos, 9000000009);
    dds_qset_ownership_strength(qos, 11);
    dds_qset_transport_priority(qos, 18);
    dds_qset_userdata(qos, "u", 2);
    dds_qset_writer_data_lifecycle(qos, false);
  }));
  EXPECT_TRUE(HasQos(reader, [](dds_qos_t* qos) {
    SetSharedPolicies(qos);
    // The no-writer delay comes first and the disposed delay second; swapped arguments would show,
    // because 12 and 13 differ.
    dds_qset_reader_data_lifecycle(qos, 12, 13);
    dds_qset_time_based_filter(qos, 17);
    dds_qset_userdata(qos, "u", 2);
  }));
}

TEST_F(ChannelFactoryTest, TopicQosDoesNotLeakIntoWritersOrReaders) {
  initWithQos(std::string(R"({"Topic": )") + kEveryPolicy + "}");
  const auto sender = factory.CreateSendChannel<Message>("t");
  const auto receiver = factory.CreateRecvChannel<Message>("t", nullptr, 0);
  const dds_entity_t writer = liveWriters("t").at(0);

  // Shows first that the topic did get the block, without which its absence from the writer would
  // prove nothing.
  EXPECT_TRUE(HasQos(dds_get_topic(writer), SetSharedPolicies));
  EXPECT_FALSE(HasQos(writer, SetSharedPolicies));
  EXPECT_TRUE(HasQos(writer, [](dds_qos_t* qos) {
    SetEndpointDefaults(qos, DDS_RELIABILITY_RELIABLE);
    dds_qset_durability_service(qos, 0, DDS_HISTORY_KEEP_LAST, 1, -1, -1, -1);
    dds_qset_lifespan(qos, DDS_INFINITY);
    dds_qset_transport_priority(qos, 0);
  }));
  EXPECT_TRUE(HasQos(liveReaders("t").at(0), [](dds_qos_t* qos) {
    SetEndpointDefaults(qos, DDS_RELIABILITY_BEST_EFFORT);
  }));
}

TEST_F(ChannelFactoryTest, RefusedQosIsLoggedAndThrownAndLeavesNothingBehind) {
  // A depth of 0 is invalid in itself. For the writer each number is fine alone, but 5 samples of
  // history do not fit in 2 per instance, which is the inconsistent case. Init accepts both; they
  // are refused when a channel is made.
  initWithQos(R"({"Reader": {"History": {"depth": 0}},
                  "Writer": {"History": {"depth": 5}, "ResourceLimits": {"max_samples_per_instance": 2}}})");
  const std::string text = "Catch dds::core exception. Class:::dds::core::";
  try {
    factory.CreateRecvChannel<Message>("t", nullptr, 1);
    FAIL();
  } catch (const DdsException& error) {
    EXPECT_THAT(error.what(), StartsWith(text + "InvalidArgumentError, Message:"));
    EXPECT_THAT(error.ToString(),
                AllOf(StartsWith("Catch DdsException code:2001"), HasSubstr("DdsReader")));
    EXPECT_THAT(output(), AllOf(HasSubstr("[ERROR]"), HasSubstr(error.what())));
  }
  EXPECT_FAILURE(factory.CreateSendChannel<Message>("t"), DdsException,
                 StartsWith(text + "InconsistentPolicyError, Message:"));
  EXPECT_THROW(factory.CreateSendChannel<Message>("not a name"), DdsException);

  constexpr dds_return_t kPublisherAndSubscriber = 2;
  // Null and 0 ask for the count alone. A topic, reader or writer left over from the three failed
  // calls would raise it above the publisher and the subscriber.
  EXPECT_EQ(dds_get_children(liveParticipants().at(0), nullptr, 0), kPublisherAndSubscriber);
}

// A JSON array of `count` bytes.
std::string Bytes(size_t count) {
  // Bytes(3) gives "[7,7,7]" and Bytes(0) gives "[]".
  std::string bytes = "[";
  for (size_t i = 0; i < count; ++i) bytes += i == 0 ? "7" : ",7";
  return bytes + "]";
}

// Values that Cyclone cannot take and does not refuse itself: it crashes on a long value, and its
// timer spins on a writer's zero deadline, which then cannot be deleted, and on an AUTOMATIC
// writer's zero lease. Just below each bound, and where a zero reaches no writer, everything works.
TEST_F(ChannelFactoryTest, QosThatCycloneCannotTakeIsRefusedByName) {
  // kCreated: both channels are made, and match nothing. kWorks: a sample also gets through.
  enum Outcome {
    kRefusedAtInit,
    kRefusedForWriters,
    kRefusedForReaders,
    // For writers and readers alike, as the topic that both need cannot be made.
    kRefused,
    kCreated,
    kWorks
  };
  // The longest partition name that is accepted; the Subscriber case adds one p to it and so is
  // refused at 65524.
  const std::string longest = std::string(65523, 'p');
  const std::string zeroDeadline = R"({"Deadline": {"peroid": 0}})";
  const std::string zeroLease = R"({"Liveliness": {"lease_duration": 0}})";
  const struct {
    std::string qos;
    Outcome outcome;
    std::string message;
  } cases[] = {
      {R"({"Participant": {"UserData": {"value": )" + Bytes(65529) + "}}}", kRefusedAtInit,
       "UserData of 65529 bytes is refused: Cyclone takes at most 65528"},
      {R"({"Publisher": {"GroupData": {"value": )" + Bytes(65529) + "}}}", kRefusedAtInit,
       "GroupData of 65529 bytes"},
      {R"({"Subscriber": {"Partition": {"name": ")" + longest + R"(p"}}})", kRefusedAtInit,
       "Partition of 65524 bytes is refused: Cyclone takes at most 65523 for one name"},
      {R"({"Publisher": {"Partition": {"name": ")" + std::string(70000, 'p') + R"("}}})",
       kRefusedAtInit, "Partition of 70000 bytes"},
      {R"({"Topic": {"TopicData": {"value": )" + Bytes(65529) + "}}}", kRefused,
       "TopicData of 65529 bytes"},
      {R"({"Writer": {"UserData": {"value": )" + Bytes(100000) + "}}}", kRefusedForWriters,
       "UserData of 100000 bytes"},
      {R"({"Reader": {"UserData": {"value": )" + Bytes(65529) + "}}}", kRefusedForReaders,
       "UserData of 65529 bytes"},
      {R"({"Writer": )" + zeroDeadline + "}", kRefusedForWriters,
       "Deadline of 0 for a writer is refused"},
      // A writer takes none of its topic's policies.
      {R"({"Topic": )" + zeroDeadline + "}", kWorks, ""},
      {R"({"Writer": )" + zeroLease + "}", kRefusedForWriters,
       "Liveliness lease of 0 for an AUTOMATIC writer is refused"},
      {R"({"Topic": )" + zeroLease + "}", kWorks, ""},
      {R"({"Writer": {"Liveliness": {"kind": "MANUAL_BY_PARTICIPANT_LIVELINESS_QOS",
                                     "lease_duration": 0}}})",
       kWorks, ""},
      // A writer offers no deadline, so a reader that asks for 0 matches none.
      {R"({"Reader": )" + zeroDeadline + "}", kCreated, ""},
      {R"({"Participant": {"UserData": {"value": )" + Bytes(65528) + R"(}},
           "Topic": {"TopicData": {"value": )" +
           Bytes(65528) + R"(}},
           "Publisher": {"GroupData": {"value": )" +
           Bytes(65528) + R"(},
                         "Partition": {"name": ")" +
           longest + R"("}},
           "Subscriber": {"Partition": {"name": ")" +
           longest + R"("}},
           "Writer": {"UserData": {"value": )" +
           Bytes(65528) + R"(}}})",
       kWorks, ""},
  };
  for (const auto& c : cases) {
    // Cut short, as some of these texts run to more than 100000 characters.
    SCOPED_TRACE(c.qos.substr(0, 60));
    // A model of its own, as one whose Init threw keeps the policies that it had set.
    DdsFactoryModel model;
    const auto send = [&] {
      auto channel = model.CreateTopicChannel<Message>("t");
      model.SetWriter(channel);
      return channel;
    };
    const auto receive = [&](const DdsMessageHandler& handler) {
      auto channel = model.CreateTopicChannel<Message>("t");
      model.SetReader(channel, handler, 1);
      return channel;
    };
    const auto refused = AllOf(StartsWith("Catch dds::core exception. Class:::dds::core::"
                                          "InvalidArgumentError, Message:"),
                               HasSubstr(c.message));

    const std::string parameters = parameterFile(c.qos, dir / "cyclone.xml");
    if (c.outcome == kRefusedAtInit) {
      EXPECT_FAILURE(model.Init(parameters), DdsException, refused);
      continue;
    }
    model.Init(parameters);
    const bool refusesReaders = c.outcome == kRefusedForReaders || c.outcome == kRefused;
    const bool refusesWriters = c.outcome == kRefusedForWriters || c.outcome == kRefused;
    // Declared before the receiver, so that it is destroyed after the reader that delivers to it.
    Inbox<Message> inbox;
    if (refusesReaders) {
      EXPECT_FAILURE(receive(nullptr), DdsException, refused);
    }
    // The receiver has to be there before the write, since a volatile writer keeps nothing for
    // readers that come later.
    const auto receiver = refusesReaders ? nullptr : receive(inbox.handler());
    if (refusesWriters) {
      EXPECT_FAILURE(send(), DdsException, refused);
      EXPECT_THAT(liveWriters("t"), IsEmpty());
    } else {
      // Released at once, which a spinning writer would not allow.
      EXPECT_TRUE(send()->Write(Message(), 0));
    }
    if (c.outcome == kWorks) {
      EXPECT_TRUE(inbox.reaches(1));
    }
  }
}

TEST_F(ChannelFactoryTest, OnlyTheFirstSuccessfulInitTakesEffect) {
  // A failed Init must leave the factory as it was: the next call finds it uninitialised, and the
  // Init after that still takes effect.
  EXPECT_THROW(factory.Init(domain, "no-such-interface"), DdsException);
  EXPECT_FAILURE(factory.CreateSendChannel<Message>("t"), CommonException,
                 HasSubstr("not initialised"));

  factory.Init(domain);  // CYCLONEDDS_URI holds.
  // Either call would throw if it were carried out: the interface has just been refused above, and
  // the file does not exist. That both pass quietly shows that an initialised factory ignores
  // them.
  factory.Init(domain, "no-such-interface");
  factory.Init(dir / "missing.json");
  EXPECT_THAT(liveParticipants(), SizeIs(1));
  EXPECT_EQ(timesPrinted("Dds model inited"), 1u);
  EXPECT_THAT(output(),
              HasSubstr(" Dds model inited default. domainId:" + std::to_string(domain) + "\n"));
}

TEST_F(ChannelFactoryTest, ChannelsOutliveReleaseAndTheDomainGoesWithTheLast) {
  Inbox<Message> inbox;
  factory.Init(domain, "lo");
  auto receiver = factory.CreateRecvChannel<Message>("t", inbox.handler(), 1);
  // The receiver keeps its participant alive after this. The second call finds nothing to release
  // and must do no harm.
  factory.Release();
  factory.Release();
  EXPECT_THROW(factory.CreateRecvChannel<Message>("t", nullptr, 0), CommonException);

  factory.Init(domain, "lo");
  // The participant that the old receiver holds, and the new one of this Init.
  EXPECT_THAT(liveParticipants(), SizeIs(2));
  auto sender = factory.CreateSendChannel<Message>("t");
  factory.Release();
  EXPECT_TRUE(sender->Write(Message(), 0));
  EXPECT_TRUE(inbox.reaches(1));

  // After this the sender alone holds the domain, which therefore has to stay until the sender
  // goes too.
  receiver.reset();
  EXPECT_TRUE(domainIsLive());
  sender.reset();
  EXPECT_FALSE(domainIsLive());
}

TEST_F(ChannelFactoryTest, ReleaseSparesAParticipantOfTheHost) {
  factory.Init(domain, "lo");
  // Made through Cyclone's own API, as a host application might do in the same process and domain.
  // If Release took the whole domain down, the delete below would return an error for a dead
  // handle.
  const dds_entity_t hosts = dds_create_participant(domain, nullptr, nullptr);
  factory.Release();
  EXPECT_EQ(dds_delete(hosts), DDS_RETCODE_OK);

  // With that one gone too, the next configuration is read.
  EXPECT_THROW(factory.Init(domain, "no-such-interface"), DdsException);
}

TEST_F(ChannelFactoryTest, BadParameterFilesThrowAndCreateNothing) {
  const std::string file = dir / "bad.json";
  const auto init = [&](const std::string& content) {
    writeFile(file, content);
    factory.Init(file);
  };
  const std::string noValue = "load dds_parameter config file error. filename:" + file;
  // The inputs differ in how far they get: an empty file and a JSON null hold no value, "{" breaks
  // off in mid-syntax, and "[]" and the number 5 parse but are not the objects needed.
  EXPECT_FAILURE(init(""), CommonException, noValue);
  EXPECT_FAILURE(init("null"), CommonException, noValue);
  EXPECT_THROW(init("{"), JsonException);
  EXPECT_THROW(init("[]"), BadCastException);
  EXPECT_THROW(initWithQos(R"({"Reader": 5})"), BadCastException);

  const std::string besideUs =
      OsHelper::Instance()->GetProcessDirectory(true) + "dds_parameter.json";
  // An empty name stands for dds_parameter.json beside the executable, so that file must not exist
  // where the tests run.
  EXPECT_FAILURE(factory.Init(""), FileException, HasSubstr(besideUs));
  EXPECT_THAT(liveParticipants(), IsEmpty());
}

TEST_F(ChannelFactoryTest, ARelativeConfigFileIsFoundFromTheExecutable) {
  const std::string executableDir = OsHelper::Instance()->GetProcessDirectory(false);
  // Relative to the executable's directory, wherever the tests are started. The ".missing" variant
  // shows that the file is really looked for, as a name that cannot be found makes Init throw.
  const std::string config = std::filesystem::relative(dir / "cyclone.xml", executableDir);
  EXPECT_THROW(factory.Init(parameterFile("{}", config + ".missing")), DdsException);

  // The detour leads nowhere from any other directory.
  const std::string detour = "../" + std::filesystem::path(executableDir).filename().string() + "/";
  // With the executable in /b/tests the detour is "../tests/", which steps out of that directory
  // and back into it.
  factory.Init(parameterFile("{}", detour + config));
  EXPECT_THAT(liveParticipants(), SizeIs(1));
}

TEST_F(ChannelFactoryTest, TheSampleParameterFileWorks) {
  auto parameter =
      AnyCast<JsonMap>(FromJsonString(readFile(MERVICK_EXAMPLES "/dds_parameter.json")));
  // The sample's own domain might be in use, so the leased one takes its place.
  parameter["DomainId"] = domain;
  factory.Init(parameter);
  const auto sender = factory.CreateSendChannel<Message>("t");
  const auto receiver = factory.CreateRecvChannel<Message>("t", nullptr, 0);
  // Without a History in the file the depth would be 1, so 10 shows that the sample's policies
  // arrived.
  EXPECT_TRUE(HasQos(liveReaders("t").at(0),
                     [](dds_qos_t* qos) { dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 10); }));
}

TEST(NetworkInterfaceConfig, NamesTheInterfaceAndNothingElse) {
  EXPECT_EQ(NetworkInterfaceConfig(""), "");
  EXPECT_EQ(
      NetworkInterfaceConfig("eth0"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><CycloneDDS><Domain Id=\"any\"><General>"
      "<Interfaces><NetworkInterface name=\"eth0\" priority=\"default\" multicast=\"default\" />"
      "</Interfaces></General></Domain></CycloneDDS>");
  // Characters with a meaning in XML must not end the attribute early. The & of "&lt;" is escaped
  // too, giving "&amp;lt;", but those that the escaping itself adds must not be escaped again: the
  // quote becomes "&quot;" and not "&amp;quot;".
  EXPECT_THAT(NetworkInterfaceConfig(R"(a"/><b&lt;)"),
              HasSubstr(R"( name="a&quot;/&gt;&lt;b&amp;lt;" priority=)"));
}

}  // namespace
}  // namespace brelvok::robot
