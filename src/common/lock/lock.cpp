/*
 * Wraps the pthread locks, an atomic spin flag and fcntl record locks in classes that share the
 * Lock, Unlock and Trylock vocabulary. A Trylock reports contention as false, while a lock or
 * unlock call that fails on a pthread object goes to BV_ABORT_ON_ERROR; destructors use
 * BV_REPORT_ON_ERROR instead. MutexCond pairs one Mutex with one Cond, so its Wait must be called
 * between its Lock and Unlock. Rwlock and Filelock take a mode and throw SystemException for one
 * they do not know.
 */
#include "brelvok/common/lock/lock.hpp"

#include <algorithm>
#include <limits>

#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "brelvok/common/time/time_tool.hpp"
#include "common/checks.hpp"

namespace brelvok::common {
namespace {

// Judges the result of a pthread trylock call, for which only "busy" is an ordinary failure.
bool Acquired(int result, const char* file, const char* function, int32_t line) {
  // EBUSY is tested first, so contention gives false without reaching AssertEqual; any other
  // non-zero result goes through it with the caller's position.
  return result != EBUSY && AssertEqual(result, 0, false, file, function, line) == 0;
}

std::string UnknownMode(int32_t mode) { return "Unknown rwlock mode:" + ToString(mode); }

}  // namespace

Spinlock::Spinlock() { BV_ABORT_ON_ERROR(pthread_spin_init(&native_, PTHREAD_PROCESS_PRIVATE)); }
Spinlock::~Spinlock() { BV_REPORT_ON_ERROR(pthread_spin_destroy(&native_)); }
void Spinlock::Lock() { BV_ABORT_ON_ERROR(pthread_spin_lock(&native_)); }
void Spinlock::Unlock() { BV_ABORT_ON_ERROR(pthread_spin_unlock(&native_)); }
bool Spinlock::Trylock() { return Acquired(pthread_spin_trylock(&native_), BV_HERE); }

// Spins without sleeping or yielding, so a waiter uses its CPU until the holder is done. The flag
// records no owner: a thread that locks twice spins for ever.
void CaspinLock::Lock() {
  while (!Trylock()) {
  }
}

// The release store makes the holder's writes visible to the thread whose exchange in Trylock next
// sees 0.
void CaspinLock::Unlock() { held_.store(0, std::memory_order_release); }

bool CaspinLock::Trylock() {
  // A failed exchange overwrites this with the value it found, so it has to start from 0 on each
  // call.
  int32_t expected = 0;
  return held_.compare_exchange_strong(expected, 1);
}

Mutex::Mutex() {
  pthread_mutexattr_t attributes;
  BV_ABORT_ON_ERROR(pthread_mutexattr_init(&attributes));
  BV_ABORT_ON_ERROR(pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_PRIVATE));
  // A normal mutex does not detect relocking: a thread that locks it twice deadlocks instead of
  // getting an error.
  BV_ABORT_ON_ERROR(pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_NORMAL));
  BV_ABORT_ON_ERROR(pthread_mutex_init(&native_, &attributes));
  BV_ABORT_ON_ERROR(pthread_mutexattr_destroy(&attributes));
}

Mutex::~Mutex() { BV_REPORT_ON_ERROR(pthread_mutex_destroy(&native_)); }
void Mutex::Lock() { BV_ABORT_ON_ERROR(pthread_mutex_lock(&native_)); }
void Mutex::Unlock() { BV_ABORT_ON_ERROR(pthread_mutex_unlock(&native_)); }
bool Mutex::Trylock() { return Acquired(pthread_mutex_trylock(&native_), BV_HERE); }

Cond::Cond() {
  pthread_condattr_t attributes;
  BV_ABORT_ON_ERROR(pthread_condattr_init(&attributes));
  BV_ABORT_ON_ERROR(pthread_condattr_setpshared(&attributes, PTHREAD_PROCESS_PRIVATE));
  // Wait computes its deadline from the monotonic clock, so the condition must measure by the same
  // one. With the default realtime clock the deadline would be compared with an unrelated time.
  BV_ABORT_ON_ERROR(pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC));
  BV_ABORT_ON_ERROR(pthread_cond_init(&native_, &attributes));
  BV_ABORT_ON_ERROR(pthread_condattr_destroy(&attributes));
}

Cond::~Cond() { BV_REPORT_ON_ERROR(pthread_cond_destroy(&native_)); }

// The caller must hold the mutex, which is released while waiting and held again on return.
// Wakeups can be spurious, so the caller has to test its own condition again.
void Cond::Wait(Mutex& mutex) {
  int result = 0;
  do {
    result = pthread_cond_wait(&native_, mutex.GetNative());
  } while (AssertEqual(result, 0, EINTR, false, BV_HERE) != 0);
}

bool Cond::Wait(Mutex& mutex, uint64_t microsecond) {
  const uint64_t now = GetCurrentMonotonicTimeMicrosecond();
  // Caps the wait so that the sum cannot wrap. With now at 1000 and the largest uint64_t as the
  // wait, the plain sum would be 999, a deadline already past; capped, it is the largest value.
  const uint64_t longestWait = std::numeric_limits<uint64_t>::max() - now;
  timespec deadline{};
  MicrosecondToTimespec(now + std::min(microsecond, longestWait), deadline);

  // The deadline is absolute, so going round again after an interruption does not lengthen the
  // total wait.
  while (true) {
    const int result = pthread_cond_timedwait(&native_, mutex.GetNative(), &deadline);
    AssertEqualEx(result, ETIMEDOUT, EINTR, false, BV_HERE);
    if (result == 0) return true;
    if (result == ETIMEDOUT) return false;
  }
}

void Cond::Notify() { BV_ABORT_ON_ERROR(pthread_cond_signal(&native_)); }
void Cond::NotifyAll() { BV_ABORT_ON_ERROR(pthread_cond_broadcast(&native_)); }

void MutexCond::Lock() { mutex_.Lock(); }
void MutexCond::Unlock() { mutex_.Unlock(); }

// Zero or a negative time means no limit, and the result is then true. The test also keeps
// negatives from the unsigned parameter of Cond::Wait, where -1 would become an enormous wait.
bool MutexCond::Wait(int64_t microsecond) {
  if (microsecond >= 1) return cond_.Wait(mutex_, microsecond);
  cond_.Wait(mutex_);
  return true;
}

void MutexCond::Notify() { cond_.Notify(); }
void MutexCond::NotifyAll() { cond_.NotifyAll(); }

Rwlock::Rwlock() {
  pthread_rwlockattr_t attributes;
  BV_ABORT_ON_ERROR(pthread_rwlockattr_init(&attributes));
  BV_ABORT_ON_ERROR(pthread_rwlockattr_setpshared(&attributes, PTHREAD_PROCESS_PRIVATE));
  BV_ABORT_ON_ERROR(pthread_rwlock_init(&native_, &attributes));
  BV_ABORT_ON_ERROR(pthread_rwlockattr_destroy(&attributes));
}

Rwlock::~Rwlock() { BV_REPORT_ON_ERROR(pthread_rwlock_destroy(&native_)); }

void Rwlock::Lock(int32_t mode) {
  if (mode == kLockModeRead) {
    BV_ABORT_ON_ERROR(pthread_rwlock_rdlock(&native_));
  } else if (mode == kLockModeWrite) {
    BV_ABORT_ON_ERROR(pthread_rwlock_wrlock(&native_));
  } else {
    BV_THROW(SystemException, UnknownMode(mode));
  }
}

bool Rwlock::Trylock(int32_t mode) {
  if (mode == kLockModeRead) return Acquired(pthread_rwlock_tryrdlock(&native_), BV_HERE);
  if (mode == kLockModeWrite) return Acquired(pthread_rwlock_trywrlock(&native_), BV_HERE);
  BV_THROW(SystemException, UnknownMode(mode));
}

// One call serves both modes, as pthread knows which kind of hold the thread has.
void Rwlock::Unlock() { BV_ABORT_ON_ERROR(pthread_rwlock_unlock(&native_)); }

// Opened for reading and writing because fcntl wants a readable descriptor for a read lock and a
// writable one for a write lock. The umask narrows 0666 when the file is created.
Filelock::Filelock(const std::string& fileName)
    : fd_(FileSystemHelper::Instance()->Open(fileName, O_RDWR | O_CREAT | O_SYNC | O_CLOEXEC,
                                             0666)),
      owned_(true) {}

// Borrows the descriptor: the destructor leaves it open, and the caller must keep it open while
// the lock is in use.
Filelock::Filelock(int32_t fd) : fd_(fd), owned_(false) {}

Filelock::~Filelock() {
  if (owned_) FileSystemHelper::Instance()->Close(fd_);
}

// Waits until the range is free. From start 100 with len 50 it covers bytes 100 to 149; a len of 0
// reaches to the end of the file however far it grows. Record locks belong to the process, so they
// do not keep its own threads apart, and closing any descriptor of the file drops them.
void Filelock::Lock(int32_t mode, int64_t start, int64_t len) {
  SetLockMember(mode, start, len);
  if (BV_REPORT_ON_ERROR(fcntl(fd_, F_SETLKW, &record_)) < 0) {
    BV_THROW_ERRNO(LockException, "fcntl file lock error. fd:" + ToString(fd_) + ", errno:");
  }
}

bool Filelock::Trylock(int32_t mode, int64_t start, int64_t len) {
  SetLockMember(mode, start, len);
  // F_SETLK returns at once, and any failure gives false, whether another process holds the range
  // or the call itself went wrong.
  return BV_REPORT_ON_ERROR(fcntl(fd_, F_SETLK, &record_)) >= 0;
}

// Changes only the type in record_, so it releases the range given to the latest Lock or Trylock.
void Filelock::Unlock() {
  SetLockMode(kLockModeUnlock);
  BV_REPORT_ON_ERROR(fcntl(fd_, F_SETLK, &record_));
}

void Filelock::SetLockMode(int32_t mode) {
  // Indexed by mode, so the order must follow the kLockMode values. The range check below has to
  // come before the lookup.
  constexpr short kTypeOfMode[] = {F_RDLCK, F_WRLCK, F_UNLCK};
  if (mode < kLockModeRead || mode > kLockModeUnlock) BV_THROW(SystemException, UnknownMode(mode));
  record_.l_type = kTypeOfMode[mode];
}

void Filelock::SetLockMember(int32_t mode, int64_t start, int64_t len) {
  // Clears the whole record, including l_type, which is why SetLockMode comes after it.
  record_ = {};
  record_.l_whence = SEEK_SET;
  record_.l_start = start;
  record_.l_len = len;
  record_.l_pid = static_cast<pid_t>(OsHelper::GetProcessId());
  SetLockMode(mode);
}

}  // namespace brelvok::common
