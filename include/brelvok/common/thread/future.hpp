// A result that is set once, to a value or to a fault, and that other threads can wait for. Safe on
// any thread. Every call must have returned before the future is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "brelvok/common/any.hpp"
#include "brelvok/common/lock/lock.hpp"

namespace brelvok::common {

class Future {
 public:
  // A future starts as DEFER and changes its state at most once.
  enum State : int32_t { DEFER = 0, READY = 1, FAULT = 2 };

  virtual ~Future() = default;

  virtual int32_t GetState() = 0;
  bool IsDeferred() { return GetState() == DEFER; }
  bool IsReady() { return GetState() == READY; }
  bool IsFault() { return GetState() == FAULT; }

  // Waits until the future is set. False when the time ran out; below 1 there is no limit.
  virtual bool Wait(int64_t microsecond) = 0;

  // Waits likewise. Throws TimeoutException, or FutureFaultException with the fault's text.
  virtual const Any& GetValue(int64_t microsecond) = 0;

  // Does not wait. Throws FutureException unless the state is FAULT.
  virtual const Any& GetFaultMessage() = 0;

  // Throw FutureException, and keep the first result, when the future is already set.
  virtual void Ready(const Any& value) = 0;
  virtual void Fault(const Any& fault) = 0;
};

class FutureImpl : public Future {
 public:
  int32_t GetState() override;
  bool Wait(int64_t microsecond) override;
  const Any& GetValue(int64_t microsecond) override;
  const Any& GetFaultMessage() override;
  void Ready(const Any& value) override;
  void Fault(const Any& fault) override;

 protected:
  // One wake-up and one wait. Both need changed_ held.
  virtual void __Notify();
  virtual bool __Wait(int64_t microsecond);

 private:
  // Both need changed_ held.
  bool WaitUntilSet(int64_t microsecond);
  void Set(State state, const Any& value);

  std::atomic<int32_t> state_{DEFER};  // Written under changed_.
  Any value_;                          // Guarded by changed_, and constant once set.
  MutexCond changed_;
};

// A base for classes that are futures themselves. It forwards to a FutureImpl of its own.
class FutureWrapper : public Future {
 public:
  FutureWrapper();

  int32_t GetState() override;
  bool Wait(int64_t microsecond) override;
  const Any& GetValue(int64_t microsecond) override;
  const Any& GetFaultMessage() override;
  void Ready(const Any& value) override;
  void Fault(const Any& fault) override;

 protected:
  // For a producer that may outlive the wrapper.
  const std::shared_ptr<Future>& GetFuture() const { return future_; }

 private:
  std::shared_ptr<Future> future_;
};

}  // namespace brelvok::common
