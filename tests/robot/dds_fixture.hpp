#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "brelvok/common/dds/dds_listener.hpp"
#include "brelvok/common/log/log.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace mervick::test {

// Lets a test read what the library's threads have logged and printed so far. All of it is passed
// on to the real standard output afterwards.
class DdsTest : public testing::Test {
 protected:
  DdsTest() {
    brelvok::common::LogInit("", /*stdoutDefault=*/true);
    std::fflush(stdout);
    const int file = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
  }

  ~DdsTest() override {
    std::fflush(stdout);
    dup2(realOutput_, STDOUT_FILENO);
    close(realOutput_);
    std::fputs(output().c_str(), stdout);
  }

  std::string output() const { return readFile(outputFile_); }

  size_t timesPrinted(const std::string& text) const {
    const std::string all = output();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
  }

  [[nodiscard]] bool getsPrinted(const std::string& text, size_t times = 1) const {
    return eventually([&] { return timesPrinted(text) >= times; });
  }

  const TempDir dir;

 private:
  const std::string outputFile_ = dir / "output";
  const int realOutput_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
};

// Collects the messages that a channel delivers.
template <typename MSG>
class Inbox {
 public:
  void add(const void* message) {
    const std::lock_guard lock(mutex_);
    messages_.push_back(*static_cast<const MSG*>(message));
  }

  brelvok::common::DdsMessageHandler handler() {
    return [this](const void* message) { add(message); };
  }

  std::vector<MSG> messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }

  [[nodiscard]] bool reaches(size_t count) const {
    return eventually([&] { return messages().size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MSG> messages_;  // Guarded by mutex_.
};

}  // namespace mervick::test
