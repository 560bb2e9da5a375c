// Memory in which log lines gather until they are written as one block. A LogBuffer belongs to one
// thread at a time; any thread may call a LogBlockBuffer.
#pragma once

#include <cstddef>
#include <string>

#include "brelvok/common/lock/lock.hpp"

namespace brelvok::common {

// From this many bytes on, a buffer asks to be emptied.
inline constexpr size_t kLogBlockSize = 64512;
// It never holds more than this, which bounds the memory of a store whose file cannot keep up.
inline constexpr size_t kLogBufferLimit = 4194303;

class LogBuffer {
 public:
  LogBuffer();
  virtual ~LogBuffer() = default;

  // False when the buffer wants to be emptied. A text that would pass the limit is dropped, with a
  // message on standard error.
  virtual bool Append(const std::string& text);

  // Moves what is held into `out`, which must be empty. False when nothing was held.
  virtual bool Get(std::string& out);

  virtual bool Empty();

 private:
  std::string text_;
};

class LogBlockBuffer : public LogBuffer {
 public:
  bool Append(const std::string& text) override;
  bool Get(std::string& out) override;
  bool Empty() override;

  // Around a fork: BeforeFork takes the mutex and, as Get does, moves what is held into `out`;
  // AfterFork releases the mutex, in both processes.
  bool BeforeFork(std::string& out);
  void AfterFork();

 private:
  Mutex mutex_;  // Guards the base. Never held across work on the log file.
};

}  // namespace brelvok::common
