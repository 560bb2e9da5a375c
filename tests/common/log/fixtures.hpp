// What the logging tests share.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "common/fixtures.hpp"
#include "support/log_messages.hpp"

namespace brelvok::common {

// 0 for a missing file.
inline size_t SizeOf(const std::string& name) {
  struct stat st = {};
  return stat(name.c_str(), &st) == 0 ? st.st_size : 0;
}

}  // namespace brelvok::common
