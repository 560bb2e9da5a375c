#include "brelvok/common/thread/recurrent_thread.hpp"

#include <sys/timerfd.h>
#include <unistd.h>

#include <exception>

#include "brelvok/common/time/time_tool.hpp"
#include "common/checks.hpp"
#include "common/print.hpp"
#include "common/thread/no_cancel.hpp"

namespace brelvok::common {
namespace {

class Ticker {
 public:
  explicit Ticker(uint64_t intervalMicrosec)
      : fd_(AssertNotEqual(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC), -1, false, BV_HERE)) {
    itimerspec period{};
    MicrosecondToTimespec(intervalMicrosec, period.it_interval);
    period.it_value = period.it_interval;
    BV_ABORT_ON_ERROR(timerfd_settime(fd_, 0, &period, nullptr));
  }

  ~Ticker() {
    const NoCancel noCancel;
    close(fd_);
  }

  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Returns at once if a tick has passed since the last call, however many they were.
  void WaitForTick() {
    const auto result = static_cast<int32_t>(TEMP_FAILURE_RETRY(read(fd_, &ticks_, sizeof ticks_)));
    AssertNotEqual(result, -1, false, BV_HERE);
  }

 private:
  const int32_t fd_;
  uint64_t ticks_ = 0;  // Not a local: AddressSanitizer mishandles those of a cancelled frame.
};

// Prints a standard exception. False when `function` threw something else.
bool CallAndReport(const std::function<void()>& function) {
  try {
    function();
  } catch (const Exception& e) {
    PrintLine(std::cerr, "RecurrentThread Execute Func error. e:" + e.ToString());
  } catch (const std::exception& e) {
    PrintLine(std::cerr, std::string("RecurrentThread Execute Func error. what:") + e.what());
  } catch (...) {
    // A cancellation unwinds without a C++ exception object, and must go on.
    if (!std::current_exception()) throw;
    return false;
  }
  return true;
}

}  // namespace

RecurrentThread::~RecurrentThread() {
  loop_->quit = true;
  CancelAndWait();
}

bool RecurrentThread::Wait(int64_t microsecond) {
  loop_->quit = true;
  return Thread::Wait(microsecond);
}

int32_t RecurrentThread::ThreadFunc() {
  const std::shared_ptr<Loop> loop = loop_;
  Ticker ticker(intervalMicrosec_);
  while (!loop->quit) {
    CallAndReport(loop->function);
    ticker.WaitForTick();
  }
  return 0;
}

int32_t RecurrentThread::ThreadFunc_0() {
  const std::shared_ptr<Loop> loop = loop_;
  while (!loop->quit) {
    if (!CallAndReport(loop->function)) PrintLine(std::cout, "RecurrentThread Execute Func error.");
  }
  return 0;
}

}  // namespace brelvok::common
