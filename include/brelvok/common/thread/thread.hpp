// A detached thread that runs one function and is that function's future: its result becomes the
// value, the message of its exception the fault. The function may throw only what derives from
// std::exception. Once Run has returned, any thread may call the object.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "brelvok/common/any.hpp"
#include "brelvok/common/thread/future.hpp"

namespace brelvok::common {

// The `cpuId` of a thread that may run on any processor. Every negative value means that.
inline constexpr int32_t kAnyCpu = -1;

class Thread : public FutureWrapper {
 public:
  // Starts nothing. A thread that later cannot take the name (empty: none) or the processor says so
  // on standard error and runs its function anyway.
  Thread(const std::string& name, int32_t cpuId);

  template <typename F, typename... Args>
  Thread(const std::string& name, int32_t cpuId, F&& f, Args&&... args) : Thread(name, cpuId) {
    Run(std::forward<F>(f), std::forward<Args>(args)...);
  }

  // Cancels a function that still runs (pthread_cancel) and waits until it has ended. That is a
  // last resort, since not all code survives cancellation: end the function and Wait(0) first.
  // Destroyed from its own function, the object goes at once and the function runs on.
  ~Thread() override;

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread on copies of `f` and `args`. Call it once. Throws SystemException.
  template <typename F, typename... Args>
  void Run(F&& f, Args&&... args) {
    function_ = std::bind(std::forward<F>(f), std::forward<Args>(args)...);
    CreateThreadNative();
  }

  // The pthread id; 0 before Run.
  uint64_t GetThreadId() const { return threadId_; }

  // Above 0 the thread gets SCHED_FIFO with that priority, otherwise the normal policy. Throws
  // SystemException, also for a thread that is not running.
  void SetPriority(int32_t priority);

 protected:
  // What the destructor does, for a derived class whose fields the function uses.
  void CancelAndWait();

 private:
  class Body;

  void CreateThreadNative();

  pthread_t threadId_ = 0;
  const std::string name_;
  const int32_t cpuId_;
  std::function<Any()> function_;  // Until the thread takes it over.
  std::shared_ptr<Body> body_;     // Shared with the running thread; null before Run.
};

using ThreadPtr = std::shared_ptr<Thread>;

template <typename F>
ThreadPtr CreateThreadEx(const std::string& name, int32_t cpuId, F&& f) {
  return std::make_shared<Thread>(name, cpuId, std::forward<F>(f));
}

}  // namespace brelvok::common
