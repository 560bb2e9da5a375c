/*
 * Reads the DDS settings from a parsed JSON map into parameter objects. Small helpers each read
 * one kind of block, and Init applies them to the participant, the topics, the publishers with
 * their writers and the subscribers with their readers. Absent keys are skipped, so a partial
 * configuration keeps the values already set.
 */
#include "brelvok/common/dds/dds_parameter.hpp"

#include "common/json/lookup.hpp"

namespace brelvok::common {
namespace {

// Sets only the keys that are present, which lets Init run it twice on the same participant.
void ReadDomain(const JsonMap& object, DdsParticipantParameter& participant) {
  if (const Any* id = Find(object, "DomainId")) {
    participant.SetDomainId(static_cast<int32_t>(AnyNumberCast<uint32_t>(*id)));
  }
  if (const Any* config = Find(object, "Config")) {
    participant.SetConfig(AnyCast<std::string>(*config));
  }
}

void ReadBlock(const JsonMap& object, const char* key, DdsQosParameter& block) {
  if (const Any* json = Find(object, key)) block.Init(AnyCast<JsonMap>(*json));
}

// Calls SetQos only when the object has a "Qos" of its own, so a holder without one can be told
// from one with settings.
void ReadQos(const JsonMap& object, DdsQosParameterHolder& holder) {
  const Any* json = Find(object, "Qos");
  if (json == nullptr) return;
  DdsQosParameter block;
  block.Init(AnyCast<JsonMap>(*json));
  holder.SetQos(block);
}

// A missing array counts as an empty one. The elements are visited in the order of the file.
template <typename Visitor>
void ForEachObject(const JsonMap& parent, const char* arrayKey, Visitor visit) {
  const Any* array = Find(parent, arrayKey);
  if (array == nullptr) return;
  for (const Any& element : AnyCast<JsonArray>(*array)) visit(AnyCast<JsonMap>(element));
}

// Topics, writers or readers. One without a name is dropped unread.
template <typename Entry, typename Owner>
void ReadNamedEntries(const JsonMap& parent, const char* arrayKey, const char* nameKey,
                      Owner& owner, void (Owner::*append)(const Entry&)) {
  ForEachObject(parent, arrayKey, [&](const JsonMap& object) {
    const Any* name = Find(object, nameKey);
    if (name == nullptr) return;
    // The entry is completed, its Qos included, before `append` receives it.
    Entry entry(AnyCast<std::string>(*name));
    ReadQos(object, entry);
    (owner.*append)(entry);
  });
}

// A publisher with its writers, or a subscriber with its readers.
template <typename Group, typename Entry>
Group ReadGroup(const JsonMap& object, const char* arrayKey, void (Group::*append)(const Entry&)) {
  // Entries are optional: a group without the array still comes back, with its own Qos if it has
  // one.
  Group group;
  ReadNamedEntries(object, arrayKey, "TopicName", group, append);
  ReadQos(object, group);
  return group;
}

}  // namespace

void DdsParameter::Init(const JsonMap& parameter) {
  // The top level is read first, so "Participant" overrides it: DomainId 0 at the top and 5 inside
  // gives 5. A key found only at the top keeps its value.
  ReadDomain(parameter, participant_);
  if (const Any* json = Find(parameter, "Participant")) {
    const auto& participant = AnyCast<JsonMap>(*json);
    ReadDomain(participant, participant_);
    ReadQos(participant, participant_);
  }

  ReadNamedEntries(parameter, "Topic", "Name", *this, &DdsParameter::AppendTopic);
  ForEachObject(parameter, "Publisher", [&](const JsonMap& object) {
    AppendPublisher(ReadGroup(object, "Writer", &DdsPublisherParameter::AppendWriter));
  });
  ForEachObject(parameter, "Subscriber", [&](const JsonMap& object) {
    AppendSubscriber(ReadGroup(object, "Reader", &DdsSubscriberParameter::AppendReader));
  });

  // These blocks hold settings per kind of entity and are stored apart from the "Qos" that a
  // single topic, writer or reader carries.
  if (const Any* json = Find(parameter, "Qos")) {
    const auto& blocks = AnyCast<JsonMap>(*json);
    ReadBlock(blocks, "Participant", participantQos_);
    ReadBlock(blocks, "Topic", topicQos_);
    ReadBlock(blocks, "Publisher", publisherQos_);
    ReadBlock(blocks, "Subscriber", subscriberQos_);
    ReadBlock(blocks, "Writer", writerQos_);
    ReadBlock(blocks, "Reader", readerQos_);
  }
}

}  // namespace brelvok::common
