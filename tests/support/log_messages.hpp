// Reading the lines that the log system wrote.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace mervick::test {

// Each line of a log without its head of four brackets: the time, the level, the process and the
// thread.
inline std::vector<std::string> MessagesOf(const std::string& log) {
  std::vector<std::string> messages;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    for (int bracket = 0; bracket < 4 && line.find("] ") != std::string::npos; ++bracket) {
      line.erase(0, line.find("] ") + 2);
    }
    messages.push_back(line);
  }
  return messages;
}

}  // namespace mervick::test
