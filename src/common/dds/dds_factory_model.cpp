/*
 * Sets up the DDS participant, publisher and subscriber that a process shares, with either default
 * settings or those from a JSON file or map. The file variant loads and parses the file, then
 * hands the map to the last Init. The participant comes first in each case, because the publisher
 * and the subscriber are built from it.
 */
#include "brelvok/common/dds/dds_factory_model.hpp"

#include "brelvok/common/dds/dds_parameter.hpp"
#include "brelvok/common/filesystem/file.hpp"
#include "brelvok/common/json/json.hpp"
#include "brelvok/common/log/log.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"

namespace brelvok::common {
namespace {

std::string BesideExecutable(const std::string& name) {
  return OsHelper::Instance()->GetProcessDirectory(/*withSlash=*/true) + name;
}

// "dds.xml" is looked up beside the executable. An absolute path, inline XML, which begins with
// "<", and an empty text are passed on unchanged.
std::string ResolveConfig(const std::string& config) {
  const bool isRelativeName =
      !config.empty() && !StartWith(config, "/", true) && !StartWith(config, "<", true);
  return isRelativeName ? BesideExecutable(config) : config;
}

}  // namespace

DdsFactoryModel::DdsFactoryModel() : logger_(GetLogger("/brelvok/dds/dds_factory_model")) {}

// Uses the QoS members as they stand and passes `config` on without ResolveConfig.
void DdsFactoryModel::Init(uint32_t domainId, const std::string& config) {
  participant_ = std::make_shared<DdsParticipant>(domainId, participantQos_, config);
  publisher_ = std::make_shared<DdsPublisher>(participant_, publisherQos_);
  subscriber_ = std::make_shared<DdsSubscriber>(participant_, subscriberQos_);
  if (logger_ != nullptr) logger_->Log(kLogInfo, "Dds model inited default. domainId:", domainId);
}

// An empty name selects dds_parameter.json beside the executable. A file that yields no value
// throws before an entity is created.
void DdsFactoryModel::Init(const std::string& fileName) {
  const std::string path = fileName.empty() ? BesideExecutable("dds_parameter.json") : fileName;
  const Any parameter = FromJsonString(LoadFile(path));
  if (parameter.Empty()) {
    BV_THROW(CommonException, "load dds_parameter config file error. filename:" + path);
  }
  Init(AnyCast<JsonMap>(parameter));
}

void DdsFactoryModel::Init(const JsonMap& parameter) {
  const DdsParameter given(parameter);
  const uint32_t domainId = given.GetParticipant().GetDomainId();
  const std::string config = ResolveConfig(given.GetParticipant().GetConfig());

  // Each entity takes its QoS in its constructor, so the matching Realize call has to come before
  // it. The topic, reader and writer settings are only kept here.
  Realize(given.GetParticipantQos(), participantQos_);
  participant_ = std::make_shared<DdsParticipant>(domainId, participantQos_, config);
  Realize(given.GetPublisherQos(), publisherQos_);
  publisher_ = std::make_shared<DdsPublisher>(participant_, publisherQos_);
  Realize(given.GetSubscriberQos(), subscriberQos_);
  subscriber_ = std::make_shared<DdsSubscriber>(participant_, subscriberQos_);
  Realize(given.GetTopicQos(), topicQos_);
  Realize(given.GetReaderQos(), readerQos_);
  Realize(given.GetWriterQos(), writerQos_);
  if (logger_ != nullptr) logger_->Log(kLogInfo, "Dds model inited from dds parameter");
}

}  // namespace brelvok::common
