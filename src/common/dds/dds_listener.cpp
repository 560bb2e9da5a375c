/*
 * Hands received samples to the callback, either directly in on_data_available or, after SetQueue,
 * through a bounded queue and a thread of its own. With a queue, a slow handler doesn't hold up
 * the DDS thread, but the earliest messages are lost when it fills. Both ways end in Deliver,
 * which logs exceptions from the handler.
 */
#include "brelvok/common/dds/dds_listener.hpp"

#include "brelvok/common/block_queue.hpp"
#include "brelvok/common/log/log.hpp"
#include "brelvok/common/thread/thread.hpp"
#include "brelvok/common/time/time_tool.hpp"

namespace brelvok::common {

DdsReaderListenerBase::DdsReaderListenerBase(const char* typeName) : typeName_(typeName) {}

DdsReaderListenerBase::~DdsReaderListenerBase() {
  if (thread_ == nullptr) return;
  // Set before the entry is queued, so that the woken thread finds it and leaves its loop.
  // Messages still waiting may go undelivered.
  quit_ = true;
  // An entry, because Interrupt would miss a thread that is just about to wait.
  queue_->Put(nullptr, /*replace=*/true, /*putFront=*/false);
  thread_->Wait(0);
}

void DdsReaderListenerBase::SetCallback(const DdsReaderCallback& callback) {
  if (callback.HasMessageHandler()) statusMask_ = dds::core::status::StatusMask::data_available;
  callback_ = callback;
}

void DdsReaderListenerBase::SetQueue(int32_t length) {
  // Without a positive length there is no queue, and delivery stays on the thread that calls
  // on_data_available.
  if (length <= 0) return;
  // The queue must exist before the thread starts, since DeliverQueued uses it at once.
  queue_ = std::make_unique<BlockQueue<Message>>(length);
  thread_ = CreateThreadEx("rlsnr", kAnyCpu, [this] { return DeliverQueued(); });
}

void DdsReaderListenerBase::on_data_available(const dds::sub::AnyDataReader& reader) {
  for (const dds::sub::Sample& sample : reader.take()) {
    // An invalid sample tells of a change in the instance's state and carries no data to deliver.
    if (!sample.valid()) continue;
    lastDataAvailableTime_.store(static_cast<int64_t>(GetCurrentMonotonicTimeNanosecond()),
                                 std::memory_order_relaxed);
    if (queue_ == nullptr) {
      Deliver(sample.data.get());
      continue;
    }
    const bool hadRoom = queue_->Put(sample.data, /*replace=*/true, /*putFront=*/false);
    if (!hadRoom && logger_ != nullptr) {
      // Log filters may match on this spelling.
      logger_->Log(kLogWarning, "earliest mesage was evicted. type:", typeName_);
    }
  }
}

int32_t DdsReaderListenerBase::DeliverQueued() {
  while (!quit_) {
    Message message;
    // The null message is the destructor's wake-up and must not reach the handler.
    if (queue_->Get(message, 0) && message != nullptr) Deliver(message.get());
  }
  return 0;
}

// One bad sample must not end delivery: the joystick's emergency stop arrives this way.
void DdsReaderListenerBase::Deliver(const void* message) const {
  const auto report = [this](const char* what) {
    if (logger_ == nullptr) return;
    logger_->Log(kLogError, "Catch message handler exception. type:", typeName_,
                 ", Message:", what);
  };
  try {
    callback_.OnDataAvailable(message);
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("unknown exception");
  }
}

}  // namespace brelvok::common
