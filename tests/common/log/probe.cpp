// A process that logs and returns from main without LogFinal.
//   lazy          leaves the log system to the first GetLogger
//   init FILE     calls LogInit(FILE, false) first
//   stdout FILE   calls LogInit(FILE, true) first
//   fork FILE [THREAD]
//                 calls LogInit(FILE, false) first, waits until the thread named THREAD runs, and
//                 forks a child that logs and leaves with exit() before the parent returns
//   turkish LOCALES FILE
//                 takes tr_TR.UTF-8 from the folder LOCALES as its locale, then calls
//                 LogInit(FILE, false); prints "no locale" when the locale does not take
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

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

int main(int, char** argv) {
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
    LogInit(argv[2], mode == "stdout");
  }

  Logger* const logger = logsAtExit.kept = GetLogger("/probe");
  if (logger == nullptr) {
    std::cout << "no logger" << std::endl;
    return 0;
  }
  if (mode == "fork" && argv[3] != nullptr) {
    while (!HasThread(argv[3])) usleep(1000);
  }
  for (int i = 0; i < 3; ++i) logger->Log(kLogAll, "line ", i);
  if (mode == "fork") {
    const pid_t child = fork();
    if (child == 0) {
      isForkedChild = true;
      std::exit(0);
    }
    waitpid(child, nullptr, 0);
  }
  return 0;
}
