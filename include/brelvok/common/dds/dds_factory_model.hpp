// The state behind ChannelFactory: one participant, publisher and subscriber, and the one QoS set
// of each kind that all channels share.
//
// It takes no lock. Init belongs to one thread; once it has returned, any number of threads may
// make channels at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brelvok/common/any.hpp"
#include "brelvok/common/dds/dds_entity.hpp"

namespace brelvok::common {

class DdsFactoryModel {
 public:
  DdsFactoryModel();
  DdsFactoryModel(const DdsFactoryModel&) = delete;
  DdsFactoryModel& operator=(const DdsFactoryModel&) = delete;

  // An Init that throws keeps what it had made and set until then; another may follow it.
  void Init(uint32_t domainId, const std::string& config);
  // The empty name is "dds_parameter.json" beside the executable.
  void Init(const std::string& fileName);
  void Init(const JsonMap& parameter);

  template <typename MSG>
  DdsTopicChannelPtr<MSG> CreateTopicChannel(const std::string& name) const {
    auto channel = std::make_shared<DdsTopicChannel<MSG>>();
    channel->SetTopic(participant_, name, topicQos_);
    return channel;
  }

  template <typename MSG>
  void SetWriter(const DdsTopicChannelPtr<MSG>& channel) const {
    channel->SetWriter(publisher_, writerQos_);
  }

  template <typename MSG>
  void SetReader(const DdsTopicChannelPtr<MSG>& channel, const DdsMessageHandler& handler,
                 int32_t queueLen) const {
    channel->SetReader(subscriber_, readerQos_, DdsReaderCallback(handler), queueLen);
  }

 private:
  DdsParticipantPtr participant_;
  DdsPublisherPtr publisher_;
  DdsSubscriberPtr subscriber_;
  DdsParticipantQos participantQos_;
  DdsTopicQos topicQos_;
  DdsPublisherQos publisherQos_;
  DdsSubscriberQos subscriberQos_;
  DdsWriterQos writerQos_;
  DdsReaderQos readerQos_;
  Logger* const logger_;  // Null when none is configured.
};

}  // namespace brelvok::common
