// Locks between the threads of one process, a lock between processes, and a scoped guard. Any
// thread may call them, except that a Filelock belongs to one thread at a time. A failing pthread
// call is a programming error: it is reported and aborts the process. Trylock never waits.
#pragma once

#include <fcntl.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace brelvok::common {

// The modes of Rwlock and Filelock. Any other value throws SystemException.
inline constexpr int32_t kLockModeRead = 0;
inline constexpr int32_t kLockModeWrite = 1;
inline constexpr int32_t kLockModeUnlock = 2;  // Filelock only.

class Spinlock {
 public:
  Spinlock();
  ~Spinlock();
  Spinlock(const Spinlock&) = delete;
  Spinlock& operator=(const Spinlock&) = delete;

  void Lock();
  void Unlock();
  bool Trylock();
  pthread_spinlock_t* GetNative() { return &native_; }

 private:
  pthread_spinlock_t native_;
};

// A compare-and-swap spin lock. It neither sleeps nor yields while it waits.
class CaspinLock {
 public:
  void Lock();
  void Unlock();
  bool Trylock();

 private:
  std::atomic<int32_t> held_{0};
};

// Not recursive: a thread that locks it twice blocks for ever.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();
  bool Trylock();
  pthread_mutex_t* GetNative() { return &native_; }

 private:
  pthread_mutex_t native_;
};

// A condition variable on the monotonic clock. Any wake-up, also a spurious one, ends a wait.
class Cond {
 public:
  Cond();
  ~Cond();
  Cond(const Cond&) = delete;
  Cond& operator=(const Cond&) = delete;

  // Both need `mutex` held. The second returns false when the time ran out.
  void Wait(Mutex& mutex);
  bool Wait(Mutex& mutex, uint64_t microsecond);

  void Notify();
  void NotifyAll();

 private:
  pthread_cond_t native_;
};

// A mutex with its condition.
class MutexCond {
 public:
  void Lock();
  void Unlock();

  // Needs the lock held. False when the time ran out; below 1 there is no limit.
  bool Wait(int64_t microsecond);

  void Notify();
  void NotifyAll();

 private:
  Mutex mutex_;
  Cond cond_;
};

class Rwlock {
 public:
  Rwlock();
  ~Rwlock();
  Rwlock(const Rwlock&) = delete;
  Rwlock& operator=(const Rwlock&) = delete;

  void Lock(int32_t mode);
  bool Trylock(int32_t mode);
  void Unlock();
  pthread_rwlock_t* GetNative() { return &native_; }

 private:
  pthread_rwlock_t native_;
};

// An advisory lock on a region of a file. It belongs to the process: it excludes no other thread,
// and it ends when the process closes any descriptor of that file.
class Filelock {
 public:
  // Creates the file if need be. Throws FileException.
  explicit Filelock(const std::string& fileName);
  // The descriptor stays the caller's.
  explicit Filelock(int32_t fd);
  ~Filelock();
  Filelock(const Filelock&) = delete;
  Filelock& operator=(const Filelock&) = delete;

  // A `len` of 0 reaches to the end of the file, however it grows. Every failure prints a report;
  // Lock then throws LockException.
  void Lock(int32_t mode, int64_t start, int64_t len);
  bool Trylock(int32_t mode, int64_t start, int64_t len);
  // Releases the region of the last Lock or Trylock.
  void Unlock();

  // Describe the region without locking it.
  void SetLockMode(int32_t mode);
  void SetLockMember(int32_t mode, int64_t start, int64_t len);

 private:
  const int32_t fd_;
  const bool owned_;
  struct flock record_ = {};
};

// Holds anything that has Lock() and Unlock() for a scope.
template <typename T>
class LockGuard {
 public:
  explicit LockGuard(T& lock) : lock_(lock) { lock_.Lock(); }
  ~LockGuard() { lock_.Unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  T& lock_;
};

}  // namespace brelvok::common
