/*
 * Starts a program with posix_spawnp, its input tied to a socket or a pseudo-terminal and its
 * output to a pipe. What the child prints goes through readMore into unread_, from which readLine
 * and readAll take it. hasEnded collects the exit status once and keeps it in status_, which kill,
 * wait and the destructor check before they touch pid_. Reads and writes poll first, so a silent
 * child leads to an exception instead of a hang.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "brelvok/common/string_tool.hpp"
#include "support/wait.hpp"

namespace mervick::test {
namespace {

constexpr char kEndOfInput = 4;  // Control-D

template <typename Result>
Result checked(Result result, const char* call) {
  if (result < 0) throw std::system_error(errno, std::generic_category(), call);
  return result;
}

// A time-out makes poll return 0, while a hang-up or an error counts as ready and is left to the
// caller's read or write.
void awaitReady(int fd, short event) {
  pollfd request{fd, event, 0};
  const auto limit = static_cast<int>(std::chrono::milliseconds(kPatience).count());
  if (checked(TEMP_FAILURE_RETRY(poll(&request, 1, limit)), "poll") == 0) {
    throw std::runtime_error("the child process does not respond");
  }
}

}  // namespace

void ChildProcess::Descriptor::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, Errors errors, Input input)
    : isTerminal_(input == Input::kTerminal) {
  int ends[2];
  Descriptor childInput;
  if (isTerminal_) {
    // Neither side becomes the controlling terminal of a process, so that no hang-up signals one.
    input_.reset(checked(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC), "posix_openpt"));
    checked(grantpt(input_.get()), "grantpt");
    checked(unlockpt(input_.get()), "unlockpt");
    // poll promises room for some bytes only, so a blocking write of a long text could outlast the
    // time limit.
    checked(fcntl(input_.get(), F_SETFL, O_NONBLOCK), "fcntl");
    char name[64];
    if (const int error = ptsname_r(input_.get(), name, sizeof name); error != 0) {
      throw std::system_error(error, std::generic_category(), "ptsname_r");
    }
    childInput.reset(checked(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC), name));
    // Without echo, nothing needs to read the terminal's output.
    termios settings{};
    checked(tcgetattr(childInput.get(), &settings), "tcgetattr");
    settings.c_lflag &= ~(ECHO | ECHONL);
    settings.c_cc[VEOF] = kEndOfInput;
    checked(tcsetattr(childInput.get(), TCSANOW, &settings), "tcsetattr");
  } else {
    // A socket, because only a socket can be written without risking SIGPIPE.
    checked(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), "socketpair");
    childInput.reset(ends[0]);
    input_.reset(ends[1]);
  }
  Descriptor childOutput;
  checked(pipe2(ends, O_CLOEXEC), "pipe2");
  output_.reset(ends[0]);
  childOutput.reset(ends[1]);

  std::vector<std::string> words = runnable(command);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies that dup2 makes lack the close-on-exec flag, so the child keeps them while the
  // originals vanish at exec. The test's own copies of the child's ends close when the constructor
  // returns; otherwise the output would never reach its end.
  posix_spawn_file_actions_adddup2(&actions, childInput.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDOUT_FILENO);
  if (errors == Errors::kMerge) {
    posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDERR_FILENO);
  }
  const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::system_error(error, std::generic_category(), words[0]);
}

std::vector<std::string> ChildProcess::runnable(const std::vector<std::string>& command) {
  std::vector<std::string> words;
  brelvok::common::Split(MERVICK_EMULATOR, words, "|");
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

ChildProcess::~ChildProcess() {
  if (status_) return;
  kill();
  // Reaps the killed child, which would otherwise stay a zombie until the test process ends.
  TEMP_FAILURE_RETRY(waitpid(pid_, nullptr, 0));
}

void ChildProcess::write(std::string_view text) {
  while (!text.empty()) {
    awaitReady(input_.get(), POLLOUT);
    const ssize_t sent =
        isTerminal_ ? ::write(input_.get(), text.data(), text.size())
                    : send(input_.get(), text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    text.remove_prefix(checked(sent, "write"));
  }
}

void ChildProcess::closeInput() {
  if (!isTerminal_) return input_.reset();
  // A hang-up would discard what the child has not read yet.
  if (!std::exchange(hasEndedInput_, true)) write(std::string_view(&kEndOfInput, 1));
}

// Output "a\nb" gives "a", then "b" although no line end follows it, then nothing.
std::optional<std::string> ChildProcess::readLine() {
  size_t end = 0;
  while ((end = unread_.find('\n')) == std::string::npos) {
    if (readMore()) continue;
    if (unread_.empty()) return std::nullopt;
    return std::exchange(unread_, {});
  }
  std::string line = unread_.substr(0, end);
  unread_.erase(0, end + 1);
  return line;
}

std::string ChildProcess::readAll() {
  while (readMore()) {
  }
  return std::exchange(unread_, {});
}

size_t ChildProcess::unreadSize() {
  int inPipe = 0;
  checked(ioctl(output_.get(), FIONREAD, &inPipe), "ioctl");
  return unread_.size() + static_cast<size_t>(inPipe);
}

void ChildProcess::closeOutput() { output_.reset(); }

void ChildProcess::kill(int signal) {
  // Once the status is collected, the system may give the pid to another process.
  if (!status_) ::kill(pid_, signal);
}

int ChildProcess::wait() {
  if (status_) return *status_;

  // The input ends first because a child that reads to its end would otherwise keep its output
  // open, and readMore would time out.
  closeInput();
  while (readMore()) {  // A full pipe would keep the child from ending.
  }
  return waitUnread();
}

int ChildProcess::waitUnread() {
  if (!eventually([&] { return hasEnded(); })) {
    throw std::runtime_error("the child process does not end");
  }
  return *status_;
}

bool ChildProcess::hasEnded() {
  if (status_) return true;
  int status = 0;
  if (checked(waitpid(pid_, &status, WNOHANG), "waitpid") != pid_) return false;
  // Exit code 3 gives 3, and death by SIGKILL, signal 9, gives 137. The result must be kept, since
  // a second waitpid for a reaped child fails.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool ChildProcess::readMore() {
  if (output_.get() < 0) return false;
  awaitReady(output_.get(), POLLIN);
  char chunk[4096];
  // Zero bytes mean that every write end of the pipe is closed, also those inherited by the
  // child's own children.
  const ssize_t count = checked(read(output_.get(), chunk, sizeof chunk), "read");
  unread_.append(chunk, count);
  return count > 0;
}

}  // namespace mervick::test
