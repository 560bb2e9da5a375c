/*
 * Keeps the one factory of the process and the model behind it. The Init overloads differ only in
 * what they hand to InitOnce, which sets the model up under the mutex; Release drops it again, and
 * InitedModel refuses to give it out before Init.
 */
#include "brelvok/robot/channel/channel_factory.hpp"

#include "robot/channel/interface_config.hpp"

namespace brelvok::robot {

using common::DdsFactoryModel;
using common::LockGuard;

ChannelFactory* ChannelFactory::Instance() {
  static ChannelFactory factory;
  return &factory;
}

ChannelFactory::ChannelFactory() : model_(std::make_shared<DdsFactoryModel>()) {}

ChannelFactory::~ChannelFactory() { Release(); }

template <typename... Arguments>
void ChannelFactory::InitOnce(const Arguments&... arguments) {
  const LockGuard guard(mutex_);
  // A further Init is ignored, even with other arguments, until Release has run.
  if (inited_) return;
  // Release leaves model_ null, so a later Init needs a new one.
  if (model_ == nullptr) model_ = std::make_shared<DdsFactoryModel>();
  model_->Init(arguments...);
  // Set last, so that an Init that throws can be tried again.
  inited_ = true;
}

void ChannelFactory::Init(int32_t domainId, const std::string& networkInterface) {
  InitOnce(static_cast<uint32_t>(domainId), NetworkInterfaceConfig(networkInterface));
}

void ChannelFactory::Init(const std::string& fileName) { InitOnce(fileName); }

void ChannelFactory::Init(const common::JsonMap& parameter) { InitOnce(parameter); }

void ChannelFactory::Release() {
  const LockGuard guard(mutex_);
  if (!inited_) return;
  model_.reset();
  inited_ = false;
}

const DdsFactoryModel& ChannelFactory::InitedModel(const std::string& channelName) const {
  if (!inited_) {
    BV_THROW(common::CommonException,
             "channel factory is not initialised: call Init first. channel:" + channelName);
  }
  return *model_;
}

}  // namespace brelvok::robot
