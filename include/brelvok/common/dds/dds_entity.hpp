// The DDS entities, and the topic channel that bundles a topic with its writer and its reader.
//
// A wrapper holds a live entity from construction to destruction. It starts from the binding's
// default QoS and changes only the policies that were set on the set it is given. A constructor
// that fails logs the cause and throws DdsException. No pointer argument may be null.
//
// One thread builds a wrapper or a channel, and one destroys it. In between, any thread may call
// Write and the const operations. Nothing here takes a lock.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "brelvok/common/dds/dds_exception.hpp"
#include "brelvok/common/dds/dds_listener.hpp"
#include "brelvok/common/dds/dds_logger.hpp"
#include "brelvok/common/dds/dds_qos.hpp"
#include "brelvok/common/time/sleep.hpp"
#include "brelvok/dds/entity.hpp"

namespace brelvok::common {

template <typename Native>
class DdsEntity : public DdsLogger {
 public:
  const Native& GetNative() const { return native_; }

 protected:
  // Makes the entity from `arguments` and the QoS: `defaults`, overlaid with `qos`. The first three
  // parameters are BV_HERE, so that a failure names the calling constructor.
  template <typename Q, typename... Arguments>
  void Create(const char* file, const char* function, int32_t line, Q defaults,
              const DdsEntityQos<Q>& qos, const Arguments&... arguments) {
    try {
      qos.CopyToNativeQos(defaults);
      native_ = Native(arguments..., defaults);
    } catch (const std::exception& error) {
      ThrowAt(DdsException(Report(error)), file, function, line);
    }
  }

  Native native_;
};

class DdsParticipant : public DdsEntity<dds::domain::DomainParticipant> {
 public:
  // `config` is Cyclone's XML, the name of a file that holds it, or empty for Cyclone's default.
  DdsParticipant(uint32_t domainId, const DdsParticipantQos& qos, const std::string& config);
};
using DdsParticipantPtr = std::shared_ptr<DdsParticipant>;

class DdsPublisher : public DdsEntity<dds::pub::Publisher> {
 public:
  DdsPublisher(const DdsParticipantPtr& participant, const DdsPublisherQos& qos);
};
using DdsPublisherPtr = std::shared_ptr<DdsPublisher>;

class DdsSubscriber : public DdsEntity<dds::sub::Subscriber> {
 public:
  DdsSubscriber(const DdsParticipantPtr& participant, const DdsSubscriberQos& qos);
};
using DdsSubscriberPtr = std::shared_ptr<DdsSubscriber>;

template <typename MSG>
class DdsTopic : public DdsEntity<dds::topic::Topic<MSG>> {
 public:
  DdsTopic(const DdsParticipantPtr& participant, const std::string& name, const DdsTopicQos& qos) {
    const auto& parent = participant->GetNative();
    this->Create(BV_HERE, parent.default_topic_qos(), qos, parent, name);
  }
};
template <typename MSG>
using DdsTopicPtr = std::shared_ptr<DdsTopic<MSG>>;

// DdsWriter::WaitReader, for any message type.
void WaitForMatchedReader(const dds::pub::AnyDataWriter& writer, int64_t waitMicrosec);

template <typename MSG>
class DdsWriter : public DdsEntity<dds::pub::DataWriter<MSG>> {
 public:
  DdsWriter(DdsPublisherPtr publisher, const DdsTopicPtr<MSG>& topic, const DdsWriterQos& qos) {
    const auto& parent = publisher->GetNative();
    this->Create(BV_HERE, parent.default_datawriter_qos(), qos, parent, topic->GetNative());
  }

  // Runs WaitReader, then writes whether or not a reader is matched. False, after an ERROR line,
  // when Cyclone refuses the sample.
  bool Write(const MSG& message, int64_t waitMicrosec) {
    WaitReader(waitMicrosec);
    try {
      this->native_.write(message);
      return true;
    } catch (const std::exception& error) {
      this->Report(error);
      return false;
    }
  }

  // Waits for a matched reader, for at most half of the given time and at most a second. Below
  // 10 ms it does not wait at all.
  void WaitReader(int64_t waitMicrosec) { WaitForMatchedReader(this->native_, waitMicrosec); }
};

template <typename MSG>
class DdsReader : public DdsEntity<dds::sub::DataReader<MSG>> {
 public:
  DdsReader(const DdsSubscriberPtr& subscriber, const DdsTopicPtr<MSG>& topic,
            const DdsReaderQos& qos) {
    const auto& parent = subscriber->GetNative();
    this->Create(BV_HERE, parent.default_datareader_qos(), qos, parent, topic->GetNative());
  }

  // The entity goes first, so that nothing calls the listener while that is taken down.
  ~DdsReader() override { this->native_ = {}; }

  // Call it once. With a `queueLen` below 1 the handler runs on Cyclone's thread.
  void SetListener(const DdsReaderCallback& callback, int32_t queueLen) {
    listener_.SetCallback(callback);
    listener_.SetQueue(queueLen);
    this->native_.listener(listener_.GetNative(), listener_.GetStatusMask());
  }

  int64_t GetLastDataAvailableTime() const { return listener_.GetLastDataAvailableTime(); }

 private:
  // A copy of the reference would keep the entity alive beyond its listener.
  using DdsEntity<dds::sub::DataReader<MSG>>::GetNative;

  DdsReaderListener<MSG> listener_;
};

class DdsTopicChannelAbstract {
 public:
  // `message` points to a value of the channel's type. False also for a channel without a writer.
  virtual bool Write(const void* message, int64_t waitMicrosec) = 0;
  // Monotonic nanoseconds of the last valid sample; 0 before the first, and without a reader.
  virtual int64_t GetLastDataAvailableTime() const = 0;

 protected:
  ~DdsTopicChannelAbstract() = default;  // A channel is owned as its typed self.
};

// Call SetTopic first, then SetWriter, SetReader or both.
template <typename MSG>
class DdsTopicChannel final : public DdsTopicChannelAbstract {
 public:
  void SetTopic(const DdsParticipantPtr& participant, const std::string& name,
                const DdsTopicQos& qos) {
    topic_ = std::make_shared<DdsTopic<MSG>>(participant, name, qos);
  }

  // Takes 100 ms, which gives the topic's readers time to discover the writer.
  void SetWriter(const DdsPublisherPtr& publisher, const DdsWriterQos& qos) {
    writer_ = std::make_shared<DdsWriter<MSG>>(publisher, topic_, qos);
    MicroSleep(kDiscoveryPauseMicrosec);
  }

  void SetReader(const DdsSubscriberPtr& subscriber, const DdsReaderQos& qos,
                 const DdsReaderCallback& callback, int32_t queueLen) {
    reader_ = std::make_shared<DdsReader<MSG>>(subscriber, topic_, qos);
    reader_->SetListener(callback, queueLen);
  }

  bool Write(const MSG& message, int64_t waitMicrosec) {
    return writer_ != nullptr && writer_->Write(message, waitMicrosec);
  }

  bool Write(const void* message, int64_t waitMicrosec) override {
    return Write(*static_cast<const MSG*>(message), waitMicrosec);
  }

  int64_t GetLastDataAvailableTime() const override {
    return reader_ != nullptr ? reader_->GetLastDataAvailableTime() : 0;
  }

 private:
  static constexpr uint64_t kDiscoveryPauseMicrosec = 100'000;

  DdsTopicPtr<MSG> topic_;
  std::shared_ptr<DdsWriter<MSG>> writer_;
  std::shared_ptr<DdsReader<MSG>> reader_;
};
template <typename MSG>
using DdsTopicChannelPtr = std::shared_ptr<DdsTopicChannel<MSG>>;

}  // namespace brelvok::common
