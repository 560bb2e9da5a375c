#include "brelvok/common/log/log.hpp"

#include <pthread.h>

#include <memory>
#include <vector>

#include "brelvok/common/exception.hpp"
#include "brelvok/common/lock/lock.hpp"
#include "brelvok/common/log/log_initor.hpp"
#include "common/print.hpp"
#include "common/thread/no_cancel.hpp"

namespace brelvok::common {
namespace {

struct LogSystem {
  // Held while the stores are built and destroyed, so their locks are taken inside it.
  Mutex mutex;
  std::unique_ptr<LogInitor> initor;  // Guarded by mutex.
  // Likewise. Nobody can tell who still holds a pointer to one of their loggers.
  std::vector<std::unique_ptr<LogInitor>> retired;

  // Needs mutex held. An initor that failed stays, so that nothing is tried again until LogFinal.
  LogInitor& BuildOnce(const std::string& fileName, bool stdoutDefault) {
    if (!initor) {
      initor = std::make_unique<LogInitor>();
      initor->Init(fileName, stdoutDefault);
    }
    return *initor;
  }
};

LogSystem& TheLogSystem() {
  static auto* const system = new LogSystem;  // Never destroyed: exit-time code may still ask.
  return *system;
}

// Around a fork, no thread but the one that forks is in the log system, and the stores have written
// out what they held: the child finds no lock held by a thread that it does not have, and neither
// process inherits a line not yet written.
void BeforeFork() {
  const NoCancel noCancel;
  LogSystem& system = TheLogSystem();
  system.mutex.Lock();
  if (system.initor) system.initor->BeforeFork();
  Logger::BeforeAnyFork();
}

void AfterFork(bool isChild) {
  Logger::AfterAnyFork(isChild);
  LogSystem& system = TheLogSystem();
  if (system.initor) system.initor->AfterFork(isChild);
  system.mutex.Unlock();
}

// Constructed when the library is loaded, and so destroyed after the host's own static objects,
// which can therefore log to the end. A hook that LogInit gave to atexit would run before them.
// For the same reason the fork handlers come before any of the host's, which may therefore log:
// the prepare handlers run in the opposite order of registration, the others in its order.
struct AtLoad {
  AtLoad() {
    pthread_atfork(
        BeforeFork, [] { AfterFork(/*isChild=*/false); }, [] { AfterFork(/*isChild=*/true); });
  }
  ~AtLoad() { LogFinal(); }
} atLoad;

}  // namespace

void LogInit(const std::string& fileName, bool stdoutDefault) {
  LogSystem& system = TheLogSystem();
  try {
    const NoCancel noCancel;
    const LockGuard<Mutex> guard(system.mutex);
    system.BuildOnce(fileName, stdoutDefault);
  } catch (const Exception& e) {
    PrintLine(std::cout, "Init log system error. e:" + e.ToString());
  }
}

Logger* GetLogger(const std::string& name) {
  const NoCancel noCancel;
  try {
    LogSystem& system = TheLogSystem();
    const LockGuard<Mutex> guard(system.mutex);
    return system.BuildOnce("", /*stdoutDefault=*/false).GetLogger(name);
  } catch (...) {
    return nullptr;
  }
}

void LogFinal() {
  LogSystem& system = TheLogSystem();
  try {
    const LockGuard<Mutex> guard(system.mutex);
    if (!system.initor) return;
    system.initor->Final();
    system.retired.push_back(std::move(system.initor));
  } catch (const Exception& e) {
    PrintLine(std::cout, "Final log system error. e:" + e.ToString());
  }
}

}  // namespace brelvok::common
