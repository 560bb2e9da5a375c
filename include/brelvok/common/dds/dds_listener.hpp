// How samples get from a DDS reader to a handler: at once on Cyclone's thread, or through a bounded
// queue and a thread named "rlsnr". Either way one reader's handler calls never overlap.
//
// One thread sets a listener up and destroys it; any thread may ask for the time of the last
// sample.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "brelvok/common/dds/dds_logger.hpp"
#include "brelvok/dds/entity.hpp"

namespace brelvok::common {

class Thread;
template <typename T>
class BlockQueue;

// Gets a pointer to one message of the topic's type, valid during the call. It must not destroy
// the reader that calls it. What it throws is logged, and the next sample follows.
using DdsMessageHandler = std::function<void(const void*)>;

class DdsReaderCallback {
 public:
  DdsReaderCallback() = default;
  explicit DdsReaderCallback(const DdsMessageHandler& handler) : messageHandler_(handler) {}

  bool HasMessageHandler() const { return static_cast<bool>(messageHandler_); }

  void OnDataAvailable(const void* message) const {
    if (messageHandler_) messageHandler_(message);
  }

 private:
  DdsMessageHandler messageHandler_;
};

// All of DdsReaderListener that does not depend on the message type.
class DdsReaderListenerBase : public dds::sub::DataReaderListener, private DdsLogger {
 public:
  // Waits for a handler call in progress and drops what is still queued. The reader must be gone.
  ~DdsReaderListenerBase() override;

  // Call each of these once, before the listener is attached to its reader.
  void SetCallback(const DdsReaderCallback& callback);
  // A `length` below 1 means no queue and no thread. A full queue drops its oldest sample.
  void SetQueue(int32_t length);

  dds::sub::DataReaderListener* GetNative() { return this; }
  const dds::core::status::StatusMask& GetStatusMask() const { return statusMask_; }

  // Monotonic nanoseconds at which the last valid sample was taken; 0 before the first.
  int64_t GetLastDataAvailableTime() const {
    return lastDataAvailableTime_.load(std::memory_order_relaxed);
  }

  void on_data_available(const dds::sub::AnyDataReader& reader) override;

 protected:
  explicit DdsReaderListenerBase(const char* typeName);

 private:
  using Message = std::shared_ptr<const void>;

  int32_t DeliverQueued();
  void Deliver(const void* message) const;

  const char* const typeName_;
  std::atomic<bool> quit_{false};
  std::atomic<int64_t> lastDataAvailableTime_{0};

  // Not changed once the listener is attached.
  dds::core::status::StatusMask statusMask_ = dds::core::status::StatusMask::none;
  DdsReaderCallback callback_;
  std::unique_ptr<BlockQueue<Message>> queue_;
  std::shared_ptr<Thread> thread_;
};

template <typename MSG>
class DdsReaderListener : public DdsReaderListenerBase {
 public:
  DdsReaderListener() : DdsReaderListenerBase(dds::topic::TopicTraits<MSG>::getTypeName()) {}
};

}  // namespace brelvok::common
