// What the logging tests share.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "common/fixtures.hpp"

namespace brelvok::common {

// Each line of a log without its head of four brackets.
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

// 0 for a missing file.
inline size_t SizeOf(const std::string& name) {
  struct stat st = {};
  return stat(name.c_str(), &st) == 0 ? st.st_size : 0;
}

}  // namespace brelvok::common
