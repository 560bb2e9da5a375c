// "dds_parameter.json" in typed form; docs/configuration.md describes the file. Plain values, for
// one thread at a time.
//
// Only the participant's domain id and configuration and the six blocks of DdsParameter take
// effect. The entries for single topics, writers and readers are checked and kept, nothing more.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "brelvok/common/any.hpp"
#include "brelvok/common/dds/dds_qos_parameter.hpp"

namespace brelvok::common {

// Holds one QoS block by value for whatever derives from it. A block that was never set still
// reports Default(), as does each policy in it, so passing it to Realize changes nothing.
class DdsQosParameterHolder {
 public:
  virtual ~DdsQosParameterHolder() = default;

  // Replaces the whole block and merges nothing: a policy given in the old block but not in `qos`
  // is no longer given afterwards.
  void SetQos(const DdsQosParameter& qos) { qos_ = qos; }
  const DdsQosParameter& GetQos() const { return qos_; }

 private:
  DdsQosParameter qos_;
};

class DdsTopicParameterHolder {
 public:
  DdsTopicParameterHolder() = default;
  // Explicit, so that a bare string is never taken for a parameter object. The name is stored
  // unchecked and may be empty.
  explicit DdsTopicParameterHolder(const std::string& topicName) : topicName_(topicName) {}
  virtual ~DdsTopicParameterHolder() = default;

  void SetTopicName(const std::string& topicName) { topicName_ = topicName; }
  const std::string& GetTopicName() const { return topicName_; }

 private:
  std::string topicName_;
};

class DdsParticipantParameter : public DdsQosParameterHolder {
 public:
  DdsParticipantParameter() = default;
  DdsParticipantParameter(uint32_t domainId, const std::string& config)
      : domainId_(domainId), config_(config) {}

  // Takes a signed number where the constructor takes an unsigned one. The cast wraps modulo 2^32
  // and checks no range, so -1 is kept as 4294967295.
  void SetDomainId(int32_t domainId) { domainId_ = static_cast<uint32_t>(domainId); }
  uint32_t GetDomainId() const { return domainId_; }

  // Stored as given, without parsing. The forms it may take are those that the DdsParticipant
  // constructor accepts, where empty means Cyclone's default.
  void SetConfig(const std::string& config) { config_ = config; }
  const std::string& GetConfig() const { return config_; }

 private:
  uint32_t domainId_ = 0;
  std::string config_;
};

class DdsTopicParameter : public DdsQosParameterHolder {
 public:
  DdsTopicParameter() = default;
  explicit DdsTopicParameter(const std::string& name) : name_(name) {}

  // DdsParameter files a copy of the topic under the name it has when AppendTopic is called.
  // Renaming the original later affects neither that copy nor its key.
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

// The inherited constructor takes only the topic name and leaves the QoS block as not given;
// SetQos fills it in afterwards. The two bases share no ancestor and no member name, so calls to
// either need no qualification.
class DdsWriterParameter : public DdsTopicParameterHolder, public DdsQosParameterHolder {
 public:
  using DdsTopicParameterHolder::DdsTopicParameterHolder;
};

class DdsReaderParameter : public DdsTopicParameterHolder, public DdsQosParameterHolder {
 public:
  using DdsTopicParameterHolder::DdsTopicParameterHolder;
};

class DdsWriterParameterHolder {
 public:
  virtual ~DdsWriterParameterHolder() = default;

  void SetWriter(const DdsWriterParameter& writer) { writer_ = writer; }
  const DdsWriterParameter& GetWriter() const { return writer_; }

 private:
  DdsWriterParameter writer_;
};

class DdsReaderParameterHolder {
 public:
  virtual ~DdsReaderParameterHolder() = default;

  void SetReader(const DdsReaderParameter& reader) { reader_ = reader; }
  const DdsReaderParameter& GetReader() const { return reader_; }

 private:
  DdsReaderParameter reader_;
};

// Owns copies of its writers, in the order they were added. Names are not compared, so two writers
// for one topic both stay in the list.
class DdsPublisherParameter : public DdsQosParameterHolder {
 public:
  // May reallocate the list, which invalidates references to single entries obtained through
  // GetWriter.
  void AppendWriter(const DdsWriterParameter& writer) { writers_.push_back(writer); }
  // Discards the writers appended so far, so call it before AppendWriter when both are used.
  void SetWriter(const std::vector<DdsWriterParameter>& writers) { writers_ = writers; }
  const std::vector<DdsWriterParameter>& GetWriter() const { return writers_; }

 private:
  std::vector<DdsWriterParameter> writers_;
};

class DdsSubscriberParameter : public DdsQosParameterHolder {
 public:
  void AppendReader(const DdsReaderParameter& reader) { readers_.push_back(reader); }
  void SetReader(const std::vector<DdsReaderParameter>& readers) { readers_ = readers; }
  const std::vector<DdsReaderParameter>& GetReader() const { return readers_; }

 private:
  std::vector<DdsReaderParameter> readers_;
};

// Keeps the six shared blocks apart from the entries for single entities, each of which carries a
// QoS block of its own. GetParticipantQos() and GetParticipant().GetQos() are therefore different
// objects, and setting one leaves the other as it was.
class DdsParameter {
 public:
  DdsParameter() = default;
  explicit DdsParameter(const JsonMap& parameter) { Init(parameter); }

  // Reads the file's top-level object. Every key is optional; a value of the wrong type throws
  // BadCastException.
  void Init(const JsonMap& parameter);

  // The only access that can modify a part in place; it lets a caller set the domain id and the
  // configuration without JSON. Topics, publishers and subscribers change only through the Append
  // and Set methods or Init.
  DdsParticipantParameter& GetParticipant() { return participant_; }
  const DdsParticipantParameter& GetParticipant() const { return participant_; }

  // Replaces an entry of the same name.
  void AppendTopic(const DdsTopicParameter& topic) { topics_[topic.GetName()] = topic; }
  const std::map<std::string, DdsTopicParameter>& GetTopic() const { return topics_; }

  void AppendPublisher(const DdsPublisherParameter& entry) { publishers_.push_back(entry); }
  void SetPublisher(const std::vector<DdsPublisherParameter>& entries) { publishers_ = entries; }
  const std::vector<DdsPublisherParameter>& GetPublisher() const { return publishers_; }

  void AppendSubscriber(const DdsSubscriberParameter& entry) { subscribers_.push_back(entry); }
  void SetSubscriber(const std::vector<DdsSubscriberParameter>& entries) { subscribers_ = entries; }
  const std::vector<DdsSubscriberParameter>& GetSubscriber() const { return subscribers_; }

  const DdsQosParameter& GetParticipantQos() const { return participantQos_; }
  const DdsQosParameter& GetTopicQos() const { return topicQos_; }
  const DdsQosParameter& GetPublisherQos() const { return publisherQos_; }
  const DdsQosParameter& GetSubscriberQos() const { return subscriberQos_; }
  const DdsQosParameter& GetWriterQos() const { return writerQos_; }
  const DdsQosParameter& GetReaderQos() const { return readerQos_; }

 private:
  DdsQosParameter participantQos_;
  DdsQosParameter topicQos_;
  DdsQosParameter publisherQos_;
  DdsQosParameter subscriberQos_;
  DdsQosParameter writerQos_;
  DdsQosParameter readerQos_;
  DdsParticipantParameter participant_;
  // Keyed by each topic's own name, so iteration runs in name order and not in the order of
  // appending.
  std::map<std::string, DdsTopicParameter> topics_;
  std::vector<DdsPublisherParameter> publishers_;
  std::vector<DdsSubscriberParameter> subscribers_;
};

}  // namespace brelvok::common
