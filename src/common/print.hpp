// How the library prints failures that it has no logger for. Safe on any thread.
#pragma once

#include <iostream>
#include <string>

#include "common/thread/no_cancel.hpp"

namespace brelvok::common {

// Writes the line in one piece, so that other threads cannot split it, and flushes it.
inline void PrintLine(std::ostream& stream, const std::string& text) {
  const NoCancel noCancel;  // A cancelled write would leave the host's stream in a failed state.
  const std::string line = text + '\n';
  stream.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

}  // namespace brelvok::common
