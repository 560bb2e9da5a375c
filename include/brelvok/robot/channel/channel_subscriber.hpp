// A subscription to one topic. It belongs to one thread at a time, and the handler runs on another.
// Destruction waits for a handler call in progress, so the handler must not destroy its subscriber.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "brelvok/common/exception.hpp"
#include "brelvok/robot/channel/channel_factory.hpp"

namespace brelvok::robot {

template <typename MSG>
class ChannelSubscriber {
 public:
  // Subscribes to nothing yet, and needs no initialised factory.
  explicit ChannelSubscriber(const std::string& channelName) : channelName_(channelName) {}

  // `handler` gets a pointer to an MSG that is valid during the call. `queueLen` is as for
  // ChannelFactory::CreateRecvChannel.
  void InitChannel(const common::DdsMessageHandler& handler, int64_t queueLen) {
    handler_ = handler;
    queueLen_ = queueLen;
    InitChannel();
  }

  // Subscribes with the stored handler. An earlier subscription ends once the new one is in place,
  // and stays if this throws.
  void InitChannel() {
    if (!handler_) BV_THROW(common::CommonException, "subscribe handler is invalid");
    const auto queueLen = static_cast<int32_t>(
        std::clamp<int64_t>(queueLen_, 0, std::numeric_limits<int32_t>::max()));
    channel_ = ChannelFactory::Instance()->CreateRecvChannel<MSG>(channelName_, handler_, queueLen);
  }

 private:
  std::string channelName_;
  int64_t queueLen_ = 0;
  common::DdsMessageHandler handler_;
  common::DdsTopicChannelPtr<MSG> channel_;
};

}  // namespace brelvok::robot
