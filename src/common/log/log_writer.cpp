#include "brelvok/common/log/log_writer.hpp"

#include <unistd.h>

#include <utility>
#include <vector>

#include "brelvok/common/exception.hpp"
#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/thread/recurrent_thread.hpp"
#include "common/print.hpp"
#include "common/thread/fork.hpp"
#include "common/thread/no_cancel.hpp"

namespace brelvok::common {
namespace {

// Keeps, for good, the object of a thread that the process does not have, as in a forked child:
// destroying it would wait for that thread, or cancel it.
void Abandon(ThreadPtr thread) {
  static auto* const mutex = new Mutex;  // Both never destroyed, as a child may leave at any time.
  static auto* const abandoned = new std::vector<ThreadPtr>;
  const LockGuard<Mutex> guard(*mutex);
  abandoned->push_back(std::move(thread));
}

}  // namespace

void LogDirectWriter::Write(const std::string& text) {
  const LockGuard<Mutex> guard(mutex_);
  try {
    FileSystemHelper::Instance()->Write(fd_, text);
  } catch (const Exception& e) {
    PrintLine(std::cerr, e.ToString());
  }
}

void LogDirectWriter::BeforeFork() { mutex_.Lock(); }

void LogDirectWriter::AfterFork(bool) { mutex_.Unlock(); }

LogStdoutWriter::LogStdoutWriter() : LogDirectWriter(STDOUT_FILENO) {}

LogStderrWriter::LogStderrWriter() : LogDirectWriter(STDERR_FILENO) {}

LogBufferWriter::LogBufferWriter(LogKeeperPtr keeper) : keeper_(std::move(keeper)) {}

LogBufferWriter::~LogBufferWriter() {
  const LockGuard<Mutex> guard(mutex_);
  Flush(/*rotate=*/false);
}

void LogBufferWriter::Write(const std::string& text) {
  if (text.empty()) return;
  const LockGuard<Mutex> guard(mutex_);
  if (!buffer_.Append(text)) Flush(/*rotate=*/true);
}

void LogBufferWriter::BeforeFork() {
  mutex_.Lock();
  Flush(/*rotate=*/true);
}

void LogBufferWriter::AfterFork(bool) { mutex_.Unlock(); }

void LogBufferWriter::Flush(bool rotate) {
  const NoCancel noCancel;  // The block holds the lines of other threads too.
  std::string block;
  if (buffer_.Get(block)) keeper_->Append(block, rotate);
}

LogAsyncBufferWriter::LogAsyncBufferWriter(LogKeeperPtr keeper)
    : keeper_(std::move(keeper)), forks_(ForkCount()) {
  const LogStorePolicyPtr policy = keeper_->GetStorePolicy();
  thread_ = CreateRecurrentThreadEx("logWriter", policy->cpuId, policy->fileWriteInter,
                                    &LogAsyncBufferWriter::DoWrite, this);
}

LogAsyncBufferWriter::~LogAsyncBufferWriter() {
  const NoCancel noCancel;
  rotate_ = false;
  if (ForkCount() == forks_) {
    thread_->Wait(0);
  } else {
    Abandon(std::move(thread_));  // The parent's.
  }

  // There is no later pass, so the buffer cannot wait behind the residual.
  std::string rest;
  if (buffer_.Get(rest)) residual_ += rest;
  DoWrite();
}

void LogAsyncBufferWriter::Write(const std::string& text) { buffer_.Append(text); }

void LogAsyncBufferWriter::BeforeFork() {
  passMutex_.Lock();
  // The buffer stays locked, so that no line comes in until the fork is done.
  std::string rest;
  if (buffer_.BeforeFork(rest)) residual_ += rest;
  if (!residual_.empty()) WriteResidual();
}

void LogAsyncBufferWriter::AfterFork(bool isChild) {
  buffer_.AfterFork();
  if (isChild) residual_.clear();
  passMutex_.Unlock();
}

void LogAsyncBufferWriter::DoWrite() {
  const LockGuard<Mutex> guard(passMutex_);
  if (residual_.empty() && !buffer_.Get(residual_)) return;
  WriteResidual();
}

void LogAsyncBufferWriter::WriteResidual() {
  int64_t written = 0;
  if (keeper_->Append(residual_, rotate_, written)) {
    residual_.clear();
  } else {
    residual_.erase(0, written);
  }
}

}  // namespace brelvok::common
