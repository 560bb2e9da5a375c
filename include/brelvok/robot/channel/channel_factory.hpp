// The process's one source of DDS channels. The host initialises it before anything asks for one.
//
// Any thread may call Init and Release. Any number of threads may create channels at once, but not
// during a Release or an Init that takes effect. Channels stay usable after Release.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brelvok/common/any.hpp"
#include "brelvok/common/dds/dds_factory_model.hpp"
#include "brelvok/common/lock/lock.hpp"

namespace brelvok::robot {

class ChannelFactory {
 public:
  static ChannelFactory* Instance();

  ChannelFactory(const ChannelFactory&) = delete;
  ChannelFactory& operator=(const ChannelFactory&) = delete;

  // Only the first Init that succeeds takes effect, until Release. After one that throws, the next
  // tries again. Without an interface name, Cyclone's default configuration holds.
  void Init(int32_t domainId, const std::string& networkInterface = "");
  // From a parameter file (docs/configuration.md). The empty name is "dds_parameter.json" beside
  // the executable.
  void Init(const std::string& fileName);
  // From the top-level object of such a file.
  void Init(const common::JsonMap& parameter);

  void Release();

  // Both throw CommonException while the factory is not initialised, and DdsException when Cyclone
  // refuses an entity. A send channel takes at least 100 ms to create.
  template <typename MSG>
  common::DdsTopicChannelPtr<MSG> CreateSendChannel(const std::string& name) {
    const common::DdsFactoryModel& model = InitedModel(name);
    auto channel = model.CreateTopicChannel<MSG>(name);
    model.SetWriter<MSG>(channel);
    return channel;
  }

  // With a `queueLen` of 1 or more the handler runs on a thread of the channel's own, and the
  // oldest sample is dropped when that many wait. Otherwise it runs on Cyclone's thread.
  template <typename MSG>
  common::DdsTopicChannelPtr<MSG> CreateRecvChannel(const std::string& name,
                                                    const common::DdsMessageHandler& handler,
                                                    int32_t queueLen) {
    const common::DdsFactoryModel& model = InitedModel(name);
    auto channel = model.CreateTopicChannel<MSG>(name);
    model.SetReader<MSG>(channel, handler, queueLen);
    return channel;
  }

 private:
  ChannelFactory();
  ~ChannelFactory();

  template <typename... Arguments>
  void InitOnce(const Arguments&... arguments);
  const common::DdsFactoryModel& InitedModel(const std::string& channelName) const;

  // Both are written under mutex_. Channel creation reads them without it.
  bool inited_ = false;
  std::shared_ptr<common::DdsFactoryModel> model_;
  common::Mutex mutex_;
};

}  // namespace brelvok::robot
