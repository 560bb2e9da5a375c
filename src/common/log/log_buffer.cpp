/*
 * Collects log text until a writer takes it out as one block. LogBuffer does the work without
 * locking, and LogBlockBuffer repeats its calls under a mutex, which it keeps held from BeforeFork
 * to AfterFork.
 */
#include "brelvok/common/log/log_buffer.hpp"

#include "brelvok/common/string_tool.hpp"
#include "common/print.hpp"

namespace brelvok::common {
namespace {

constexpr size_t kReservedBytes = 65535;

}  // namespace

LogBuffer::LogBuffer() { text_.reserve(kReservedBytes); }

// False has two meanings: the text was refused because it would pass the limit, or it was added
// and the block is now big enough to write.
bool LogBuffer::Append(const std::string& text) {
  if (text_.size() + text.size() > kLogBufferLimit) {
    PrintLine(std::cerr, "log data cache reached max buffer size:" + ToString(kLogBufferLimit));
    return false;
  }
  text_ += text;
  return text_.size() < kLogBlockSize;
}

bool LogBuffer::Get(std::string& out) {
  if (text_.empty()) return false;
  // Hands the text over without copying. The old content of out becomes the buffer, so callers
  // pass an empty string.
  text_.swap(out);
  text_.reserve(kReservedBytes);
  return true;
}

bool LogBuffer::Empty() { return text_.empty(); }

bool LogBlockBuffer::Append(const std::string& text) {
  const LockGuard<Mutex> guard(mutex_);
  return LogBuffer::Append(text);
}

bool LogBlockBuffer::Get(std::string& out) {
  const LockGuard<Mutex> guard(mutex_);
  return LogBuffer::Get(out);
}

bool LogBlockBuffer::Empty() {
  const LockGuard<Mutex> guard(mutex_);
  return LogBuffer::Empty();
}

bool LogBlockBuffer::BeforeFork(std::string& out) {
  mutex_.Lock();
  // Calls the base version, as this class's own Get would lock the mutex a second time. The mutex
  // stays held even when there was nothing to take.
  return LogBuffer::Get(out);
}

void LogBlockBuffer::AfterFork() { mutex_.Unlock(); }

}  // namespace brelvok::common
