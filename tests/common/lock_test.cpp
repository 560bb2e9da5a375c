#include "brelvok/common/lock/lock.hpp"

#include <future>
#include <thread>

#include "brelvok/common/block_queue.hpp"
#include "brelvok/common/time/time_tool.hpp"
#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

template <typename Action>
auto OnAnotherThread(Action action) {
  return std::async(std::launch::async, action).get();
}

template <typename Lock>
class ExclusiveLock : public ::testing::Test {};
using ExclusiveLocks = ::testing::Types<Spinlock, CaspinLock, Mutex>;
TYPED_TEST_SUITE(ExclusiveLock, ExclusiveLocks, );

TYPED_TEST(ExclusiveLock, KeepsOtherThreadsOut) {
  const CapturedOutput out(STDOUT_FILENO);
  TypeParam lock;
  ASSERT_TRUE(lock.Trylock());
  EXPECT_FALSE(OnAnotherThread([&] { return lock.Trylock(); }));
  lock.Unlock();

  int count = 0;
  const auto add = [&] {
    for (int i = 0; i < 10'000; ++i) {
      const LockGuard<TypeParam> guard(lock);
      ++count;
    }
  };
  std::thread other(add);
  add();
  other.join();
  EXPECT_EQ(count, 20'000);
  EXPECT_EQ(out.text(), "");
}

TEST(Rwlock, ReadersShareAndAWriterExcludes) {
  Rwlock lock;
  const auto isFreeFor = [&](int32_t mode) {
    return OnAnotherThread([&] {
      const bool taken = lock.Trylock(mode);
      if (taken) lock.Unlock();
      return taken;
    });
  };
  lock.Lock(kLockModeRead);
  EXPECT_TRUE(isFreeFor(kLockModeRead));
  EXPECT_FALSE(isFreeFor(kLockModeWrite));
  lock.Unlock();
  lock.Lock(kLockModeWrite);
  EXPECT_FALSE(isFreeFor(kLockModeRead));
  lock.Unlock();
  EXPECT_TRUE(isFreeFor(kLockModeWrite));

  EXPECT_FAILURE(lock.Lock(2), SystemException, "Unknown rwlock mode:2");
  EXPECT_FAILURE(lock.Trylock(-1), SystemException, "Unknown rwlock mode:-1");
}

TEST(MutexCond, WaitRunsOutOnlyWhenItHasALimit) {
  MutexCond cond;
  for (const int64_t noLimit : {int64_t{0}, int64_t{-5}, INT64_MAX}) {
    std::thread notifier;
    {
      const LockGuard<MutexCond> guard(cond);
      notifier = std::thread([&] {
        const LockGuard<MutexCond> notifierGuard(cond);
        cond.Notify();
      });
      EXPECT_TRUE(cond.Wait(noLimit));
    }
    notifier.join();
  }

  const LockGuard<MutexCond> guard(cond);
  Timer timer;
  EXPECT_FALSE(cond.Wait(2'000));
  EXPECT_GE(timer.Stop(), 2'000u);
}

class FilelockTest : public InTempDir {
 protected:
  static bool OtherProcessCanLock(int32_t mode, int start, int length) {
    ChildProcess child({COMMON_PROBE, "trylock", "lock", std::to_string(mode),
                        std::to_string(start), std::to_string(length)});
    const bool locked = child.wait() == 0;
    EXPECT_THAT(child.readAll(),
                MatchesRegex(locked ? "" : "[^\n]* BV_ASSERT DEBUG [^\n]*, r:-1, errno:1[13]\n"));
    return locked;
  }
};

TEST_F(FilelockTest, ExcludesAnotherProcessFromItsRegion) {
  {
    Filelock lock(std::string("lock"));
    EXPECT_EQ(modeOf("lock"), 0666u);
    EXPECT_THAT(inheritedDescriptorsOn("lock"), IsEmpty());

    ASSERT_TRUE(lock.Trylock(kLockModeWrite, 10, 10));
    EXPECT_FALSE(OtherProcessCanLock(kLockModeRead, 19, 1));
    EXPECT_TRUE(OtherProcessCanLock(kLockModeWrite, 20, 0));
    lock.Unlock();
    EXPECT_TRUE(OtherProcessCanLock(kLockModeWrite, 0, 0));

    lock.Lock(kLockModeRead, 0, 0);
    EXPECT_TRUE(OtherProcessCanLock(kLockModeRead, 0, 0));
    EXPECT_FALSE(OtherProcessCanLock(kLockModeWrite, 1000, 1));
  }
  EXPECT_TRUE(OtherProcessCanLock(kLockModeWrite, 0, 0));
}

TEST_F(FilelockTest, ReportsFailuresAndLeavesABorrowedDescriptorOpen) {
  EXPECT_FAILURE(Filelock(std::string("no/lock")), FileException,
                 "open error. filename:no/lock, error:2");

  const int readOnly = open("lock", O_RDONLY | O_CREAT, 0600);
  {
    Filelock lock(readOnly);
    EXPECT_FAILURE(lock.Lock(3, 0, 0), SystemException, "Unknown rwlock mode:3");
    EXPECT_FAILURE(lock.Lock(kLockModeWrite, 0, 0), LockException,
                   "fcntl file lock error. fd:" + std::to_string(readOnly) + ", errno:9");
  }
  EXPECT_EQ(close(readOnly), 0);
}

std::vector<int> Drain(BlockQueue<int>& queue) {
  std::vector<int> values;
  for (int value = 0; queue.Get(value, 1);) values.push_back(value);
  return values;
}

TEST(BlockQueue, AFullQueueRefusesOrEvictsTheOldest) {
  BlockQueue<int> queue(2);
  EXPECT_TRUE(queue.Put(1, false, false));
  EXPECT_TRUE(queue.Put(2, true, false));
  EXPECT_FALSE(queue.Put(3, false, false));
  EXPECT_FALSE(queue.Put(4, true, false));
  EXPECT_THAT(Drain(queue), ElementsAre(2, 4));

  EXPECT_TRUE(queue.Put(5, false, false));
  EXPECT_TRUE(queue.Put(6, false, true));
  EXPECT_THAT(Drain(queue), ElementsAre(6, 5));
}

TEST(BlockQueue, HandsEveryValueToAWaitingConsumerInOrder) {
  BlockQueue<int> queue(0);
  std::thread producer([&] {
    for (int i = 0; i < 5'000; ++i) EXPECT_TRUE(queue.Put(i, false, false));
  });
  for (int expected = 0, value = 0; expected < 5'000;) {
    if (!queue.Get(value, 0)) continue;
    EXPECT_EQ(value, expected++);
  }
  producer.join();
}

TEST(BlockQueue, InterruptEndsAWaitWithoutAValue) {
  BlockQueue<int> queue(1);
  for (const bool all : {false, true}) {
    int value = 0;
    auto got = std::async(std::launch::async, [&] { return queue.Get(value, 0); });
    ASSERT_TRUE(eventually([&] {
      queue.Interrupt(all);
      return got.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_FALSE(got.get());
  }
}

}  // namespace
}  // namespace brelvok::common
