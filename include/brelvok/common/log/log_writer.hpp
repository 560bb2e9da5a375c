// Writers decide when and how log text leaves the process. Any number of threads may call Write at
// once, and their texts never interleave. A writer prints its failures and throws none.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "brelvok/common/lock/lock.hpp"
#include "brelvok/common/log/log_buffer.hpp"
#include "brelvok/common/log/log_keeper.hpp"
#include "brelvok/common/thread/thread.hpp"

namespace brelvok::common {

class LogWriter {
 public:
  virtual ~LogWriter() = default;
  virtual void Write(const std::string& text) = 0;

  // Around a fork, with no line on its way: BeforeFork takes the writer's locks and writes out what
  // it holds, so that neither process inherits a line not yet written, and AfterFork releases them,
  // in both processes.
  virtual void BeforeFork() = 0;
  virtual void AfterFork(bool isChild) = 0;
};

// Writes every text at once to a descriptor, past the buffers of the standard streams.
class LogDirectWriter : public LogWriter {
 public:
  // The descriptor stays the caller's.
  explicit LogDirectWriter(int32_t fd) : fd_(fd) {}
  void Write(const std::string& text) override;
  void BeforeFork() override;
  void AfterFork(bool isChild) override;

 private:
  Mutex mutex_;  // Held across one write.
  const int32_t fd_;
};

class LogStdoutWriter : public LogDirectWriter {
 public:
  LogStdoutWriter();
};

class LogStderrWriter : public LogDirectWriter {
 public:
  LogStderrWriter();
};

// Gathers a block, which the thread that fills it writes while the others wait. A block that cannot
// be written is lost.
class LogBufferWriter : public LogWriter {
 public:
  explicit LogBufferWriter(LogKeeperPtr keeper);
  // Writes what is left, without rotating.
  ~LogBufferWriter() override;

  void Write(const std::string& text) override;
  void BeforeFork() override;
  void AfterFork(bool isChild) override;

 private:
  // Needs mutex_ held.
  void Flush(bool rotate);

  LogBuffer buffer_;           // Guarded by mutex_.
  const LogKeeperPtr keeper_;  // Called only under mutex_.
  Mutex mutex_;
};

// Leaves all file work to its "logWriter" thread, which writes what has gathered once per period. A
// block that cannot be written is tried again, from where it broke off, before any newer text.
// A forked child has no such thread: it writes its own lines at its exit. A block that could not be
// written before the fork is the parent's to try again.
class LogAsyncBufferWriter : public LogWriter {
 public:
  explicit LogAsyncBufferWriter(LogKeeperPtr keeper);
  // Waits up to one period for the thread, then writes what is left, without rotating.
  ~LogAsyncBufferWriter() override;

  void Write(const std::string& text) override;
  void BeforeFork() override;
  void AfterFork(bool isChild) override;

 private:
  // One pass. The thread calls it, and the destructor once the thread has ended.
  void DoWrite();
  // Needs passMutex_ held.
  void WriteResidual();

  std::atomic<bool> rotate_{true};
  std::string residual_;  // Text taken from the buffer and not yet in the file. Under passMutex_.
  LogBlockBuffer buffer_;
  const LogKeeperPtr keeper_;  // Called only under passMutex_.
  Mutex passMutex_;            // Held across each pass. Taken before the buffer's.
  const uint64_t forks_;       // The fork count that thread_ runs under.
  ThreadPtr thread_;
};

}  // namespace brelvok::common
