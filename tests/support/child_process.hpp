#pragma once

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervick::test {

// Another program of this build, running with its standard input and output connected to the test.
// In a cross build it runs under the emulator. Destruction kills it if it still runs.
//
// Its standard input is a stream, or a terminal without echo on which the test types as a person
// would: line by line, each line at most 4095 bytes, with Control-D for the end of input.
//
// A call that would have to wait longer than kPatience throws instead.
class ChildProcess {
 public:
  // Where the child's standard error goes: to the test's own, or in with the child's output.
  enum class Errors { kInherit, kMerge };
  enum class Input { kStream, kTerminal };

  // `command` is the program's path and then its arguments.
  explicit ChildProcess(const std::vector<std::string>& command, Errors errors = Errors::kInherit,
                        Input input = Input::kStream);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The words that run `command` in this build: under the emulator in a cross build.
  static std::vector<std::string> runnable(const std::vector<std::string>& command);

  pid_t pid() const { return pid_; }

  // Throws when the child no longer reads.
  void write(std::string_view text);
  // Closes the stream, or types Control-D.
  void closeInput();

  // The next line without its line end; nothing at the end of the output.
  std::optional<std::string> readLine();
  // Everything up to the end of the output.
  std::string readAll();
  // How much the child has written that the test has not read yet.
  size_t unreadSize();
  // As a reader that goes away does. Nothing more is read afterwards.
  void closeOutput();

  void kill(int signal = SIGKILL);
  // Closes the input and waits. Gives the exit status, or 128 plus the signal that ended the child.
  // Output that was not read yet can still be read afterwards.
  int wait();
  // The same without closing the input or reading: for a child that must end though its output is
  // full.
  int waitUnread();
  // Whether the child has ended, without waiting.
  bool hasEnded();

 private:
  class Descriptor {
   public:
    Descriptor() = default;
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    void reset(int fd = -1);

   private:
    int fd_ = -1;
  };

  // Adds to unread_. False at the end of the output.
  bool readMore();

  pid_t pid_ = 0;
  bool isTerminal_ = false;
  bool hasEndedInput_ = false;  // Of a terminal, whose controlling side stays open meanwhile.
  Descriptor input_;
  Descriptor output_;
  std::string unread_;
  std::optional<int> status_;
};

}  // namespace mervick::test
