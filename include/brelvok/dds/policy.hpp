// The 22 QoS policies of the DDS standard, with its default values and its kind numbers. They are
// plain values, usable on any thread; Cyclone judges them when an entity is created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brelvok/dds/duration.hpp"

namespace brelvok::dds::core::policy {

constexpr int32_t kUnlimited = -1;

enum class DestinationOrderKind { BY_RECEPTION_TIMESTAMP, BY_SOURCE_TIMESTAMP };
enum class DurabilityKind { VOLATILE, TRANSIENT_LOCAL, TRANSIENT, PERSISTENT };
enum class HistoryKind { KEEP_LAST, KEEP_ALL };
enum class LivelinessKind { AUTOMATIC, MANUAL_BY_PARTICIPANT, MANUAL_BY_TOPIC };
enum class OwnershipKind { SHARED, EXCLUSIVE };
enum class AccessScopeKind { INSTANCE, TOPIC, GROUP };
enum class ReliabilityKind { BEST_EFFORT, RELIABLE };

// The standard's name of policy P.
template <typename P>
struct policy_name {
  static constexpr const char* name() { return P::kName; }
};

struct TDeadline {
  static constexpr char kName[] = "Deadline";
  Duration period = Duration::infinite();
};

struct TDestinationOrder {
  static constexpr char kName[] = "DestinationOrder";
  DestinationOrderKind kind = DestinationOrderKind::BY_RECEPTION_TIMESTAMP;
};

struct TDurability {
  static constexpr char kName[] = "Durability";
  DurabilityKind kind = DurabilityKind::VOLATILE;
};

struct TDurabilityService {
  static constexpr char kName[] = "DurabilityService";
  Duration service_cleanup_delay = Duration::zero();
  HistoryKind history_kind = HistoryKind::KEEP_LAST;
  int32_t history_depth = 1;
  int32_t max_samples = kUnlimited;
  int32_t max_instances = kUnlimited;
  int32_t max_samples_per_instance = kUnlimited;
};

// Held without effect: Cyclone's C API enables every entity as it creates it.
struct TEntityFactory {
  static constexpr char kName[] = "EntityFactory";
  bool autoenable_created_entities = true;
};

struct TGroupData {
  static constexpr char kName[] = "GroupData";
  std::vector<uint8_t> value;
};

struct THistory {
  static constexpr char kName[] = "History";
  HistoryKind kind = HistoryKind::KEEP_LAST;
  int32_t depth = 1;
};

struct TLatencyBudget {
  static constexpr char kName[] = "LatencyBudget";
  Duration duration = Duration::zero();
};

struct TLifespan {
  static constexpr char kName[] = "Lifespan";
  Duration duration = Duration::infinite();
};

struct TLiveliness {
  static constexpr char kName[] = "Liveliness";
  LivelinessKind kind = LivelinessKind::AUTOMATIC;
  Duration lease_duration = Duration::infinite();
};

struct TOwnership {
  static constexpr char kName[] = "Ownership";
  OwnershipKind kind = OwnershipKind::SHARED;
};

struct TOwnershipStrength {
  static constexpr char kName[] = "OwnershipStrength";
  int32_t value = 0;
};

struct TPartition {
  static constexpr char kName[] = "Partition";
  std::vector<std::string> names;
};

struct TPresentation {
  static constexpr char kName[] = "Presentation";
  AccessScopeKind access_scope = AccessScopeKind::INSTANCE;
  bool coherent_access = false;
  bool ordered_access = false;
};

struct TReaderDataLifecycle {
  static constexpr char kName[] = "ReaderDataLifecycle";
  Duration autopurge_nowriter_samples_delay = Duration::infinite();
  Duration autopurge_disposed_samples_delay = Duration::infinite();
};

struct TReliability {
  static constexpr char kName[] = "Reliability";
  ReliabilityKind kind = ReliabilityKind::BEST_EFFORT;
  Duration max_blocking_time{0, 100'000'000};
};

struct TResourceLimits {
  static constexpr char kName[] = "ResourceLimits";
  int32_t max_samples = kUnlimited;
  int32_t max_instances = kUnlimited;
  int32_t max_samples_per_instance = kUnlimited;
};

struct TTimeBasedFilter {
  static constexpr char kName[] = "TimeBasedFilter";
  Duration minimum_separation = Duration::zero();
};

struct TTopicData {
  static constexpr char kName[] = "TopicData";
  std::vector<uint8_t> value;
};

struct TTransportPriority {
  static constexpr char kName[] = "TransportPriority";
  int32_t value = 0;
};

struct TUserData {
  static constexpr char kName[] = "UserData";
  std::vector<uint8_t> value;
};

struct TWriterDataLifecycle {
  static constexpr char kName[] = "WriterDataLifecycle";
  bool autodispose_unregistered_instances = true;
};

}  // namespace brelvok::dds::core::policy
