// The 22 QoS policies, built from the plain values that a parameter file gives. Each is a value
// that one thread builds, hands to a QoS set (dds_qos.hpp) and drops.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brelvok/dds/duration.hpp"
#include "brelvok/dds/exception.hpp"
#include "brelvok/dds/policy.hpp"

namespace brelvok::common {

// Holds one value of the binding.
template <typename T>
class DdsNative {
 public:
  DdsNative() = default;
  virtual ~DdsNative() = default;

  const T& GetNative() const { return native_; }

 protected:
  explicit DdsNative(T native) : native_(std::move(native)) {}

  T native_;
};

class DdsDuration : public DdsNative<dds::core::Duration> {
 public:
  // Any negative count is the infinite duration.
  explicit DdsDuration(int64_t nanoseconds);
};

class DdsQosPolicyName {
 public:
  explicit DdsQosPolicyName(const std::string& name) : name_(name) {}
  virtual ~DdsQosPolicyName() = default;

  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

// The forms of a policy's constructor arguments: the type of each, and how it reaches the binding.
namespace qos {

using namespace dds::core::policy;

template <typename T>
struct Unchanged {
  using Plain = T;
  static T ToNative(const T& value) { return value; }
};
using Number = Unchanged<int32_t>;
using Flag = Unchanged<bool>;
using Bytes = Unchanged<std::vector<uint8_t>>;

struct Nanoseconds {
  using Plain = int64_t;
  static dds::core::Duration ToNative(int64_t count) { return DdsDuration(count).GetNative(); }
};

struct Limit {
  using Plain = int32_t;
  static int32_t ToNative(int32_t count) { return count < 0 ? kUnlimited : count; }
};

struct OneName {
  using Plain = std::string;
  static std::vector<std::string> ToNative(const std::string& name) { return {name}; }
};

template <auto kLast>
struct KindUpTo {
  using Plain = int32_t;
  static auto ToNative(int32_t kind) {
    if (kind < 0 || kind > static_cast<int32_t>(kLast)) {
      throw dds::core::InvalidArgumentError("Unknown QoS policy kind " + std::to_string(kind));
    }
    return static_cast<decltype(kLast)>(kind);
  }
};
using DestinationOrder = KindUpTo<DestinationOrderKind::BY_SOURCE_TIMESTAMP>;
using Durability = KindUpTo<DurabilityKind::PERSISTENT>;
using History = KindUpTo<HistoryKind::KEEP_ALL>;
using Liveliness = KindUpTo<LivelinessKind::MANUAL_BY_TOPIC>;
using Ownership = KindUpTo<OwnershipKind::EXCLUSIVE>;
using AccessScope = KindUpTo<AccessScopeKind::GROUP>;
using Reliability = KindUpTo<ReliabilityKind::RELIABLE>;

}  // namespace qos

// The constructor takes one argument for each field of P, in P's order (brelvok/dds/policy.hpp). A
// kind number outside its list throws dds::core::InvalidArgumentError; nothing else is checked.
template <typename P, typename... Forms>
class DdsQosPolicy : public DdsNative<P>, public DdsQosPolicyName {
 public:
  using Native = P;

  explicit DdsQosPolicy(const typename Forms::Plain&... values)
      : DdsNative<P>(P{Forms::ToNative(values)...}),
        DdsQosPolicyName(qos::policy_name<P>::name()) {}
};

using DdsQosDeadlinePolicy = DdsQosPolicy<qos::TDeadline, qos::Nanoseconds>;
using DdsQosDestinationOrderPolicy = DdsQosPolicy<qos::TDestinationOrder, qos::DestinationOrder>;
using DdsQosDurabilityPolicy = DdsQosPolicy<qos::TDurability, qos::Durability>;
using DdsQosDurabilityServicePolicy =
    DdsQosPolicy<qos::TDurabilityService, qos::Nanoseconds, qos::History, qos::Number, qos::Number,
                 qos::Number, qos::Number>;
using DdsQosEntityFactoryPolicy = DdsQosPolicy<qos::TEntityFactory, qos::Flag>;
using DdsQosGroupDataPolicy = DdsQosPolicy<qos::TGroupData, qos::Bytes>;
using DdsQosHistoryPolicy = DdsQosPolicy<qos::THistory, qos::History, qos::Number>;
using DdsQosLatencyBudgetPolicy = DdsQosPolicy<qos::TLatencyBudget, qos::Nanoseconds>;
using DdsQosLifespanPolicy = DdsQosPolicy<qos::TLifespan, qos::Nanoseconds>;
using DdsQosLivelinessPolicy = DdsQosPolicy<qos::TLiveliness, qos::Liveliness, qos::Nanoseconds>;
using DdsQosOwnershipPolicy = DdsQosPolicy<qos::TOwnership, qos::Ownership>;
using DdsQosOwnershipStrengthPolicy = DdsQosPolicy<qos::TOwnershipStrength, qos::Number>;
using DdsQosPartitionPolicy = DdsQosPolicy<qos::TPartition, qos::OneName>;
using DdsQosPresentationPolicy =
    DdsQosPolicy<qos::TPresentation, qos::AccessScope, qos::Flag, qos::Flag>;
using DdsQosReaderDataLifecyclePolicy =
    DdsQosPolicy<qos::TReaderDataLifecycle, qos::Nanoseconds, qos::Nanoseconds>;
using DdsQosReliabilityPolicy = DdsQosPolicy<qos::TReliability, qos::Reliability, qos::Nanoseconds>;
using DdsQosResourceLimitsPolicy =
    DdsQosPolicy<qos::TResourceLimits, qos::Limit, qos::Limit, qos::Limit>;
using DdsQosTimeBasedFilterPolicy = DdsQosPolicy<qos::TTimeBasedFilter, qos::Nanoseconds>;
using DdsQosTopicDataPolicy = DdsQosPolicy<qos::TTopicData, qos::Bytes>;
using DdsQosTransportPriorityPolicy = DdsQosPolicy<qos::TTransportPriority, qos::Number>;
using DdsQosUserDataPolicy = DdsQosPolicy<qos::TUserData, qos::Bytes>;
using DdsQosWriterDataLifecyclePolicy = DdsQosPolicy<qos::TWriterDataLifecycle, qos::Flag>;

}  // namespace brelvok::common
