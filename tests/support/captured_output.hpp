#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace mervick::test {

// Diverts STDOUT_FILENO or STDERR_FILENO for a scope. Threads that print must end inside it. The
// text is passed on to the real descriptor at the end, so that a failing test still explains
// itself.
class CapturedOutput {
 public:
  explicit CapturedOutput(int fd);
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // All that was written so far.
  std::string text() const;

 private:
  const int fd_;
  const std::unique_ptr<FILE, int (*)(FILE*)> file_;
  int original_ = -1;
};

}  // namespace mervick::test
