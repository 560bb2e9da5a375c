/*
 * Turns a set of policies into a dds_qos_t that Cyclone can take. Each to_cyclone goes through
 * convert, which visits the policies of the set and lets overload resolution pick the set function
 * for each one. Policies of variable length are measured first and refused with an exception,
 * before Cyclone sees them. The result owns the dds_qos_t and frees it through dds_delete_qos.
 */
#include "dds/cyclone_qos.hpp"

#include <string>
#include <vector>

#include "brelvok/dds/exception.hpp"

namespace brelvok::dds::core {
namespace {

using namespace policy;

// Cyclone sends each of these policies as one discovery parameter, whose length field takes at most
// 65532 bytes, and ends the process on a longer one, at the entity's creation.
constexpr size_t kLongestParameter = 65532;

// Rounds up to the next multiple of four, the step in which parameters are padded: 5 becomes 8,
// and 8 stays 8.
size_t aligned(size_t bytes) { return (bytes + 3) / 4 * 4; }

// A byte sequence goes out as its length and its bytes.
void refuse_long(const std::vector<uint8_t>& value, const char* policy) {
  // The four bytes taken off are the length in front of the data. A value of 65528 bytes makes
  // exactly 65532 and passes; one of 65529 makes 65533, which is padded to 65536 and refused.
  constexpr size_t kLongest = kLongestParameter - 4;
  if (aligned(4 + value.size()) <= kLongestParameter) return;
  throw InvalidArgumentError(std::string(policy) + " of " + std::to_string(value.size()) +
                             " bytes is refused: Cyclone takes at most " +
                             std::to_string(kLongest));
}

// The names go out as their count, then each as its length and its text with a closing nul.
void refuse_long(const std::vector<std::string>& names) {
  // Taken off are the count, the name's own length and its nul. A single name of 65523 characters
  // gives 4 + 65528 = 65532 and just fits.
  constexpr size_t kLongestName = kLongestParameter - 4 - 4 - 1;
  // Starts at 4 for the count, which is there even with no names at all.
  size_t bytes = 4;
  size_t text = 0;
  for (const std::string& name : names) {
    // Each name is padded by itself, so short names cost more than their text: "a" and "bc" take 8
    // bytes each, which makes 20 with the count.
    bytes += aligned(4 + name.size() + 1);
    // Counts the characters alone, and only for the message; the limit is tested against bytes.
    text += name.size();
  }
  if (bytes <= kLongestParameter) return;
  throw InvalidArgumentError(std::string(TPartition::kName) + " of " + std::to_string(text) +
                             " bytes is refused: Cyclone takes at most " +
                             std::to_string(kLongestName) + " for one name");
}

// Cyclone numbers its kinds as the standard does, and so do we.

void set(dds_qos_t* qos, const TDeadline& p) { dds_qset_deadline(qos, p.period.to_nanosecs()); }

void set(dds_qos_t* qos, const TDestinationOrder& p) {
  // The cast keeps the number and changes only the type, here and in the other overloads with a
  // kind. Reordering our enumerators would select another kind without any compile error.
  dds_qset_destination_order(qos, static_cast<dds_destination_order_kind_t>(p.kind));
}

void set(dds_qos_t* qos, const TDurability& p) {
  dds_qset_durability(qos, static_cast<dds_durability_kind_t>(p.kind));
}

void set(dds_qos_t* qos, const TDurabilityService& p) {
  dds_qset_durability_service(qos, p.service_cleanup_delay.to_nanosecs(),
                              static_cast<dds_history_kind_t>(p.history_kind), p.history_depth,
                              p.max_samples, p.max_instances, p.max_samples_per_instance);
}

// Hands nothing to Cyclone. The overload is there so that the visit in convert compiles for a set
// that holds this policy.
void set(dds_qos_t*, const TEntityFactory&) {}

void set(dds_qos_t* qos, const TGroupData& p) {
  refuse_long(p.value, TGroupData::kName);
  dds_qset_groupdata(qos, p.value.data(), p.value.size());
}

void set(dds_qos_t* qos, const THistory& p) {
  dds_qset_history(qos, static_cast<dds_history_kind_t>(p.kind), p.depth);
}

void set(dds_qos_t* qos, const TLatencyBudget& p) {
  dds_qset_latency_budget(qos, p.duration.to_nanosecs());
}

void set(dds_qos_t* qos, const TLifespan& p) { dds_qset_lifespan(qos, p.duration.to_nanosecs()); }

void set(dds_qos_t* qos, const TLiveliness& p) {
  dds_qset_liveliness(qos, static_cast<dds_liveliness_kind_t>(p.kind),
                      p.lease_duration.to_nanosecs());
}

void set(dds_qos_t* qos, const TOwnership& p) {
  dds_qset_ownership(qos, static_cast<dds_ownership_kind_t>(p.kind));
}

void set(dds_qos_t* qos, const TOwnershipStrength& p) { dds_qset_ownership_strength(qos, p.value); }

void set(dds_qos_t* qos, const TPartition& p) {
  refuse_long(p.names);
  std::vector<const char*> names;
  // The pointers borrow the text of p.names, so they hold only as long as those strings stay
  // unchanged.
  for (const std::string& name : p.names) names.push_back(name.c_str());
  dds_qset_partition(qos, static_cast<uint32_t>(names.size()), names.data());
}

void set(dds_qos_t* qos, const TPresentation& p) {
  dds_qset_presentation(qos, static_cast<dds_presentation_access_scope_kind_t>(p.access_scope),
                        p.coherent_access, p.ordered_access);
}

void set(dds_qos_t* qos, const TReaderDataLifecycle& p) {
  dds_qset_reader_data_lifecycle(qos, p.autopurge_nowriter_samples_delay.to_nanosecs(),
                                 p.autopurge_disposed_samples_delay.to_nanosecs());
}

void set(dds_qos_t* qos, const TReliability& p) {
  dds_qset_reliability(qos, static_cast<dds_reliability_kind_t>(p.kind),
                       p.max_blocking_time.to_nanosecs());
}

void set(dds_qos_t* qos, const TResourceLimits& p) {
  dds_qset_resource_limits(qos, p.max_samples, p.max_instances, p.max_samples_per_instance);
}

void set(dds_qos_t* qos, const TTimeBasedFilter& p) {
  dds_qset_time_based_filter(qos, p.minimum_separation.to_nanosecs());
}

void set(dds_qos_t* qos, const TTopicData& p) {
  refuse_long(p.value, TTopicData::kName);
  dds_qset_topicdata(qos, p.value.data(), p.value.size());
}

void set(dds_qos_t* qos, const TTransportPriority& p) { dds_qset_transport_priority(qos, p.value); }

void set(dds_qos_t* qos, const TUserData& p) {
  refuse_long(p.value, TUserData::kName);
  dds_qset_userdata(qos, p.value.data(), p.value.size());
}

void set(dds_qos_t* qos, const TWriterDataLifecycle& p) {
  dds_qset_writer_data_lifecycle(qos, p.autodispose_unregistered_instances);
}

template <typename Qos>
CycloneQos convert(const Qos& qos) {
  // Owned from the start, so that the dds_qos_t is freed when refuse_long throws halfway through
  // the visit.
  CycloneQos converted(dds_create_qos(), dds_delete_qos);
  qos.for_each_policy([&](const auto& value) { set(converted.get(), value); });
  return converted;
}

}  // namespace

CycloneQos to_cyclone(const DomainParticipantQos& qos) { return convert(qos); }
CycloneQos to_cyclone(const TopicQos& qos) { return convert(qos); }
CycloneQos to_cyclone(const PublisherQos& qos) { return convert(qos); }
CycloneQos to_cyclone(const SubscriberQos& qos) { return convert(qos); }
CycloneQos to_cyclone(const DataReaderQos& qos) { return convert(qos); }

CycloneQos to_cyclone(const DataWriterQos& qos) {
  // The order matters: convert has already set the policies of the writer's own set, and the
  // default durability service must come after them to have the last word.
  CycloneQos converted = convert(qos);
  // Cyclone's writers have this policy too, and would take the topic's.
  set(converted.get(), TDurabilityService{});
  return converted;
}

}  // namespace brelvok::dds::core
