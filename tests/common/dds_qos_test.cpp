/*
 * Turns JSON text into DDS QoS settings and checks what arrives in the native policies. Block
 * parses the text into a map and then into a parameter block, which a test either reads through
 * its getters or hands to Realize, so that a reader or publisher set is filled and its native form
 * inspected. Other tests build policies and sets directly, or pass a whole configuration to
 * DdsParameter to see which entries are kept, which level wins and which values throw. Each test
 * builds its own objects, so their order does not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "brelvok/common/dds/dds_parameter.hpp"
#include "brelvok/common/exception.hpp"
#include "brelvok/common/json/json.hpp"
#include "support/matchers.hpp"

namespace brelvok::common {
namespace {

using dds::core::Duration;
using mervick::test::HasFields;
using testing::ElementsAre;
using testing::StartsWith;

// The cast demands an object at the top level, so the JSON given here has to start with a brace.
JsonMap Object(const std::string& json) { return AnyCast<JsonMap>(FromJsonString(json)); }

// The map handed to Init is a temporary that dies with that statement, while callers go on using
// the returned block, so the block must not refer back into it.
DdsQosParameter Block(const std::string& json) {
  DdsQosParameter block;
  block.Init(Object(json));
  return block;
}

TEST(DdsQosPolicy, NegativeDurationsAreInfinite) {
  EXPECT_EQ(DdsDuration(-1).GetNative(), Duration::infinite());
  // The smallest value is tried as well as -1 because it has no positive counterpart in int64_t.
  EXPECT_EQ(DdsDuration(std::numeric_limits<int64_t>::min()).GetNative(), Duration::infinite());
  EXPECT_EQ(DdsDuration(0).GetNative(), Duration::zero());
  // The count is in nanoseconds: 1'500'000'000 splits into 1 whole second and a rest of
  // 500'000'000.
  const Duration duration = DdsDuration(1'500'000'000).GetNative();
  EXPECT_EQ(duration.sec(), 1);
  EXPECT_EQ(duration.nanosec(), 500'000'000u);
}

// The same -5 becomes -1 in the resource limits but reaches the native durability service policy
// unchanged. Zero and positive counts pass through as they are.
TEST(DdsQosPolicy, OnlyResourceLimitsTurnNegativeCountsIntoUnlimited) {
  EXPECT_THAT(DdsQosResourceLimitsPolicy(-5, 0, 7).GetNative(), HasFields(-1, 0, 7));
  EXPECT_EQ(DdsQosDurabilityServicePolicy(0, 0, 1, -5, -1, -1).GetNative().max_samples, -5);
}

TEST(DdsQosPolicy, KindsOutsideTheirListAreRejected) {
  using dds::core::InvalidArgumentError;
  EXPECT_EQ(DdsQosDurabilityPolicy(3).GetNative().kind, qos::DurabilityKind::PERSISTENT);
  // The constructor itself throws, before any native policy is asked for. 3 is the last durability
  // kind accepted, so 4 is the first one past the end.
  EXPECT_THROW(DdsQosDurabilityPolicy(4), InvalidArgumentError);
  EXPECT_THROW(DdsQosReliabilityPolicy(2, 0), InvalidArgumentError);
  EXPECT_THROW(DdsQosHistoryPolicy(-1, 1), InvalidArgumentError);
}

TEST(DdsQosSet, CopiesOnlyThePoliciesThatWereSet) {
  DdsWriterQos set;
  set.SetPolicy(DdsQosHistoryPolicy(0, 3));
  // Setting a policy again replaces the earlier one, hence depth 4 below and not 3.
  set.SetPolicy(DdsQosHistoryPolicy(0, 4));
  set.InitPolicyDefault();

  dds::core::DataWriterQos target;
  // Both starting values differ from the defaults, so the checks can tell an overwritten policy
  // from one left alone. Durability is overwritten by the default that InitPolicyDefault put in
  // the set; OwnershipStrength was never in the set and stays 9.
  target.policy(qos::TOwnershipStrength{9});
  target.policy(qos::TDurability{qos::DurabilityKind::TRANSIENT});
  set.CopyToNativeQos(target);

  EXPECT_EQ(target.policy<qos::THistory>().depth, 4);
  EXPECT_EQ(target.policy<qos::TDurability>().kind, qos::DurabilityKind::VOLATILE);
  EXPECT_EQ(target.policy<qos::TOwnershipStrength>().value, 9);
  EXPECT_TRUE(DdsTopicQos().HasPolicy("Ownership"));
}

TEST(DdsQosSet, RealizeAppliesWhatIsGivenAndTheKindTakes) {
  const DdsQosParameter block = Block(R"({
      "Lifespan": {"duration": 5}, "History": {"depth": 5}, "Partition": {"name": ""},
      "UserData": {"value": []}, "EntityFactory": {"autoenable_created_entities": 0}})");
  DdsReaderQos reader;
  Realize(block, reader);
  // Only the depth was given, so the kind comes from the default.
  EXPECT_THAT(reader.GetNative().policy<qos::THistory>(),
              HasFields(qos::HistoryKind::KEEP_LAST, 5));
  // Lifespan has a value, but DDS defines no such policy for readers. UserData does exist for
  // readers, but its list is empty here, which counts as nothing to apply.
  EXPECT_FALSE(reader.HasPolicy("Lifespan"));
  EXPECT_FALSE(reader.HasPolicy("UserData"));

  DdsPublisherQos publisher;
  Realize(block, publisher);
  // Unlike the empty UserData list, an empty partition name is applied and yields one name, the
  // empty string.
  EXPECT_THAT(publisher.GetNative().policy<qos::TPartition>().names, ElementsAre(""));
  EXPECT_FALSE(publisher.GetNative().policy<qos::TEntityFactory>().autoenable_created_entities);
}

TEST(DdsQosParameter, TellsWhatTheFileGave) {
  // An empty object and a null both count as not given. Keys are case-sensitive: "history" is not
  // looked up, or its 5 would throw as "History": 5 does in the wrong-type test.
  const DdsQosParameter nothing = Block(R"({"History": {}, "Deadline": null, "history": 5})");
  EXPECT_TRUE(nothing.Default());
  EXPECT_TRUE(nothing.GetHistory().Default());

  // The block notes that Deadline was present, while the policy itself notes that none of its own
  // keys were found, so the two Default() answers differ.
  const DdsQosParameter unknownKey = Block(R"({"Deadline": {"period": 100}})");
  EXPECT_FALSE(unknownKey.Default());
  EXPECT_TRUE(unknownKey.GetDeadline().Default());
  EXPECT_EQ(unknownKey.GetDeadline().GetPeriod(), -1);

  // Declared with plain auto, so the policy is a copy that outlives the temporary block. An
  // unrecognised kind text still counts as given, but the number stays 0.
  const auto unknownKind =
      Block(R"({"Reliability": {"kind": "reliable_reliability_qos"}})").GetReliability();
  EXPECT_FALSE(unknownKind.Default());
  EXPECT_EQ(unknownKind.GetKind(), 0);
  EXPECT_EQ(unknownKind.GetMaxBlockingTime(), -1);
}

TEST(DdsQosParameter, NumbersAreCutAndWrappedToFit) {
  const DdsQosParameter block = Block(R"({
      "UserData": {"value": [1, 2, 300]}, "Lifespan": {"duration": 1.5},
      "Presentation": {"coherent_access": 2, "ordered_access": 0.5}})");
  // 300 does not fit in a byte and wraps: 300 - 256 = 44.
  EXPECT_THAT(block.GetUserData().GetValue(), ElementsAre(1, 2, 44));
  EXPECT_EQ(block.GetLifespan().GetDuration(), 1);
  EXPECT_TRUE(block.GetPresentation().GetCoherentAccess());
  // 0.5 is cut to the integer 0 before it becomes a bool; converted directly it would be true.
  EXPECT_FALSE(block.GetPresentation().GetOrderedAccess());
}

TEST(DdsParameter, ParticipantEntryOverridesTheTopLevel) {
  const auto participant = [](const std::string& json) {
    const DdsParticipantParameter entry = DdsParameter(Object(json)).GetParticipant();
    // The deduced pair holds copies, so the results survive the local entry.
    return std::pair(entry.GetDomainId(), entry.GetConfig());
  };
  EXPECT_THAT(participant("{}"), HasFields(0, ""));
  // -1 wraps to the largest 32-bit unsigned value, 2^32 - 1.
  EXPECT_THAT(participant(R"({"DomainId": -1, "Config": "a"})"), HasFields(4294967295u, "a"));
  EXPECT_THAT(participant(R"({"Participant": {"DomainId": 2}, "DomainId": 1, "Config": "a"})"),
              HasFields(2, "a"));
  // Each field falls back on its own. The empty Config is present in the entry and so beats "a",
  // while the missing DomainId comes from the top level, cut from 1.9 to 1.
  EXPECT_THAT(participant(R"({"Participant": {"Config": ""}, "DomainId": 1.9, "Config": "a"})"),
              HasFields(1, ""));
}

TEST(DdsParameter, KeepsNamedEntriesAndDropsTheRestUnread) {
  // Entries without their name carry "Qos": 5, which would throw if it were read, so construction
  // succeeding shows that they are dropped first.
  const DdsParameter parameter(Object(R"({
      "Topic": [{"Name": "a", "Qos": {"Deadline": {"peroid": 5}}}, {"Name": "a"}, {"Qos": 5}],
      "Publisher": [{}, {"Writer": [{"Qos": 5}, {"TopicName": "w"}],
                         "Qos": {"Partition": {"name": "p"}}}],
      "Subscriber": [{"Reader": [{"TopicName": "r", "Qos": {"History": {"depth": 3}}}]}]})"));

  ASSERT_EQ(parameter.GetTopic().size(), 1u);
  // The first "a" had a Deadline, which alone makes a block non-default, so this shows that the
  // later entry of the same name replaced it.
  EXPECT_TRUE(parameter.GetTopic().at("a").GetQos().Default());

  // Publishers need no name: the empty one is kept and takes index 0.
  ASSERT_EQ(parameter.GetPublisher().size(), 2u);
  const DdsPublisherParameter& publisher = parameter.GetPublisher()[1];
  EXPECT_EQ(publisher.GetQos().GetPartition().GetName(), "p");
  ASSERT_EQ(publisher.GetWriter().size(), 1u);
  EXPECT_EQ(publisher.GetWriter()[0].GetTopicName(), "w");

  EXPECT_EQ(parameter.GetSubscriber().at(0).GetReader().at(0).GetQos().GetHistory().GetDepth(), 3);
  // The QoS of a single reader does not leak into the general reader QoS, which this JSON leaves
  // out.
  EXPECT_TRUE(parameter.GetReaderQos().Default());
}

TEST(DdsParameter, AValueOfTheWrongTypeThrows) {
  // The message goes on with a type name, so only its start is compared.
  const std::string kWrongType = "AnyCast error. target type is ";
  const std::string kNotNumber = "AnyNumberCast error. not number type";
  // The trailing b is the name typeid gives bool under the C++ ABI that GCC and Clang use on
  // Linux.
  const std::string kBool = "AnyNumberCast error. unknown number type:b";
  const auto inBlock = [](const std::string& policy) {
    return R"({"Qos": {"Writer": {)" + policy + "}}}";
  };
  const std::pair<std::string, std::string> cases[] = {
      {R"({"DomainId": "1"})", kNotNumber},
      {R"({"Participant": {"DomainId": true}})", kBool},
      {R"({"Config": null})", kWrongType},
      {R"({"Topic": {}})", kWrongType},
      {R"({"Subscriber": [{"Reader": [{"TopicName": "r", "Qos": 5}]}]})", kWrongType},
      {R"({"Qos": {"Reader": null}})", kWrongType},
      {inBlock(R"("History": 5)"), kWrongType},
      {inBlock(R"("History": {"kind": 1})"), kWrongType},
      {inBlock(R"("History": {"depth": null})"), kNotNumber},
      {inBlock(R"("EntityFactory": {"autoenable_created_entities": true})"), kBool},
      {inBlock(R"("UserData": {"value": "abc"})"), kWrongType},
      {inBlock(R"("UserData": {"value": [1, "2"]})"), kNotNumber},
  };
  for (const auto& [json, message] : cases) {
    // Parsed outside the checked expression, so that a parse error cannot pass for the expected
    // failure.
    const JsonMap object = Object(json);
    EXPECT_FAILURE(DdsParameter{object}, BadCastException, StartsWith(message)) << json;
  }
}

}  // namespace
}  // namespace brelvok::common
