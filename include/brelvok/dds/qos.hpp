// The QoS of each kind of entity: one value of every policy that the kind takes, starting from the
// DDS standard's defaults. Plain values, usable on any thread.
#pragma once

#include <tuple>
#include <type_traits>

#include "brelvok/dds/policy.hpp"

namespace brelvok::dds::core {

template <typename... Policies>
class TEntityQos {
 public:
  template <typename P>
  static constexpr bool kTakes = (std::is_same_v<P, Policies> || ...);

  template <typename P>
  const P& policy() const {
    return std::get<P>(policies_);
  }

  template <typename P>
  void policy(const P& value) {
    std::get<P>(policies_) = value;
  }

  template <typename Visitor>
  void for_each_policy(Visitor visit) const {
    (visit(policy<Policies>()), ...);
  }

 private:
  std::tuple<Policies...> policies_;
};

namespace policy {

using ParticipantPolicies = TEntityQos<TEntityFactory, TUserData>;
using GroupPolicies = TEntityQos<TEntityFactory, TGroupData, TPartition, TPresentation>;
using TopicPolicies = TEntityQos<TDeadline, TDestinationOrder, TDurability, TDurabilityService,
                                 THistory, TLatencyBudget, TLifespan, TLiveliness, TOwnership,
                                 TReliability, TResourceLimits, TTopicData, TTransportPriority>;
using WriterPolicies =
    TEntityQos<TDeadline, TDestinationOrder, TDurability, THistory, TLatencyBudget, TLifespan,
               TLiveliness, TOwnership, TOwnershipStrength, TReliability, TResourceLimits,
               TTransportPriority, TUserData, TWriterDataLifecycle>;
using ReaderPolicies = TEntityQos<TDeadline, TDestinationOrder, TDurability, THistory,
                                  TLatencyBudget, TLiveliness, TOwnership, TReaderDataLifecycle,
                                  TReliability, TResourceLimits, TTimeBasedFilter, TUserData>;

}  // namespace policy

struct DomainParticipantQos : policy::ParticipantPolicies {};
struct TopicQos : policy::TopicPolicies {};
struct PublisherQos : policy::GroupPolicies {};
struct SubscriberQos : policy::GroupPolicies {};
struct DataReaderQos : policy::ReaderPolicies {};
struct DataWriterQos : policy::WriterPolicies {
  DataWriterQos() { policy(policy::TReliability{policy::ReliabilityKind::RELIABLE}); }
};

}  // namespace brelvok::dds::core
