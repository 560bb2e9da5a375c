// A process that logs and returns from main without LogFinal.
//   lazy          leaves the log system to the first GetLogger
//   init FILE     calls LogInit(FILE, false) first
//   stdout FILE   calls LogInit(FILE, true) first
//   fork FILE HOW LEAVE [THREAD]
//                 calls LogInit(FILE, false) first, waits until the thread named THREAD runs, and
//                 forks after its three lines. HOW: "main" or "thread" forks from the main thread
//                 or another one; "busy" from the main thread while two threads log "busy T N", N
//                 counting from 0 to 19999; "daemon" calls daemon(0, 1), which changes to "/" and
//                 whose parent leaves with _exit; "handler" from the main thread, with a child
//                 handler registered before LogInit that calls LogFinal, so that the child logs
//                 nothing. The parent logs "parent", waits for the child, prints
//                 its status unless it exited with 0, and returns. The child, or the daemon, logs
//                 "child" and leaves by LEAVE: "exit", "_exit", or "exec" of the system's shell,
//                 which prints the name of each file ending in ".LOG" that it inherited a
//                 descriptor on
//   storm FILE    calls LogInit(FILE, false), whose store must write to "log", and after its three
//                 lines runs 7 rounds. In each, four threads log 1000 lines "busy T N" each, N
//                 counting on from round to round, followed by 450 dots, while three threads fork
//                 two children each, which log "child R F K" for round R, thread F and child K and
//                 leave, the first by exit and the second by _exit. A round ends once the log files
//                 hold its lines. It prints the status of a child that did not exit with 0
//   turkish LOCALES FILE
//                 takes tr_TR.UTF-8 from the folder LOCALES as its locale, then calls
//                 LogInit(FILE, false); prints "no locale" when the locale does not take
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brelvok/common/log/log.hpp"

using namespace brelvok::common;

namespace {

struct LogsAtExit {
  ~LogsAtExit() {
    if (kept != nullptr) kept->Log(kLogInfo, "at exit ", 1.5);
    if (Logger* fetched = GetLogger("/probe")) fetched->Log(kLogInfo, "fetched at exit");
  }

  Logger* kept = nullptr;
} logsAtExit;

// Whether a thread of this process carries `name`, which a thread of the library takes first thing.
// A fork while one starts could leave the child a static that is half made.
bool HasThread(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) return true;
  }
  return false;
}

bool isForkedChild = false;

}  // namespace

// LeakSanitizer, in the builds that have it, cannot check a forked child: it still counts the
// parent's threads.
extern "C" int __lsan_is_turned_off() { return isForkedChild ? 1 : 0; }

namespace {

[[noreturn]] void LeaveAsChild(Logger& logger, const std::string& leave,
                               const std::string& message = "child") {
  isForkedChild = true;
  alarm(20);  // A child that hangs ends, and its parent says so.
  logger.Log(kLogAll, message);
  // A program of the machine's own, which also runs where this one is emulated.
  if (leave == "exec") {
    execl("/bin/sh", "sh", "-c",
          "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done | grep '[.]LOG$'; true", nullptr);
    std::cout << "exec failed" << std::endl;
  }
  if (leave == "_exit") _exit(0);
  std::exit(0);
}

// Two threads that log kBusyLines lines each without pause, from construction on. They are well
// under way when it returns, and they are joined when the object goes.
class BusyThreads {
 public:
  explicit BusyThreads(Logger& logger) {
    for (int id = 0; id < 2; ++id) {
      threads_.emplace_back([this, &logger, id] {
        for (int i = 0; i < kBusyLines; ++i) {
          logger.Log(kLogAll, "busy ", id, " ", i);
          ++lines_;
        }
      });
    }
    while (lines_ < 1000) usleep(100);
  }
  ~BusyThreads() {
    for (std::thread& thread : threads_) thread.join();
  }

  // Too few to fill an asynchronous store's buffer, whatever the pace of its file.
  static constexpr int kBusyLines = 20'000;

 private:
  std::atomic<int> lines_{0};
  std::vector<std::thread> threads_;
};

void AwaitChild(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cout << "child status " << status << std::endl;
  }
}

void ForkAndLeave(Logger& logger, const std::string& how, const std::string& leave) {
  if (how == "daemon") {
    if (daemon(0, 1) != 0) std::cout << "daemon failed" << std::endl;
    LeaveAsChild(logger, leave);
  }
  std::optional<BusyThreads> busy;
  if (how == "busy") busy.emplace(logger);
  pid_t child = -1;
  const auto forkHere = [&] {
    child = fork();
    if (child == 0) LeaveAsChild(logger, leave);
  };
  if (how == "thread") {
    std::thread(forkHere).join();
  } else {
    forkHere();
  }
  logger.Log(kLogAll, "parent");
  AwaitChild(child);
}

uintmax_t LogBytes() {
  uintmax_t bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(".")) {
    if (file.path().filename().string().rfind("log.LOG", 0) == 0) bytes += file.file_size();
  }
  return bytes;
}

void Storm(Logger& logger) {
  constexpr int kRounds = 7;
  constexpr int kLines = 1000;
  const std::string padding(450, '.');
  uintmax_t logged = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) {
      threads.emplace_back([&, id] {
        for (int i = 0; i < kLines; ++i)
          logger.Log(kLogAll, "busy ", id, " ", round * kLines + i, padding);
      });
    }
    for (int id = 0; id < 3; ++id) {
      threads.emplace_back([&, id] {
        for (int k = 0; k < 2; ++k) {
          const std::string message =
              "child " + std::to_string(round) + " " + std::to_string(id) + " " + std::to_string(k);
          const pid_t child = fork();
          if (child == 0) LeaveAsChild(logger, k == 0 ? "exit" : "_exit", message);
          AwaitChild(child);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    logged += 4 * kLines * (padding.size() + 25);
    while (LogBytes() < logged) usleep(1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argv[1];
  if (mode == "turkish") {
    setenv("LOCPATH", argv[2], 1);
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    if (setlocale(LC_ALL, "") == nullptr || std::toupper('i') == 'I') {
      std::cout << "no locale" << std::endl;
      return 0;
    }
    LogInit(argv[3], false);
  } else if (mode != "lazy") {
    if (mode == "fork" && std::string(argv[3]) == "handler") {
      pthread_atfork(nullptr, nullptr, [] { LogFinal(); });
    }
    LogInit(argv[2], mode == "stdout");
  }

  Logger* const logger = logsAtExit.kept = GetLogger("/probe");
  if (logger == nullptr) {
    std::cout << "no logger" << std::endl;
    return 0;
  }
  if (mode == "fork" && argc > 5) {
    while (!HasThread(argv[5])) usleep(1000);
  }
  for (int i = 0; i < 3; ++i) logger->Log(kLogAll, "line ", i);
  if (mode == "fork") ForkAndLeave(*logger, argv[3], argv[4]);
  if (mode == "storm") Storm(*logger);
  return 0;
}
