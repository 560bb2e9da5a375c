/*
 * Puts an unnamed temporary file in the descriptor's place with dup2, keeps the real one in
 * original_, and puts it back at destruction.
 */
#include "support/captured_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mervick::test {

CapturedOutput::CapturedOutput(int fd) : fd_(fd), file_(std::tmpfile(), std::fclose) {
  if (!file_) throw std::system_error(errno, std::generic_category(), "tmpfile");
  std::fflush(nullptr);
  original_ = dup(fd_);
  dup2(fileno(file_.get()), fd_);
}

CapturedOutput::~CapturedOutput() {
  std::fflush(nullptr);
  dup2(original_, fd_);
  close(original_);
  std::fputs(text().c_str(), fd_ == STDOUT_FILENO ? stdout : stderr);
}

std::string CapturedOutput::text() const {
  std::string text;
  char chunk[4096];
  ssize_t count = 0;
  // pread leaves alone the file offset that the diverted descriptor shares, so the next output
  // still lands at the end.
  while ((count = pread(fileno(file_.get()), chunk, sizeof chunk, text.size())) > 0) {
    text.append(chunk, count);
  }
  return text;
}

}  // namespace mervick::test
