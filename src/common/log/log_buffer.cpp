#include "brelvok/common/log/log_buffer.hpp"

#include "brelvok/common/string_tool.hpp"
#include "common/print.hpp"
#include "common/thread/fork.hpp"

namespace brelvok::common {
namespace {

constexpr size_t kReservedBytes = 65535;

}  // namespace

LogBuffer::LogBuffer() : forks_(ForkCount()) { text_.reserve(kReservedBytes); }

void LogBuffer::DropInherited() {
  const uint64_t forks = ForkCount();
  if (forks == forks_) return;
  forks_ = forks;
  text_.clear();
}

bool LogBuffer::Append(const std::string& text) {
  DropInherited();
  if (text_.size() + text.size() > kLogBufferLimit) {
    PrintLine(std::cerr, "log data cache reached max buffer size:" + ToString(kLogBufferLimit));
    return false;
  }
  text_ += text;
  return text_.size() < kLogBlockSize;
}

bool LogBuffer::Get(std::string& out) {
  DropInherited();
  if (text_.empty()) return false;
  text_.swap(out);
  text_.reserve(kReservedBytes);
  return true;
}

bool LogBuffer::Empty() {
  DropInherited();
  return text_.empty();
}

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

}  // namespace brelvok::common
