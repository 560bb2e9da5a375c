// A process that logs and returns from main without LogFinal.
//   lazy          leaves the log system to the first GetLogger
//   init FILE     calls LogInit(FILE, false) first
//   stdout FILE   calls LogInit(FILE, true) first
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

}  // namespace

int main(int, char** argv) {
  const std::string mode = argv[1];
  if (mode != "lazy") LogInit(argv[2], mode == "stdout");

  Logger* const logger = logsAtExit.kept = GetLogger("/probe");
  if (logger == nullptr) {
    std::cout << "no logger" << std::endl;
    return 0;
  }
  for (int i = 0; i < 3; ++i) logger->Log(kLogAll, "line ", i);
  return 0;
}
