#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "brelvok/common/dds/dds_listener.hpp"
#include "brelvok/common/log/log.hpp"
#include "support/captured_output.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace mervick::test {

// Lets a test read what the library's threads have logged and printed so far. All of it is passed
// on to the real standard output afterwards.
class DdsTest : public testing::Test {
 protected:
  DdsTest() { brelvok::common::LogInit("", /*stdoutDefault=*/true); }

  std::string output() const { return output_.text(); }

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
  const CapturedOutput output_{STDOUT_FILENO};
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
