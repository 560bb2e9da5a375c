/*
 * Creates the participant, publisher and subscriber, each from the default QoS of its parent plus
 * the given settings, and lets a writer wait for its first reader. The participant must exist
 * before the other two, which are made from its native entity.
 */
#include "brelvok/common/dds/dds_entity.hpp"

#include <algorithm>

namespace brelvok::common {

DdsParticipant::DdsParticipant(uint32_t domainId, const DdsParticipantQos& qos,
                               const std::string& config) {
  Create(BV_HERE, dds::domain::DomainParticipant::default_participant_qos(), qos, domainId, config);
}

DdsPublisher::DdsPublisher(const DdsParticipantPtr& participant, const DdsPublisherQos& qos) {
  const auto& parent = participant->GetNative();
  Create(BV_HERE, parent.default_publisher_qos(), qos, parent);
}

DdsSubscriber::DdsSubscriber(const DdsParticipantPtr& participant, const DdsSubscriberQos& qos) {
  const auto& parent = participant->GetNative();
  Create(BV_HERE, parent.default_subscriber_qos(), qos, parent);
}

// Spends at most half the wait, capped at one second: 50,000 gives a budget of 25,000, thus up to
// three sleeps.
void WaitForMatchedReader(const dds::pub::AnyDataWriter& writer, int64_t waitMicrosec) {
  constexpr int64_t kPollMicrosec = 10'000;
  constexpr int64_t kLongestWaitMicrosec = 1'000'000;
  if (waitMicrosec < kPollMicrosec) return;

  int64_t budget = std::min(waitMicrosec / 2, kLongestWaitMicrosec);
  while (budget > 0 && writer.publication_matched_status().current_count == 0) {
    MicroSleep(kPollMicrosec);
    budget -= kPollMicrosec;
  }
}

}  // namespace brelvok::common
