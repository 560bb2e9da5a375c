/*
 * Exercises futures, the threads built on them and the recurrent threads that call a function
 * again and again. Timeouts and intervals are in microseconds, and a timeout of 0 waits without
 * limit. Tests order their threads through extra futures, atomic counters and polling with
 * eventually(), not through fixed sleeps. Shared pointers captured by the thread functions show,
 * by their use counts, when a function or a stack frame has really been destroyed.
 */
#include <csignal>
#include <future>
#include <thread>

#include "brelvok/common/thread/recurrent_thread.hpp"
#include "brelvok/common/time/time_tool.hpp"
#include "common/fixtures.hpp"

// Cancelling a thread skips frames behind AddressSanitizer's back, and it then trips over their
// stale red zones. This check, stricter in itself, keeps the red zones off the real stack.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }

namespace brelvok::common {
namespace {

constexpr uint64_t kAnHour = 3'600'000'000;

// The iterator's own descriptor is counted too, so a result only means something when compared
// with another one.
size_t OpenDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

TEST(Future, KeepsItsFirstValue) {
  FutureWrapper future;
  EXPECT_TRUE(future.IsDeferred());
  EXPECT_FALSE(future.Wait(1'000));
  EXPECT_FAILURE(future.GetValue(1'000), TimeoutException, "Future GetValue timeout error");
  // The number in these messages is the state: 0 while deferred, 1 when ready, 2 after a fault.
  EXPECT_FAILURE(future.GetFaultMessage(), FutureException, "Future state is not fault. state:0");

  future.Ready(5);
  EXPECT_FAILURE(future.Ready(6), FutureException, "Future Ready error. state:1");
  EXPECT_FAILURE(future.Fault("x"), FutureException, "Future Fault error. state:1");
  EXPECT_FAILURE(future.GetFaultMessage(), FutureException, "Future state is not fault. state:1");
  EXPECT_TRUE(future.IsReady());
  EXPECT_EQ(AnyCast<int>(future.GetValue(0)), 5);
}

TEST(Future, AFaultIsThrownAtTheReader) {
  // A fault may hold any type. The thrown message is its text, "7" for the number 7 and empty for
  // an empty Any, while GetFaultMessage() keeps the original type.
  const std::pair<Any, std::string> faults[] = {{"bad", "bad"}, {7, "7"}, {Any(), ""}};
  for (const auto& [fault, text] : faults) {
    FutureWrapper future;
    future.Fault(fault);
    EXPECT_TRUE(future.IsFault());
    EXPECT_TRUE(future.Wait(0));
    EXPECT_EQ(future.GetFaultMessage().GetTypeInfo(), fault.GetTypeInfo());
    EXPECT_FAILURE(future.GetValue(0), FutureFaultException, text);
    EXPECT_FAILURE(future.Ready(1), FutureException, "Future Ready error. state:2");
  }
}

// Every wait ends early, as if woken.
class RestlessFuture : public FutureImpl {
 public:
  std::atomic<int> wakeUps{0};

 protected:
  bool __Wait(int64_t) override {
    // Sleeps for at most 100 microseconds and then reports a wake-up, though the state may not
    // have changed.
    FutureImpl::__Wait(100);
    ++wakeUps;
    return true;
  }
};

TEST(Future, ASpuriousWakeUpEndsNoWait) {
  RestlessFuture future;
  Timer timer;
  // Takes many short waits to fill 5,000 microseconds. Wait() must check the state again after
  // each and go on with the time that is left.
  EXPECT_FALSE(future.Wait(5'000));
  EXPECT_GE(timer.Stop(), 5'000u);
  EXPECT_THROW(future.GetValue(1'000), TimeoutException);

  // Reset before the producer starts, so that it sets the value only after more than three false
  // wake-ups of the unlimited wait below.
  future.wakeUps = 0;
  std::thread producer([&] {
    EXPECT_TRUE(eventually([&] { return future.wakeUps > 3; }));
    future.Ready(1);
  });
  EXPECT_TRUE(future.Wait(0));
  EXPECT_TRUE(future.IsReady());
  producer.join();
}

// Counts each entry into the wait, so that a test can hold back Ready() until its readers have got
// that far.
class CountingFuture : public FutureImpl {
 public:
  std::atomic<int> waits{0};

 protected:
  bool __Wait(int64_t microsecond) override {
    ++waits;
    return FutureImpl::__Wait(microsecond);
  }
};

TEST(Future, WakesEveryWaiter) {
  CountingFuture future;
  const auto read = [&] { return AnyCast<int>(future.GetValue(0)); };
  auto first = std::async(std::launch::async, read);
  auto second = std::async(std::launch::async, read);
  // Without this, Ready() could come before a reader waits, and the test would not show that one
  // call wakes both.
  EXPECT_TRUE(eventually([&] { return future.waits >= 2; }));
  future.Ready(3);
  EXPECT_EQ(first.get() + second.get(), 6);
}

TEST(Thread, RunsNamedAndPinnedAndKeepsTheResult) {
  // The CPU that the test is running on is one that it may use, so pinning to it can succeed.
  const int cpu = sched_getcpu();
  Thread thread(
      "a-very-long-thread-name", cpu,
      [cpu](const std::string& prefix) {
        cpu_set_t cpus;
        sched_getaffinity(0, sizeof cpus, &cpus);
        EXPECT_TRUE(CPU_COUNT(&cpus) == 1 && CPU_ISSET(cpu, &cpus));
        // Linux keeps 15 characters and a terminator, so the long name is cut to
        // "a-very-long-thr".
        char name[16];
        pthread_getname_np(pthread_self(), name, sizeof name);
        return prefix + name;
      },
      "name:");
  EXPECT_EQ(AnyCast<std::string>(thread.GetValue(0)), "name:a-very-long-thr");
}

TEST(Thread, AnExceptionBecomesTheFault) {
  const ThreadPtr standard =
      CreateThreadEx("", kAnyCpu, []() -> int { throw std::runtime_error("bad"); });
  const ThreadPtr own = CreateThreadEx("", kAnyCpu, []() -> int { throw IOException("worse"); });
  EXPECT_FAILURE(standard->GetValue(0), FutureFaultException, "bad");
  EXPECT_FAILURE(own->GetValue(0), FutureFaultException, "worse");
}

TEST(Thread, RunsEvenIfItCannotBePinned) {
  const CapturedOutput errors(STDERR_FILENO);
  // Pinning to CPU 2000 fails, but that is only reported on standard error; the function still
  // runs and gives its result.
  EXPECT_EQ(AnyCast<int>(CreateThreadEx("", 2000, [] { return 7; })->GetValue(0)), 7);
  EXPECT_THAT(errors.text(), HasSubstr("invorke pthread_setaffinity_np error. cpuid2000"));
}

TEST(Thread, TakesAPriorityOnlyWhileItRuns) {
  // Policy 0 is SCHED_OTHER and errno 3 is ESRCH. It is expected twice: before Run() has started a
  // thread, and after that thread has ended.
  const std::string noSuchThread = "invorke pthread_setschedparam error. policy:0, errno:3";
  Thread thread("", kAnyCpu);
  EXPECT_EQ(thread.GetThreadId(), 0u);
  EXPECT_FAILURE(thread.SetPriority(0), SystemException, noSuchThread);

  // Keeps the function blocked, so that the thread surely exists while its priority is changed.
  FutureWrapper release;
  thread.Run([&] { return release.Wait(0); });
  thread.SetPriority(-1);
  // A positive priority selects policy 1, SCHED_FIFO, whose range on Linux ends at 99.
  EXPECT_FAILURE(thread.SetPriority(1000), SystemException,
                 "invorke pthread_setschedparam error. policy:1, errno:22");
  release.Ready(0);
  // The thread ends some time after the release, so the call is repeated until it fails as it did
  // at first.
  EXPECT_TRUE(eventually(
      [&] { return messageOf<SystemException>([&] { thread.SetPriority(0); }) == noSuchThread; }));
}

TEST(Thread, MayBeReleasedTheMomentWaitReturns) {
  // Repeated to give a race between Wait() returning and the thread's last steps a chance to show.
  // The interval alternates between 0 and 1, which covers recurrent threads with and without a
  // pause.
  for (int i = 0; i < 200; ++i) {
    const auto captured = std::make_shared<int>(i);
    EXPECT_TRUE(CreateThreadEx("", kAnyCpu, [captured] { return captured; })->Wait(0));
    EXPECT_TRUE(CreateRecurrentThread(i % 2, [captured] {})->Wait(0));
    // Only this scope's pointer may be left: the function, its captures and the stored result must
    // be gone with the thread object.
    ASSERT_EQ(captured.use_count(), 1);
  }
}

TEST(Thread, DestructionEndsABlockedFunctionBeforeItReturns) {
  const auto check = [](auto create) {
    FutureWrapper started;
    FutureWrapper never;
    const auto local = std::make_shared<int>();
    ThreadPtr thread = create([&] {
      // Copied before started is set, so the test knows that the count is 2 when it destroys the
      // thread. A count of 1 right after reset() proves that the blocked frame was unwound and its
      // locals destroyed.
      const std::shared_ptr<int> onTheThreadsStack = local;
      started.Ready(0);
      // Nothing ever sets this future, so the function cannot return by itself.
      return never.Wait(0);
    });
    started.Wait(0);
    thread.reset();
    EXPECT_EQ(local.use_count(), 1);
  };
  check([](auto function) { return CreateThreadEx("", kAnyCpu, function); });
  check([](auto function) { return CreateRecurrentThread(0, function); });
  check([](auto function) { return CreateRecurrentThread(1'000, function); });
}

TEST(Thread, MayBeDestroyedByItsOwnFunction) {
  const auto check = [](auto create) {
    FutureWrapper stored;
    std::atomic<int> calls{0};
    auto captured = std::make_shared<int>(1);
    // Watches the function's capture without keeping it alive; it expires only when the last copy
    // of the function is destroyed.
    const std::weak_ptr<int> function = captured;
    ThreadPtr thread;
    thread = create([&, captured = std::move(captured)] {
      // Holds the function back until the assignment to thread is complete. Otherwise it could
      // reset a pointer that is still empty or being written.
      stored.Wait(0);
      thread.reset();
      // Reads the capture after the thread object is released, so the running function must
      // outlive that object. A recurrent thread must not call it again either.
      return calls += *captured;
    });
    stored.Ready(0);
    ASSERT_TRUE(eventually([&] { return function.expired(); }));
    EXPECT_EQ(calls, 1);
  };
  check([](auto function) { return CreateThreadEx("", kAnyCpu, std::move(function)); });
  check([](auto function) { return CreateRecurrentThread(1'000, std::move(function)); });
}

TEST(RecurrentThread, CallsOncePerIntervalUntilWait) {
  for (const uint64_t interval : {0, 2'000}) {
    std::atomic<uint64_t> calls{0};
    Timer timer;
    const ThreadPtr thread = CreateRecurrentThreadEx(
        "tick", kAnyCpu, interval, [&](int step) { calls += step; }, 1);
    EXPECT_TRUE(eventually([&] { return calls >= 5; }));
    // For a recurrent thread an unlimited Wait() also ends the repetition; without that it would
    // never return.
    EXPECT_TRUE(thread->Wait(0));
    EXPECT_EQ(AnyCast<int>(thread->GetValue(0)), 0);
    // The first call comes at once, so n calls span n - 1 intervals: five calls at 2,000 take at
    // least 8,000 microseconds.
    EXPECT_LE((calls - 1) * interval, timer.Stop());
  }
}

TEST(RecurrentThread, CallsAtOnceAndNeedNotBeWaitedOut) {
  const size_t descriptors = OpenDescriptors();
  std::atomic<int> calls{0};
  ThreadPtr thread = CreateRecurrentThread(kAnHour, [&] { ++calls; });
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  // The next call is an hour away, so a limited wait runs out. Destroying the thread must then cut
  // the interval short and leave no descriptor open.
  EXPECT_FALSE(thread->Wait(1'000));
  thread.reset();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(RecurrentThread, PrintsWhatTheFunctionThrowsAndGoesOn) {
  for (const uint64_t interval : {0, 100}) {
    const CapturedOutput out(STDOUT_FILENO);
    const CapturedOutput errors(STDERR_FILENO);
    std::atomic<int> calls{0};
    // The first three calls throw the library's exception, a standard one and a plain int. A
    // fourth call shows that the thread outlived them all.
    const ThreadPtr thread = CreateRecurrentThread(interval, [&] {
      const int call = ++calls;
      if (call == 1) throw CommonException("x");
      if (call == 2) throw std::runtime_error("y");
      if (call == 3) throw 0;
    });
    EXPECT_TRUE(eventually([&] { return calls > 3; }));
    thread->Wait(0);
    EXPECT_EQ(errors.text(),
              "RecurrentThread Execute Func error. e:Catch CommonException code:1001, message:x\n\n"
              "RecurrentThread Execute Func error. what:y\n");
    // The int carries no message. With interval 0 it gives a line on standard output, with a timed
    // interval none there.
    EXPECT_EQ(out.text(), interval == 0 ? "RecurrentThread Execute Func error.\n" : "");
  }
}

TEST(RecurrentThread, SurvivesSignalsBetweenTicks) {
  // Without that flag a signal makes a blocking system call return early with EINTR, which a timed
  // loop could mistake for the end of its interval.
  struct sigaction interrupting = {};  // No SA_RESTART.
  interrupting.sa_handler = [](int) {};
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &previous), 0);

  std::atomic<int> calls{0};
  Timer timer;
  ThreadPtr thread = CreateRecurrentThread(20'000, [&] { ++calls; });
  EXPECT_TRUE(eventually([&] {
    pthread_kill(thread->GetThreadId(), SIGUSR1);
    return calls >= 4;
  }));
  // Four calls need three whole intervals, 60,000 microseconds, however many signals came in
  // between.
  EXPECT_GE(timer.Stop(), 3 * 20'000u);  // No signal passed for a tick.
  thread->Wait(0);
  // Restored only after the thread has ended, since the default action of SIGUSR1 ends the
  // process.
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace brelvok::common
