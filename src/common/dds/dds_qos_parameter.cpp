/*
 * Reads DDS quality-of-service settings from parsed JSON. DdsQosParameter::Init finds the JSON
 * object of each policy under the policy's standard name and hands it to the matching parameter in
 * its tuple. The constructors fix how the keys are spelled in JSON and what they hold until
 * something is read. A key looks itself up with Read, which picks a ReadValue overload by the type
 * of its value, so a key missing from the JSON keeps what it held.
 */
#include "brelvok/common/dds/dds_qos_parameter.hpp"

#include <algorithm>

#include "common/json/lookup.hpp"

namespace brelvok::common {
namespace {

using qos::kUnlimited;
// DdsDuration turns a negative count of nanoseconds into an infinite duration, so -1 serves as the
// default for no time limit.
constexpr int64_t kInfinite = -1;

// The value is a position in `texts`, starting at 0, so the first text is the default and the
// order of the texts fixes the numbers. The texts are views, not copies, and must outlive the key,
// as string literals do.
DdsQosKey<int32_t> Kind(const char* name, std::vector<std::string_view> texts) {
  return {name, 0, std::move(texts)};
}

// Shared because the history and durability service policies name the key differently, "kind" and
// "history_kind", but take the same texts with the same numbers.
DdsQosKey<int32_t> HistoryKind(const char* name) {
  return Kind(name, {"KEEP_LAST_HISTORY_QOS", "KEEP_ALL_HISTORY_QOS"});
}

// Each of these gives whether the value counts as given.

bool ReadValue(const Any& json, DdsQosKey<int64_t>& key) {
  key.value = AnyNumberCast<int64_t>(json);
  return true;
}

bool ReadValue(const Any& json, DdsQosKey<int32_t>& key) {
  const std::vector<std::string_view>& texts = key.kindTexts;
  if (texts.empty()) {
    key.value = AnyNumberCast<int32_t>(json);
    return true;
  }
  const auto match = std::find(texts.begin(), texts.end(), AnyCast<std::string>(json));
  // With the reliability texts, "RELIABLE_RELIABILITY_QOS" gives 1. A text that is not in the list
  // leaves the value as it was, and the key still counts as given.
  if (match != texts.end()) key.value = static_cast<int32_t>(match - texts.begin());
  return true;
}

// Flags are written as numbers, never as true or false.
bool ReadValue(const Any& json, DdsQosKey<bool>& key) {
  // 0 is false and any other number is true.
  key.value = AnyNumberCast<int32_t>(json) != 0;
  return true;
}

bool ReadValue(const Any& json, DdsQosKey<std::string>& key) {
  key.value = AnyCast<std::string>(json);
  return true;
}

// Gathers the bytes aside first, so that an exception from one element leaves the old value whole.
// An empty array counts as not given.
bool ReadValue(const Any& json, DdsQosKey<std::vector<uint8_t>>& key) {
  std::vector<uint8_t> bytes;
  for (const Any& element : AnyCast<JsonArray>(json)) {
    bytes.push_back(AnyNumberCast<uint8_t>(element));
  }
  if (bytes.empty()) return false;
  key.value = std::move(bytes);
  return true;
}

}  // namespace

template <typename T>
bool DdsQosKey<T>::Read(const JsonMap& policy) {
  const Any* json = Find(policy, name);
  return json != nullptr && ReadValue(*json, *this);
}

// The body of Read is in this source file, so other files can link to it just for the types
// instantiated here. A further value type needs its own ReadValue overload as well as a line here.
template struct DdsQosKey<int64_t>;
template struct DdsQosKey<int32_t>;
template struct DdsQosKey<bool>;
template struct DdsQosKey<std::string>;
template struct DdsQosKey<std::vector<uint8_t>>;

// The keys of each policy, with their defaults.

// Existing parameter files spell the key this way.
DdsQosDeadlinePolicyParameter::DdsQosDeadlinePolicyParameter()
    : DdsQosPolicyKeys({"peroid", kInfinite}) {}

DdsQosDestinationOrderPolicyParameter::DdsQosDestinationOrderPolicyParameter()
    : DdsQosPolicyKeys(Kind("kind", {"BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS",
                                     "BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS"})) {}

DdsQosDurabilityPolicyParameter::DdsQosDurabilityPolicyParameter()
    : DdsQosPolicyKeys(Kind("kind", {"VOLATILE_DURABILITY_QOS", "TRANSIENT_LOCAL_DURABILITY_QOS",
                                     "TRANSIENT_DURABILITY_QOS", "PERSISTENT_DURABILITY_QOS"})) {}

DdsQosDurabilityServicePolicyParameter::DdsQosDurabilityServicePolicyParameter()
    : DdsQosPolicyKeys({"service_cleanup_delay", 0}, HistoryKind("history_kind"),
                       {"history_depth", 1}, {"max_samples", kUnlimited},
                       {"max_instances", kUnlimited}, {"max_samples_per_instance", kUnlimited}) {}

// Switched off by writing 0 in the JSON, since flags are read as numbers.
DdsQosEntityFactoryPolicyParameter::DdsQosEntityFactoryPolicyParameter()
    : DdsQosPolicyKeys({"autoenable_created_entities", true}) {}

DdsQosGroupDataPolicyParameter::DdsQosGroupDataPolicyParameter()
    : DdsQosPolicyKeys({"value", {}}) {}

DdsQosHistoryPolicyParameter::DdsQosHistoryPolicyParameter()
    : DdsQosPolicyKeys(HistoryKind("kind"), {"depth", 1}) {}

DdsQosLatencyBudgetPolicyParameter::DdsQosLatencyBudgetPolicyParameter()
    : DdsQosPolicyKeys({"duration", 0}) {}

DdsQosLifespanPolicyParameter::DdsQosLifespanPolicyParameter()
    : DdsQosPolicyKeys({"duration", kInfinite}) {}

DdsQosLivelinessPolicyParameter::DdsQosLivelinessPolicyParameter()
    : DdsQosPolicyKeys(
          Kind("kind", {"AUTOMATIC_LIVELINESS_QOS", "MANUAL_BY_PARTICIPANT_LIVELINESS_QOS",
                        "MANUAL_BY_TOPIC_LIVELINESS_QOS"}),
          {"lease_duration", kInfinite}) {}

DdsQosOwnershipPolicyParameter::DdsQosOwnershipPolicyParameter()
    : DdsQosPolicyKeys(Kind("kind", {"SHARED_OWNERSHIP_QOS", "EXCLUSIVE_OWNERSHIP_QOS"})) {}

DdsQosOwnershipStrengthPolicyParameter::DdsQosOwnershipStrengthPolicyParameter()
    : DdsQosPolicyKeys({"value", 0}) {}

DdsQosPartitionPolicyParameter::DdsQosPartitionPolicyParameter() : DdsQosPolicyKeys({"name", ""}) {}

DdsQosPresentationPolicyParameter::DdsQosPresentationPolicyParameter()
    : DdsQosPolicyKeys(Kind("access_scope", {"INSTANCE_PRESENTATION_QOS", "TOPIC_PRESENTATION_QOS",
                                             "GROUP_PRESENTATION_QOS"}),
                       {"coherent_access", false}, {"ordered_access", false}) {}

DdsQosReaderDataLifecyclePolicyParameter::DdsQosReaderDataLifecyclePolicyParameter()
    : DdsQosPolicyKeys({"autopurge_nowriter_samples_delay", kInfinite},
                       {"autopurge_disposed_samples_delay", kInfinite}) {}

DdsQosReliabilityPolicyParameter::DdsQosReliabilityPolicyParameter()
    : DdsQosPolicyKeys(Kind("kind", {"BEST_EFFORT_RELIABILITY_QOS", "RELIABLE_RELIABILITY_QOS"}),
                       {"max_blocking_time", kInfinite}) {}

DdsQosResourceLimitsPolicyParameter::DdsQosResourceLimitsPolicyParameter()
    : DdsQosPolicyKeys({"max_samples", kUnlimited}, {"max_instances", kUnlimited},
                       {"max_samples_per_instance", kUnlimited}) {}

DdsQosTimeBasedFilterPolicyParameter::DdsQosTimeBasedFilterPolicyParameter()
    : DdsQosPolicyKeys({"minimum_separation", 0}) {}

DdsQosTopicDataPolicyParameter::DdsQosTopicDataPolicyParameter()
    : DdsQosPolicyKeys({"value", {}}) {}

DdsQosTransportPriorityPolicyParameter::DdsQosTransportPriorityPolicyParameter()
    : DdsQosPolicyKeys({"value", 0}) {}

DdsQosWriterDataLifecyclePolicyParameter::DdsQosWriterDataLifecyclePolicyParameter()
    : DdsQosPolicyKeys({"autodispose_unregistered_instances", true}) {}

DdsQosUserDataPolicyParameter::DdsQosUserDataPolicyParameter() : DdsQosPolicyKeys({"value", {}}) {}

// A second call adds to the first: policies absent from the new block keep their values, and
// default_ is not set back to true.
void DdsQosParameter::Init(const JsonMap& block) {
  bool anyRead = false;
  const auto read = [&](auto& parameter) {
    // A policy's key in a block is its name in the DDS standard.
    using Policy = decltype(parameter.ToPolicy());
    const Any* json = Find(block, qos::policy_name<typename Policy::Native>::name());
    // An absent policy, an entry without a value and an empty object are all passed over, so none
    // of them counts as read.
    if (json == nullptr || json->Empty()) return;
    const auto& policy = AnyCast<JsonMap>(*json);
    if (policy.empty()) return;
    parameter.Init(policy);
    anyRead = true;
  };
  // The comma fold visits the tuple in order, and a policy that is passed over does not stop the
  // rest.
  std::apply([&](auto&... parameters) { (read(parameters), ...); }, policies_);
  if (anyRead) default_ = false;
}

}  // namespace brelvok::common
