#include "brelvok/common/thread/thread.hpp"

#include <algorithm>

#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/checks.hpp"
#include "common/print.hpp"
#include "common/thread/no_cancel.hpp"

namespace brelvok::common {

// All that the running thread touches. The thread holds a reference of its own, so the Thread
// object can go at any moment.
class Thread::Body {
 public:
  Body(std::string name, int32_t cpuId, std::function<Any()> function,
       std::shared_ptr<Future> future)
      : name_(std::move(name)),
        cpuId_(cpuId),
        function_(std::move(function)),
        future_(std::move(future)) {}

  // `reference` is a std::shared_ptr<Body> on the heap, which the new thread takes over.
  static void* ThreadMain(void* reference) {
    // A destructor, so that a cancelled thread reports its end too.
    struct Running {
      std::unique_ptr<std::shared_ptr<Body>> body;
      ~Running() { (*body)->MarkEnded(); }
    };
    const Running running{
        std::unique_ptr<std::shared_ptr<Body>>(static_cast<std::shared_ptr<Body>*>(reference))};

    Body& body = **running.body;
    body.SetName();
    body.SetCpu();
    body.Wrap();
    return nullptr;
  }

  void SetScheduler(pthread_t thread, int32_t policy, int32_t priority) {
    const LockGuard<MutexCond> guard(endedChanged_);
    OsHelper::Instance()->SetScheduler(ended_ ? 0 : thread, policy, priority);
  }

  void CancelAndWait(pthread_t thread) {
    const NoCancel noCancel;
    {
      const LockGuard<MutexCond> guard(endedChanged_);
      if (!ended_) {
        if (pthread_equal(thread, pthread_self())) return;
        if (future_->IsDeferred()) pthread_cancel(thread);
      }
      while (!ended_) endedChanged_.Wait(0);
    }
    // Here rather than on the thread, where the user's destructors could outlast the owner.
    function_ = nullptr;
    future_.reset();
  }

 private:
  void SetName() const {
    try {
      if (!name_.empty()) OsHelper::Instance()->SetThreadName(0, name_);
    } catch (const Exception& e) {
      PrintLine(std::cerr, "Thread SetName error. e:" + e.ToString());
    }
  }

  void SetCpu() const {
    try {
      if (cpuId_ >= 0) OsHelper::Instance()->CpuSet(0, cpuId_);
    } catch (const Exception& e) {
      PrintLine(std::cerr, "Thread SetCpu error. e:" + e.ToString());
    }
  }

  void Wrap() {
    try {
      future_->Ready(function_());
    } catch (const Exception& e) {
      Fail(e.GetMessage());
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }

  void Fail(const std::string& message) {
    try {
      future_->Fault(message);
    } catch (const FutureException&) {
      // The owner has set the future itself, and the first result stands.
    }
  }

  void MarkEnded() {
    const LockGuard<MutexCond> guard(endedChanged_);
    ended_ = true;
    endedChanged_.NotifyAll();
  }

  const std::string name_;
  const int32_t cpuId_;

  // The thread's own until ended_.
  std::function<Any()> function_;
  std::shared_ptr<Future> future_;

  // The id of a detached thread is valid only while this is false. Guarded by endedChanged_.
  bool ended_ = false;
  MutexCond endedChanged_;
};

Thread::Thread(const std::string& name, int32_t cpuId) : name_(name), cpuId_(cpuId) {}

Thread::~Thread() { CancelAndWait(); }

void Thread::CancelAndWait() {
  if (body_) body_->CancelAndWait(threadId_);
}

void Thread::SetPriority(int32_t priority) {
  const int32_t policy = priority > 0 ? SCHED_FIFO : SCHED_OTHER;
  priority = std::max(priority, 0);
  if (body_) {
    body_->SetScheduler(threadId_, policy, priority);
  } else {
    OsHelper::Instance()->SetScheduler(threadId_, policy, priority);
  }
}

void Thread::CreateThreadNative() {
  body_ = std::make_shared<Body>(name_, cpuId_, std::exchange(function_, nullptr), GetFuture());
  auto reference = std::make_unique<std::shared_ptr<Body>>(body_);

  pthread_attr_t attributes;
  BV_ABORT_ON_ERROR(pthread_attr_init(&attributes));
  BV_ABORT_ON_ERROR(pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED));
  const int result = pthread_create(&threadId_, &attributes, Body::ThreadMain, reference.get());
  BV_ABORT_ON_ERROR(pthread_attr_destroy(&attributes));

  if (result != 0) {
    threadId_ = 0;
    body_.reset();
    BV_THROW(SystemException, "Thread pthread_create error. ret:" + ToString(result));
  }
  static_cast<void>(reference.release());  // The new thread's now.
}

}  // namespace brelvok::common
