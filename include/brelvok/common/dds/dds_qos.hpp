// The QoS sets of the six kinds of entity. A set remembers which policies were set on it, and only
// those replace the binding's defaults. Threads may share a set once nobody changes it.
#pragma once

#include <set>
#include <string>
#include <type_traits>

#include "brelvok/common/dds/dds_qos_policy.hpp"
#include "brelvok/dds/qos.hpp"

namespace brelvok::common {

template <typename Q>
class DdsEntityQos : public DdsNative<Q> {
 public:
  // A set takes the policies that brelvok/dds/qos.hpp lists for its kind.
  template <typename Policy>
  static constexpr bool kTakes = Q::template kTakes<typename Policy::Native>;

  DdsEntityQos() { InitPolicyDefault(); }
  DdsEntityQos(const DdsEntityQos&) = delete;
  DdsEntityQos& operator=(const DdsEntityQos&) = delete;

  // Sets the built-in policies of this kind, except those that are set already.
  void InitPolicyDefault() {
    if constexpr (std::is_same_v<Q, dds::core::TopicQos>) {
      SetUnlessSet(DdsQosOwnershipPolicy(static_cast<int32_t>(qos::OwnershipKind::SHARED)));
    } else if constexpr (std::is_same_v<Q, dds::core::DataWriterQos> ||
                         std::is_same_v<Q, dds::core::DataReaderQos>) {
      SetUnlessSet(DdsQosDurabilityPolicy(static_cast<int32_t>(qos::DurabilityKind::VOLATILE)));
      SetUnlessSet(DdsQosHistoryPolicy(static_cast<int32_t>(qos::HistoryKind::KEEP_LAST), 1));
    }
  }

  template <typename Policy, typename = std::enable_if_t<kTakes<Policy>>>
  void SetPolicy(const Policy& policy) {
    this->native_.policy(policy.GetNative());
    names_.insert(policy.GetName());
  }

  bool HasPolicy(const std::string& name) const { return names_.count(name) != 0; }

  void CopyToNativeQos(Q& target) const {
    this->native_.for_each_policy([&](const auto& policy) {
      using P = std::decay_t<decltype(policy)>;
      if (HasPolicy(qos::policy_name<P>::name())) target.policy(policy);
    });
  }

 private:
  template <typename Policy>
  void SetUnlessSet(const Policy& policy) {
    if (!HasPolicy(policy.GetName())) SetPolicy(policy);
  }

  std::set<std::string> names_;
};

using DdsParticipantQos = DdsEntityQos<dds::core::DomainParticipantQos>;
using DdsTopicQos = DdsEntityQos<dds::core::TopicQos>;
using DdsPublisherQos = DdsEntityQos<dds::core::PublisherQos>;
using DdsSubscriberQos = DdsEntityQos<dds::core::SubscriberQos>;
using DdsWriterQos = DdsEntityQos<dds::core::DataWriterQos>;
using DdsReaderQos = DdsEntityQos<dds::core::DataReaderQos>;

}  // namespace brelvok::common
