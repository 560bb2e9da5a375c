// A QoS block of the DDS parameter file: the values that it gives for the 22 policies, and how they
// are carried into a QoS set. Plain values, for one thread at a time. docs/configuration.md lists
// the keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "brelvok/common/any.hpp"
#include "brelvok/common/dds/dds_qos.hpp"

namespace brelvok::common {

// Gives the parameters of all policies one interface for reading, and one flag that tells a policy
// that was given from one that merely holds its starting values. Realize depends on that flag:
// without it, every starting value would override the binding's defaults.
class DdsQosPolicyParameter {
 public:
  virtual ~DdsQosPolicyParameter() = default;

  // Reads the keys that `policy` has. A value of the wrong type throws BadCastException.
  virtual void Init(const JsonMap& policy) = 0;

  // Marks the policy as given.
  void Update() { default_ = false; }
  // True while the policy is not given.
  bool Default() const { return default_; }

 private:
  // Update only ever clears this, and nothing here sets it again. A second Init that lacks the
  // policy leaves it marked as given, with its earlier values.
  bool default_ = true;
};

// One key of a policy object, and its value.
template <typename T>
struct DdsQosKey {
  // True when `policy` gives the key.
  bool Read(const JsonMap& policy);

  // A bare pointer, so the text must outlive this key and every copy of it, as a string literal
  // does.
  const char* name;
  // Starts as what the policy parameter's constructor supplies. ToPolicy passes it on whether or
  // not the key was read, so the starting value has to be a usable one.
  T value;
  // Only for a kind: its texts, in the order of their numbers.
  std::vector<std::string_view> kindTexts = {};
};

// A policy parameter with one key for each constructor argument of its policy.
template <typename Policy>
class DdsQosPolicyKeys;

// Matches a policy type to take its argument forms apart, and makes one key of the plain type for
// each. DdsQosHistoryPolicy is built from a kind and a depth, so its parameter has two keys. The
// policy must be an alias of DdsQosPolicy itself: a class derived from it would match only the
// undefined primary template.
template <typename P, typename... Forms>
class DdsQosPolicyKeys<DdsQosPolicy<P, Forms...>> : public DdsQosPolicyParameter {
 public:
  using Policy = DdsQosPolicy<P, Forms...>;

  // Reads the keys from left to right. If the second of two keys throws, the first keeps its new
  // value and the policy is already marked as given, because the flag is updated after each key
  // and not at the end.
  void Init(const JsonMap& policy) override {
    const auto read = [&](auto& key) {
      // One key that is found is enough to mark the policy. An object with none of the known keys
      // leaves it not given, and Realize then skips it.
      if (key.Read(policy)) Update();
    };
    std::apply([&](auto&... keys) { (read(keys), ...); }, keys_);
  }

  // Builds the policy from all keys, including those that were not read, in tuple order. That
  // order must be the order of the policy's constructor arguments; swapping two keys of the same
  // type would still compile and exchange their meanings.
  Policy ToPolicy() const {
    return std::apply([](const auto&... keys) { return Policy(keys.value...); }, keys_);
  }

 protected:
  // The base has no default constructor, so each derived struct must pass exactly one key per
  // argument, with its name and starting value.
  explicit DdsQosPolicyKeys(DdsQosKey<typename Forms::Plain>... keys) : keys_(std::move(keys)...) {}

  // `kIndex` is the key's position in the constructor call, counted from 0; an index past the last
  // key does not compile. The reference lives as long as this object.
  template <size_t kIndex>
  const auto& Value() const {
    return std::get<kIndex>(keys_).value;
  }

 private:
  std::tuple<DdsQosKey<typename Forms::Plain>...> keys_;
};

// Durations are nanoseconds, a negative one being infinite; a negative count is unlimited.

struct DdsQosDeadlinePolicyParameter : DdsQosPolicyKeys<DdsQosDeadlinePolicy> {
  // Defines the key order that the getter's index relies on. The same holds for the structs below:
  // when a key moves, its Value index must move with it.
  DdsQosDeadlinePolicyParameter();
  int64_t GetPeriod() const { return Value<0>(); }
};

struct DdsQosDestinationOrderPolicyParameter : DdsQosPolicyKeys<DdsQosDestinationOrderPolicy> {
  DdsQosDestinationOrderPolicyParameter();
  int32_t GetKind() const { return Value<0>(); }
};

// Writer and reader sets start with VOLATILE already set by InitPolicyDefault; giving this policy
// in a block replaces that.
struct DdsQosDurabilityPolicyParameter : DdsQosPolicyKeys<DdsQosDurabilityPolicy> {
  DdsQosDurabilityPolicyParameter();
  int32_t GetKind() const { return Value<0>(); }
};

// The policy with the most arguments. Five of its six values are 32-bit integers in a row, so the
// compiler would not notice if two of them changed places.
struct DdsQosDurabilityServicePolicyParameter : DdsQosPolicyKeys<DdsQosDurabilityServicePolicy> {
  DdsQosDurabilityServicePolicyParameter();
  int64_t GetCleanupDelay() const { return Value<0>(); }
  int32_t GetHistoryKind() const { return Value<1>(); }
  int32_t GetHistoryDepth() const { return Value<2>(); }
  int32_t GetMaxSamples() const { return Value<3>(); }
  int32_t GetMaxInstances() const { return Value<4>(); }
  int32_t GetMaxSamplesPerInstance() const { return Value<5>(); }
};

struct DdsQosEntityFactoryPolicyParameter : DdsQosPolicyKeys<DdsQosEntityFactoryPolicy> {
  DdsQosEntityFactoryPolicyParameter();
  bool GetAutoEnable() const { return Value<0>(); }
};

struct DdsQosGroupDataPolicyParameter : DdsQosPolicyKeys<DdsQosGroupDataPolicy> {
  DdsQosGroupDataPolicyParameter();
  // Refers to the bytes inside this object; copy them if they must outlive it or survive another
  // Init.
  const std::vector<uint8_t>& GetValue() const { return Value<0>(); }
};

// Writer and reader sets start with KEEP_LAST and depth 1. A block that gives only one of the two
// keys still replaces both: the other comes from this struct's constructor, not from the set.
struct DdsQosHistoryPolicyParameter : DdsQosPolicyKeys<DdsQosHistoryPolicy> {
  DdsQosHistoryPolicyParameter();
  int32_t GetKind() const { return Value<0>(); }
  int32_t GetDepth() const { return Value<1>(); }
};

struct DdsQosLatencyBudgetPolicyParameter : DdsQosPolicyKeys<DdsQosLatencyBudgetPolicy> {
  DdsQosLatencyBudgetPolicyParameter();
  int64_t GetDuration() const { return Value<0>(); }
};

struct DdsQosLifespanPolicyParameter : DdsQosPolicyKeys<DdsQosLifespanPolicy> {
  DdsQosLifespanPolicyParameter();
  int64_t GetDuration() const { return Value<0>(); }
};

// The lease is in nanoseconds, so two seconds are 2000000000, which does not fit in 32 bits; hence
// int64_t here, while the kind is int32_t.
struct DdsQosLivelinessPolicyParameter : DdsQosPolicyKeys<DdsQosLivelinessPolicy> {
  DdsQosLivelinessPolicyParameter();
  int32_t GetKind() const { return Value<0>(); }
  int64_t GetLeaseDuration() const { return Value<1>(); }
};

// Topic sets start with SHARED already set, and a block that gives this policy replaces it.
struct DdsQosOwnershipPolicyParameter : DdsQosPolicyKeys<DdsQosOwnershipPolicy> {
  DdsQosOwnershipPolicyParameter();
  int32_t GetKind() const { return Value<0>(); }
};

// A policy of its own, with its own flag: giving a strength does not mark the ownership kind as
// given.
struct DdsQosOwnershipStrengthPolicyParameter : DdsQosPolicyKeys<DdsQosOwnershipStrengthPolicy> {
  DdsQosOwnershipStrengthPolicyParameter();
  int32_t GetValue() const { return Value<0>(); }
};

struct DdsQosPartitionPolicyParameter : DdsQosPolicyKeys<DdsQosPartitionPolicy> {
  DdsQosPartitionPolicyParameter();
  const std::string& GetName() const { return Value<0>(); }
};

// Indexes 1 and 2 are both bool, so only the key order tells coherent from ordered access.
struct DdsQosPresentationPolicyParameter : DdsQosPolicyKeys<DdsQosPresentationPolicy> {
  DdsQosPresentationPolicyParameter();
  int32_t GetAccessScopeKind() const { return Value<0>(); }
  bool GetCoherentAccess() const { return Value<1>(); }
  bool GetOrderedAccess() const { return Value<2>(); }
};

// Both delays have the same type; the writerless one must stay first.
struct DdsQosReaderDataLifecyclePolicyParameter
    : DdsQosPolicyKeys<DdsQosReaderDataLifecyclePolicy> {
  DdsQosReaderDataLifecyclePolicyParameter();
  int64_t GetAutopurgeNowriterSamplesDelay() const { return Value<0>(); }
  int64_t GetAutopurgeDisposedSamplesDelay() const { return Value<1>(); }
};

// Giving only the kind also sets the blocking time, to the constructor's starting value, because
// ToPolicy passes both.
struct DdsQosReliabilityPolicyParameter : DdsQosPolicyKeys<DdsQosReliabilityPolicy> {
  DdsQosReliabilityPolicyParameter();
  int32_t GetKind() const { return Value<0>(); }
  int64_t GetMaxBlockingTime() const { return Value<1>(); }
};

struct DdsQosResourceLimitsPolicyParameter : DdsQosPolicyKeys<DdsQosResourceLimitsPolicy> {
  DdsQosResourceLimitsPolicyParameter();
  int32_t GetMaxSamples() const { return Value<0>(); }
  int32_t GetMaxInstances() const { return Value<1>(); }
  int32_t GetMaxSamplesPerInstance() const { return Value<2>(); }
};

struct DdsQosTimeBasedFilterPolicyParameter : DdsQosPolicyKeys<DdsQosTimeBasedFilterPolicy> {
  DdsQosTimeBasedFilterPolicyParameter();
  int64_t GetMinSep() const { return Value<0>(); }
};

struct DdsQosTopicDataPolicyParameter : DdsQosPolicyKeys<DdsQosTopicDataPolicy> {
  DdsQosTopicDataPolicyParameter();
  const std::vector<uint8_t>& GetValue() const { return Value<0>(); }
};

struct DdsQosTransportPriorityPolicyParameter : DdsQosPolicyKeys<DdsQosTransportPriorityPolicy> {
  DdsQosTransportPriorityPolicyParameter();
  int32_t GetValue() const { return Value<0>(); }
};

struct DdsQosWriterDataLifecyclePolicyParameter
    : DdsQosPolicyKeys<DdsQosWriterDataLifecyclePolicy> {
  DdsQosWriterDataLifecyclePolicyParameter();
  bool GetAutodisposeUnregisteredInstances() const { return Value<0>(); }
};

struct DdsQosUserDataPolicyParameter : DdsQosPolicyKeys<DdsQosUserDataPolicy> {
  DdsQosUserDataPolicyParameter();
  const std::vector<uint8_t>& GetValue() const { return Value<0>(); }
};

// Holds one parameter object for each policy, given or not, so every getter has something to
// return. Copying a block copies values and flags together, which lets the parameter classes store
// blocks by value. Calling Init again adds to what is there and does not start afresh.
class DdsQosParameter {
 public:
  // Reads the policies that `block` has, skipping one that is null or an empty object. A value of
  // the wrong type throws BadCastException, and what was read before it stays.
  void Init(const JsonMap& block);

  // True until Init has met a policy object.
  bool Default() const { return default_; }

  // Looks the policy up by type, which compiles only while the tuple holds that type exactly once;
  // the tuple's order does not matter to the getters. The result may hold mere starting values, so
  // check its Default() first.
  const auto& GetDeadline() const { return std::get<DdsQosDeadlinePolicyParameter>(policies_); }
  const auto& GetDestinationOrder() const {
    return std::get<DdsQosDestinationOrderPolicyParameter>(policies_);
  }
  const auto& GetDurability() const { return std::get<DdsQosDurabilityPolicyParameter>(policies_); }
  const auto& GetDurabilityService() const {
    return std::get<DdsQosDurabilityServicePolicyParameter>(policies_);
  }
  const auto& GetEntityFactory() const {
    return std::get<DdsQosEntityFactoryPolicyParameter>(policies_);
  }
  const auto& GetGroupData() const { return std::get<DdsQosGroupDataPolicyParameter>(policies_); }
  const auto& GetHistory() const { return std::get<DdsQosHistoryPolicyParameter>(policies_); }
  const auto& GetLatencyBudget() const {
    return std::get<DdsQosLatencyBudgetPolicyParameter>(policies_);
  }
  const auto& GetLifespan() const { return std::get<DdsQosLifespanPolicyParameter>(policies_); }
  const auto& GetLiveliness() const { return std::get<DdsQosLivelinessPolicyParameter>(policies_); }
  const auto& GetOwnership() const { return std::get<DdsQosOwnershipPolicyParameter>(policies_); }
  const auto& GetOwnershipStrength() const {
    return std::get<DdsQosOwnershipStrengthPolicyParameter>(policies_);
  }
  const auto& GetPartition() const { return std::get<DdsQosPartitionPolicyParameter>(policies_); }
  const auto& GetPresentation() const {
    return std::get<DdsQosPresentationPolicyParameter>(policies_);
  }
  const auto& GetReaderDataLifecycle() const {
    return std::get<DdsQosReaderDataLifecyclePolicyParameter>(policies_);
  }
  const auto& GetReliability() const {
    return std::get<DdsQosReliabilityPolicyParameter>(policies_);
  }
  const auto& GetResourceLimits() const {
    return std::get<DdsQosResourceLimitsPolicyParameter>(policies_);
  }
  const auto& GetTimeBasedFilter() const {
    return std::get<DdsQosTimeBasedFilterPolicyParameter>(policies_);
  }
  const auto& GetTopicData() const { return std::get<DdsQosTopicDataPolicyParameter>(policies_); }
  const auto& GetTransportPriority() const {
    return std::get<DdsQosTransportPriorityPolicyParameter>(policies_);
  }
  const auto& GetWriterDataLifecycle() const {
    return std::get<DdsQosWriterDataLifecyclePolicyParameter>(policies_);
  }
  const auto& GetUserData() const { return std::get<DdsQosUserDataPolicyParameter>(policies_); }

  // Calls `visit` in tuple order for every policy, including those not given, so the visitor has
  // to check Default() itself. Each call passes a different type, which calls for a generic lambda
  // or an overloaded functor. The visitor is taken by value; results must leave it through
  // captured references.
  template <typename Visitor>
  void ForEachPolicy(Visitor visit) const {
    std::apply([&](const auto&... policies) { (visit(policies), ...); }, policies_);
  }

 private:
  // Speaks for the block as a whole. Realize does not consult it and goes by each policy's own
  // flag.
  bool default_ = true;
  // In reading order.
  std::tuple<DdsQosDeadlinePolicyParameter, DdsQosDestinationOrderPolicyParameter,
             DdsQosDurabilityPolicyParameter, DdsQosDurabilityServicePolicyParameter,
             DdsQosEntityFactoryPolicyParameter, DdsQosGroupDataPolicyParameter,
             DdsQosHistoryPolicyParameter, DdsQosLatencyBudgetPolicyParameter,
             DdsQosLifespanPolicyParameter, DdsQosLivelinessPolicyParameter,
             DdsQosOwnershipPolicyParameter, DdsQosOwnershipStrengthPolicyParameter,
             DdsQosPartitionPolicyParameter, DdsQosPresentationPolicyParameter,
             DdsQosReaderDataLifecyclePolicyParameter, DdsQosReliabilityPolicyParameter,
             DdsQosResourceLimitsPolicyParameter, DdsQosTimeBasedFilterPolicyParameter,
             DdsQosTopicDataPolicyParameter, DdsQosTransportPriorityPolicyParameter,
             DdsQosWriterDataLifecyclePolicyParameter, DdsQosUserDataPolicyParameter>
      policies_;
};

// Sets on `set` each policy that `block` gives and the set's kind takes, and leaves the rest alone.
template <typename Q>
void Realize(const DdsQosParameter& block, DdsEntityQos<Q>& set) {
  block.ForEachPolicy([&](const auto& parameter) {
    // Must be decided at compile time, because SetPolicy does not exist for a policy that the
    // set's kind does not take. ToPolicy is not run here; decltype only needs its return type. A
    // policy given in a block for the wrong kind of entity is therefore passed over without an
    // error or a log line.
    if constexpr (DdsEntityQos<Q>::template kTakes<decltype(parameter.ToPolicy())>) {
      // SetPolicy overwrites a built-in value and records the name, without which CopyToNativeQos
      // would not carry the policy over. For example, a block whose history depth is 5 replaces
      // the depth of 1 in a writer set, and the writer's native QoS then gets 5.
      if (!parameter.Default()) set.SetPolicy(parameter.ToPolicy());
    }
  });
}

}  // namespace brelvok::common
