/*
 * Ties the process to one leased DDS domain and looks up its own entities there. The lookup walks
 * from participants to their publishers and subscribers and on to the endpoints, and keeps those
 * on the wanted topic. waitUntilMatched runs on these lists, so the endpoints must exist before it
 * is called.
 */
#include "support/dds.hpp"

#include <dds/dds.h>

#include <algorithm>
#include <stdexcept>

#include "brelvok/robot/channel/channel_factory.hpp"
#include "support/domain_lease.hpp"
#include "support/wait.hpp"

namespace mervick::test {
namespace {

template <typename Id>
std::vector<int32_t> list(dds_return_t (*query)(Id, dds_entity_t*, size_t), Id id) {
  constexpr dds_return_t kMost = 256;
  std::vector<int32_t> entities(kMost);
  // The query returns the full count, which may exceed the buffer, or a negative error: 300
  // becomes 256, and -1 becomes an empty list.
  entities.resize(std::clamp(query(id, entities.data(), entities.size()), 0, kMost));
  return entities;
}

// `parentOfKind` is dds_get_publisher for writers and dds_get_subscriber for readers.
std::vector<int32_t> liveEndpoints(const std::string& topic,
                                   dds_entity_t (*parentOfKind)(dds_entity_t)) {
  std::vector<int32_t> endpoints;
  for (const int32_t participant : liveParticipants()) {
    for (const int32_t group : list(dds_get_children, participant)) {
      for (const int32_t endpoint : list(dds_get_children, group)) {
        char name[256] = "";
        dds_get_name(dds_get_topic(endpoint), name, sizeof name);
        // A reader has no publisher and a writer no subscriber, so the comparison drops endpoints
        // of the other kind.
        if (name == topic && parentOfKind(endpoint) == group) endpoints.push_back(endpoint);
      }
    }
  }
  return endpoints;
}

}  // namespace

int32_t leasedDomain() {
  // Another leaseDomain call would take another domain, so the static keeps the process on the
  // first.
  static const int32_t domain = leaseDomain();
  return domain;
}

LoopbackDds::LoopbackDds() {
  brelvok::robot::ChannelFactory::Instance()->Init(leasedDomain(), "lo");
}

LoopbackDds::~LoopbackDds() { brelvok::robot::ChannelFactory::Instance()->Release(); }

std::vector<int32_t> liveParticipants() {
  return list(dds_lookup_participant, static_cast<dds_domainid_t>(leasedDomain()));
}

std::vector<int32_t> liveWriters(const std::string& topic) {
  return liveEndpoints(topic, dds_get_publisher);
}

std::vector<int32_t> liveReaders(const std::string& topic) {
  return liveEndpoints(topic, dds_get_subscriber);
}

void waitUntilMatched(const std::string& topic) {
  const auto wait = [&](const std::vector<int32_t>& endpoints, auto countMatches) {
    for (const int32_t endpoint : endpoints) {
      // Without a buffer the call only counts the matches.
      if (!eventually([&] { return countMatches(endpoint, nullptr, 0) > 0; })) {
        throw std::runtime_error("nothing matched on " + topic);
      }
    }
  };
  wait(liveWriters(topic), dds_get_matched_subscriptions);
  wait(liveReaders(topic), dds_get_matched_publications);
}

}  // namespace mervick::test
