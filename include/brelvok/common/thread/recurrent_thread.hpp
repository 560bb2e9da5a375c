// A thread that calls a function again and again until Wait stops it. Any thread may call the
// object. What the function throws is printed, and the next call follows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "brelvok/common/thread/thread.hpp"

namespace brelvok::common {

class RecurrentThread : public Thread {
 public:
  // The first call starts at once, later ones every `intervalMicrosec` on the monotonic clock, or
  // back to back for 0. A call that overruns is followed at once; missed ticks are not made up.
  template <typename F, typename... Args>
  RecurrentThread(const std::string& name, int32_t cpuId, uint64_t intervalMicrosec, F&& f,
                  Args&&... args)
      : Thread(name, cpuId), intervalMicrosec_(intervalMicrosec), loop_(std::make_shared<Loop>()) {
    loop_->function = std::bind(std::forward<F>(f), std::forward<Args>(args)...);
    Run(intervalMicrosec != 0 ? &RecurrentThread::ThreadFunc : &RecurrentThread::ThreadFunc_0,
        this);
  }

  ~RecurrentThread() override;

  // Asks the thread to stop, then waits for it. Stopping takes the current call and up to one
  // interval. The request stands even if the time runs out.
  bool Wait(int64_t microsecond) override;

 private:
  // Shared with the thread, because the function may destroy this object.
  struct Loop {
    std::atomic<bool> quit{false};
    std::function<void()> function;
  };

  int32_t ThreadFunc();
  int32_t ThreadFunc_0();

  const uint64_t intervalMicrosec_;
  const std::shared_ptr<Loop> loop_;
};

template <typename F, typename... Args>
ThreadPtr CreateRecurrentThreadEx(const std::string& name, int32_t cpuId, uint64_t intervalMicrosec,
                                  F&& f, Args&&... args) {
  return std::make_shared<RecurrentThread>(name, cpuId, intervalMicrosec, std::forward<F>(f),
                                           std::forward<Args>(args)...);
}

template <typename F, typename... Args>
ThreadPtr CreateRecurrentThread(uint64_t intervalMicrosec, F&& f, Args&&... args) {
  return CreateRecurrentThreadEx("", kAnyCpu, intervalMicrosec, std::forward<F>(f),
                                 std::forward<Args>(args)...);
}

}  // namespace brelvok::common
