// The DDS entities, over Cyclone DDS's C API.
//
// An entity object is a shared reference: copies name the same entity, which is deleted with the
// last of them and keeps its parents alive until then. A default-constructed one is null. Failures
// throw the kinds of exception.hpp.
//
// Any thread may call the operations, but the last reference to a reader must not be dropped from
// its own listener, for which the deletion waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brelvok/dds/qos.hpp"
#include "brelvok/dds/topic_traits.hpp"

namespace brelvok::dds::core {

class Entity {
 public:
  // Cyclone's dds_entity_t. Throws NullReferenceError for a null reference.
  int32_t handle() const;

 protected:
  Entity() = default;

  // Becomes the first reference to a new entity, which is deleted if this throws.
  void adopt(int32_t handle, std::vector<Entity> parents);

  int32_t handle_ = 0;
  // Its release deletes the entity. Empty in the reference that a listener is lent.
  std::shared_ptr<const void> owner_;
};

namespace status {

// The statuses for which a listener is called.
enum class StatusMask { none, data_available };

struct PublicationMatchedStatus {
  uint32_t current_count;
};

}  // namespace status
}  // namespace brelvok::dds::core

namespace brelvok::dds::domain {

class DomainParticipant : public core::Entity {
 public:
  DomainParticipant() = default;

  // `config` is Cyclone's XML or the name of a file that holds it; empty leaves the choice to
  // CYCLONEDDS_URI and Cyclone's defaults. The participants of one process that have one domain id
  // share that domain, so the configuration of the first holds until the last is gone.
  DomainParticipant(uint32_t domain_id, const std::string& config,
                    const core::DomainParticipantQos& qos);

  static core::DomainParticipantQos default_participant_qos() { return {}; }
  core::PublisherQos default_publisher_qos() const { return {}; }
  core::SubscriberQos default_subscriber_qos() const { return {}; }
  core::TopicQos default_topic_qos() const { return {}; }
};

}  // namespace brelvok::dds::domain

namespace brelvok::dds::topic {

class AnyTopic : public core::Entity {
 public:
  AnyTopic() = default;

  // `type` must outlive the domain.
  AnyTopic(const domain::DomainParticipant& participant, const std::string& name,
           const TypeSupport& type, const core::TopicQos& qos);
};

template <typename T>
class Topic : public AnyTopic {
 public:
  Topic() = default;
  Topic(const domain::DomainParticipant& participant, const std::string& name,
        const core::TopicQos& qos)
      : AnyTopic(participant, name, TopicTraits<T>::type_support(), qos) {}
};

}  // namespace brelvok::dds::topic

namespace brelvok::dds::pub {

class Publisher : public core::Entity {
 public:
  Publisher() = default;
  Publisher(const domain::DomainParticipant& participant, const core::PublisherQos& qos);

  core::DataWriterQos default_datawriter_qos() const { return {}; }
};

class AnyDataWriter : public core::Entity {
 public:
  AnyDataWriter() = default;

  // Takes none of a writer's policies from the topic, so a topic's deadline of 0 does no harm.
  // Throws InvalidArgumentError for the writer's own deadline of 0, and for an AUTOMATIC liveliness
  // lease of 0, which Cyclone cannot serve.
  AnyDataWriter(const Publisher& publisher, const topic::AnyTopic& topic,
                const core::DataWriterQos& qos);

  core::status::PublicationMatchedStatus publication_matched_status() const;

  // `message` points to a value of the topic's type.
  void write_any(const void* message) const;
};

template <typename T>
class DataWriter : public AnyDataWriter {
 public:
  DataWriter() = default;
  DataWriter(const Publisher& publisher, const topic::Topic<T>& topic,
             const core::DataWriterQos& qos)
      : AnyDataWriter(publisher, topic, qos) {}

  void write(const T& message) const { write_any(&message); }
};

}  // namespace brelvok::dds::pub

namespace brelvok::dds::sub {

class Subscriber : public core::Entity {
 public:
  Subscriber() = default;
  Subscriber(const domain::DomainParticipant& participant, const core::SubscriberQos& qos);

  core::DataReaderQos default_datareader_qos() const { return {}; }
};

struct Sample {
  // False for a notice that a writer has disposed of the instance or left.
  bool valid() const { return data != nullptr; }

  // The message, of the topic's type. The readers of one process share it.
  std::shared_ptr<const void> data;
};

class AnyDataReader;

class DataReaderListener {
 public:
  virtual ~DataReaderListener() = default;

  // Runs on one of Cyclone's threads, or on the writer's when that is in this process; never twice
  // at once for one reader. `reader` is lent for the call, and exceptions are discarded.
  virtual void on_data_available(const AnyDataReader& reader) = 0;
};

class AnyDataReader : public core::Entity {
 public:
  AnyDataReader() = default;

  // Takes none of a reader's policies from the topic.
  AnyDataReader(const Subscriber& subscriber, const topic::AnyTopic& topic,
                const core::DataReaderQos& qos);

  // `listener` must outlive the reader. It hears of samples that arrive from now on.
  void listener(DataReaderListener* listener, core::status::StatusMask mask) const;

  // Removes all samples from the reader's cache and gives them, oldest first.
  std::vector<Sample> take() const;

 private:
  static void notify(int32_t handle, void* listener) noexcept;
};

template <typename T>
class DataReader : public AnyDataReader {
 public:
  DataReader() = default;
  DataReader(const Subscriber& subscriber, const topic::Topic<T>& topic,
             const core::DataReaderQos& qos)
      : AnyDataReader(subscriber, topic, qos) {}
};

}  // namespace brelvok::dds::sub
