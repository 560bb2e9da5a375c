// The pair of channels through which one side talks to the other side of a service. One thread
// calls InitChannel; after that any thread may Send.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "brelvok/robot/channel/channel_factory.hpp"
#include "brelvok/robot/channel/channel_namer.hpp"

namespace brelvok::robot {

template <typename SEND, typename RECV>
class ChannelLabor {
 public:
  virtual ~ChannelLabor() = default;

  // `handler` and `queueLen` are as for ChannelFactory::CreateRecvChannel, and so is what it
  // throws.
  void InitChannel(const std::string& name, const common::DdsMessageHandler& handler,
                   int32_t queueLen) {
    ChannelFactory* factory = ChannelFactory::Instance();
    sendChannel_ = factory->CreateSendChannel<SEND>(namer_->GetSendChannelName(name));
    recvChannel_ =
        factory->CreateRecvChannel<RECV>(namer_->GetRecvChannelName(name), handler, queueLen);
  }

  // True when the message was written. Part of `waitMicrosec` may go to waiting for a reader.
  bool Send(const SEND& message, int64_t waitMicrosec) {
    return sendChannel_->Write(message, waitMicrosec);
  }

 protected:
  explicit ChannelLabor(std::shared_ptr<ChannelNamer> namer) : namer_(std::move(namer)) {}

 private:
  std::shared_ptr<ChannelNamer> namer_;
  common::DdsTopicChannelPtr<SEND> sendChannel_;
  common::DdsTopicChannelPtr<RECV> recvChannel_;
};

template <typename SEND, typename RECV>
class ClientChannelLabor : public ChannelLabor<SEND, RECV> {
 public:
  ClientChannelLabor() : ChannelLabor<SEND, RECV>(std::make_shared<ClientChannelNamer>()) {}
};

}  // namespace brelvok::robot
