// A small host for libmervick.so, on the simulated robot. kUsage below tells how to use it.
//
// Standard output carries one answer for each line of input, in order, the events as they come,
// and the library's own "Control end." line after every slice, which it prints there itself. Log
// lines go to standard error.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brelvok/common/log/log.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/robot/channel/channel_factory.hpp"
#include "brelvok/robot/slam/command_fun.hpp"
#include "graph/logging.hpp"
#include "handlers.hpp"
#include "host/global_info.hpp"
#include "sim/robot.hpp"

namespace {

namespace fs = std::filesystem;
namespace slam = brelvok::robot::slam;

// What ended the host early, the first of them: one of its ending signals, or SIGPIPE when a reader
// of its output went away. None while it is 0.
std::atomic<int> endingSignal{0};

void noteEnding(int signal) {
  int none = 0;
  endingSignal.compare_exchange_strong(none, signal);
}

constexpr char kUsage[] = R"(Usage: mervick_host [--data DIR] [--domain N]

Plays a server of libmervick.so, on the simulated robot. Each line of standard input is
  HANDLER JSON         calls that handler, e.g. stopControlFun {}
  wait TYPE [SECONDS]  waits for the next task_result or cycle_result event that no wait has
                       taken, for at most SECONDS (a decimal number, 20 by default)
and gets one line on standard output, in order: "reply STATUS JSON", "waited TYPE", "unmet TYPE"
(the event did not come first) or "unknown ...". A wait holds the lines after it, so that a script
piped or redirected into the host runs as written; at a terminal, the next line typed or the end
of input also ends it. Events come as "event JSON", and the library prints "Control end." after
each slice of a route. The handlers are listed in examples/handlers.hpp and described in
docs/commands.md.

The end of input ends the host: a route still under way is stopped then, with code 15, so a script
that sends a route waits for its event. SIGINT, SIGTERM and SIGHUP end it in the same way, without
the lines not yet answered, and then by that signal. Those that come within a second of the first
are taken as part of it, as a closed terminal and timeout send two; a later one ends it at once. A
reader of its output that goes away ends it in the same way at its next line, and then by SIGPIPE.
The exit status is 0 when every wait was met and no line was unknown, whatever the replies' own
statuses, 1 when not or when the host failed, and 2 for a bad option.

  --data DIR   the existing directory of the file service, named on standard error at the start;
               a temporary one in TMPDIR or /tmp by default, deleted at the end
  --domain N   the DDS domain, 0 to 232, on the loopback interface; 42 by default
  --help       this text
)";

using Seconds = std::chrono::duration<double>;
constexpr Seconds kDefaultLimit{20};
// Longer than any script needs, and short enough to add to the clock.
constexpr Seconds kLongestLimit = std::chrono::hours(24 * 365);

// Cyclone's ports for a domain begin at 7400 + 250 * its id; above this one they pass 65535.
constexpr int kHighestDomain = 232;

struct Options {
  std::optional<fs::path> data;
  int domain = 42;
};

// Why `path` cannot be the folder of the file service, or nothing.
std::optional<std::string> whyNoFolder(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return "does not exist";
  if (error) return "cannot be reached: " + error.message();
  if (!fs::is_directory(status)) return "is not a folder";
  // Nothing in a folder that the host may not search can be served.
  if (access(path.c_str(), X_OK) != 0) return "cannot be reached: " + std::string(strerror(errno));
  return std::nullopt;
}

// Nothing for --help. Throws for an unknown option or a bad value.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--help") return std::nullopt;
    std::istringstream value(i + 1 < arguments.size() ? arguments[++i] : "");
    if (name == "--data" && !value.str().empty()) {
      if (const auto why = whyNoFolder(value.str())) {
        throw std::invalid_argument("bad option or value: --data " + value.str() + " " + *why);
      }
      options.data = fs::absolute(value.str());
    } else if (name != "--domain" || !(value >> options.domain) || !value.eof() ||
               options.domain < 0 || options.domain > kHighestDomain) {
      throw std::invalid_argument("bad option or value: " + name);
    }
  }
  return options;
}

// The given directory, or a temporary one that lasts as long as this object.
class DataDirectory {
 public:
  explicit DataDirectory(const std::optional<fs::path>& given)
      : path_(given ? given->string() : createTemporary()), isTemporary_(!given) {}
  ~DataDirectory() {
    if (std::error_code ignored; isTemporary_) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  static std::string createTemporary() {
    const char* const variable = std::getenv("TMPDIR");
    const bool isSet = variable != nullptr && *variable != '\0';
    const std::string parent = isSet ? variable : "/tmp";
    std::string path = fs::absolute(parent) / "mervick-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder in " +
                               (isSet ? "TMPDIR " : std::string()) + parent + ": " +
                               std::strerror(errno));
    }
    return path;
  }

  std::string path_;
  bool isTemporary_;
};

// What the host waits for: the lines of standard input, which a thread of its own reads, and the
// events, which it prints and counts until a wait takes them.
class Inbox {
 public:
  // A script piped or redirected in may be read whole at once, so only its event or its limit ends
  // a wait. At a terminal, a line typed during a wait ends it too, so that a stop is not held.
  explicit Inbox(bool isTerminal) : isTerminal_(isTerminal) {}

  // The thread is detached, as a host that fails ends without waiting for the end of its input; it
  // keeps the inbox alive.
  static std::shared_ptr<Inbox> readStandardInput() {
    auto inbox = std::make_shared<Inbox>(isatty(STDIN_FILENO) == 1);
    std::thread([inbox] {
      for (std::string line; std::getline(std::cin, line);) inbox->add(line);
      inbox->add(std::nullopt);
    }).detach();
    return inbox;
  }

  // Nothing at the end of input, or once end() was called.
  std::optional<std::string> nextLine() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || !lines_.empty(); });
    if (ended_) return std::nullopt;
    std::optional<std::string> line = std::move(lines_.front());
    if (line) lines_.pop_front();
    return line;
  }

  // Ends the input at once, and a wait with it, as the end of input does at a terminal.
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  bool isEventType(const std::string& type) {
    std::lock_guard lock(mutex_);
    return unconsumed_.count(type) > 0;
  }

  // Waits for the next event of a known `type` that no wait has taken, for at most `limit`, until
  // end() and, at a terminal, until the next line or the end of input comes. False if the event did
  // not come.
  bool wait(const std::string& type, Seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    std::unique_lock lock(mutex_);
    int& unconsumed = unconsumed_.at(type);
    changed_.wait_until(lock, deadline, [&] {
      return unconsumed > 0 || ended_ || (isTerminal_ && !lines_.empty());
    });
    if (unconsumed == 0) return false;
    --unconsumed;
    return true;
  }

  // One call for the whole line, because several threads print. A reader that went away ends the
  // input as end() does, and the host then by SIGPIPE. The library's own lines fail then and end
  // nothing, as the host ignores SIGPIPE meanwhile.
  void print(std::FILE* stream, const std::string& line) {
    if ((std::fputs((line + "\n").c_str(), stream) == EOF || std::fflush(stream) != 0) &&
        errno == EPIPE) {
      noteEnding(SIGPIPE);
      end();
    }
  }

  void publish(const std::string& event) {
    print(stdout, "event " + event);
    std::lock_guard lock(mutex_);
    for (auto& [type, count] : unconsumed_) {
      if (event.rfind(R"({"type":")" + type, 0) == 0) ++count;
    }
    changed_.notify_all();
  }

 private:
  // Nothing for the end of input, which stays last.
  void add(std::optional<std::string> line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    changed_.notify_all();
  }

  const bool isTerminal_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::optional<std::string>> lines_;
  std::map<std::string, int> unconsumed_{{"task_result", 0}, {"cycle_result", 0}};
  bool ended_ = false;
};

// The signals that end the host, less those that it was started with ignored, as nohup and a
// shell's background jobs start it. Blocked before any thread starts, so that all threads inherit
// the mask and only awaitEndingSignal takes them.
sigset_t blockEndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction action = {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
      sigaddset(&signals, signal);
    }
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// Signals that come within this time of the first are taken as part of it, as one action often
// sends two: at a closed terminal, the shell and the kernel each send SIGHUP, and timeout signals
// the host and then its process group.
constexpr std::chrono::seconds kTogether{1};

void setAction(const sigset_t& signals, void (*action)(int)) {
  struct sigaction setting = {};
  setting.sa_handler = action;
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    if (sigismember(&signals, signal) == 1) sigaction(signal, &setting, nullptr);
  }
}

// The first of the signals ends the inbox, so that the host ends as at the end of its input. From
// then on this thread alone lets them through: ignored for kTogether, which also discards those
// that came meanwhile, and then with their default action, so that another one ends the host at
// once, however the clean end is held up. No thread waits for them then, so that none can take the
// one that the host raises at its end: under an emulator, raise may signal the whole process.
void awaitEndingSignal(const sigset_t& signals, std::shared_ptr<Inbox> inbox) {
  std::thread([signals, inbox] {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) return;
    noteEnding(signal);
    setAction(signals, SIG_IGN);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    inbox->end();
    std::this_thread::sleep_for(kTogether);
    setAction(signals, SIG_DFL);
    for (;;) pause();
  }).detach();
}

// While the host runs, a reader that went away makes a write fail instead of ending the process,
// so that the host can end cleanly (see Inbox::print). Gives what SIGPIPE did before.
struct sigaction ignorePipeSignal() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous = {};
  sigaction(SIGPIPE, &ignore, &previous);
  return previous;
}

// Ends the process by the signal that ended the host, as a shell expects of a program that it
// interrupted, once it has done what the end of main does. Gives the status to exit with when it
// cannot: for SIGPIPE that the host was started with ignored.
int endBy(int signal, const struct sigaction& pipeAction) {
  brelvok::robot::ChannelFactory::Instance()->Release();
  brelvok::common::LogFinal();
  // Not fflush(nullptr): the input thread holds standard input's lock while it reads.
  std::fflush(stdout);
  std::fflush(stderr);
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(signal, signal == SIGPIPE ? &pipeAction : &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  return EXIT_FAILURE;
}

// What a real host's own libraries do: carry log lines, events and door requests, and run the slice
// operations around each slice. This robot is the legged model.
void connectRobot(slam::CommandFun& commands, Inbox& inbox) {
  slam::OperateControl& executor = commands.operateControl;
  mervick::sim::Callbacks callbacks;
  callbacks.onLog = [&](int level, const std::string& line) {
    inbox.print(stderr, "log " + std::to_string(level) + " " + line);
  };
  callbacks.onEvent = [&](const std::string& event) { inbox.publish(event); };
  callbacks.onSwitchRequest = [&](const std::string& type, int typeId, bool state) {
    std::string reply;
    commands.setDoorStatusFun(R"({"data":{"type":")" + type + R"(","typeId":)" +
                                  std::to_string(typeId) + R"(,"state":)" +
                                  (state ? "true" : "false") + "}}",
                              reply, 0);
  };
  callbacks.beforeSlice = [&](const Task& slice) {
    return executor.setSliceParam(slice) && executor.sliceStartOperate(slice);
  };
  callbacks.afterSlice = [&](const Task& slice) { return executor.sliceEndOperate(slice); };
  mervick::sim::robot().setCallbacks(callbacks);
  logging::Logger::getInstance().start();
}

// The first word of `text`, and the rest after the blanks that follow it.
std::pair<std::string, std::string> splitFirstWord(const std::string& text) {
  std::istringstream words(text);
  std::string first, rest;
  words >> first;
  std::getline(words >> std::ws, rest);
  return {first, rest};
}

// The line that answers a line of input, and whether it fails the script: an unknown line or an
// unmet wait does.
struct Answer {
  std::string line;
  bool failsScript = false;
};

// The answer to a line that names what does not exist. It echoes at most the start of the name, as
// a line may be megabytes long, and cuts it between characters.
Answer unknown(const std::string& what, const std::string& name) {
  constexpr size_t kLongest = 64;
  size_t end = std::min(name.size(), kLongest);
  while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;  // back to the first byte of a UTF-8 sequence
  }
  return {"unknown " + what + " \"" + name.substr(0, end) + (end < name.size() ? "..." : "") +
              "\"; see mervick_host --help",
          true};
}

// The limit of a wait line, or the default when it gives none. Nothing for a bad value.
std::optional<Seconds> parseLimit(const std::string& text) {
  if (text.empty()) return kDefaultLimit;
  std::istringstream stream(text);
  double seconds = -1;
  if (!(stream >> seconds >> std::ws).eof() ||
      !(seconds >= 0 && seconds <= kLongestLimit.count())) {
    return std::nullopt;
  }
  return Seconds(seconds);
}

Answer awaitEvent(Inbox& inbox, const std::string& argument) {
  const auto [type, limitText] = splitFirstWord(argument);
  if (!inbox.isEventType(type)) return unknown("event type", type);
  const std::optional<Seconds> limit = parseLimit(limitText);
  if (!limit) return unknown("wait limit", limitText);
  if (inbox.wait(type, *limit)) return {"waited " + type};
  return {"unmet " + type, true};
}

Answer answer(slam::CommandFun& commands, Inbox& inbox, const std::string& line) {
  const auto [name, argument] = splitFirstWord(line);
  if (name == "wait") return awaitEvent(inbox, argument);
  if (const auto found = mervick::handlers().find(name); found != mervick::handlers().end()) {
    std::string reply;
    const int status = (commands.*found->second)(argument, reply, 0);
    return {"reply " + std::to_string(status) + " " + reply};
  }
  return unknown("handler", name);
}

// Gives the exit status of the script.
int run(const Options& options, const sigset_t& endingSignals) {
  const std::shared_ptr<Inbox> inbox = Inbox::readStandardInput();
  awaitEndingSignal(endingSignals, inbox);

  // All that the library is given must outlive it.
  const DataDirectory data(options.data);
  const std::string directory = brelvok::common::OsHelper::Instance()->GetProcessDirectory(true);
  brelvok::common::LogInit(directory + "mervick_host_log.json", /*stdoutDefault=*/false);
  // On a robot, this names the interface that the robot's other processes use.
  brelvok::robot::ChannelFactory::Instance()->Init(options.domain, "lo");
  inbox->print(stderr, "mervick_host: serving the files under " + data.path());
  SharedMemory slamClient;
  slam::SportControl sportControl;
  slam::cylinder_recharge::CylinderRecharge cylinderRecharge;

  slam::CommandFun commands;
  commands.fileProcess.roots = {data.path()};
  commands.fileProcess.dataInfo.blockSizeKB = 64;

  slam::OperateControl& executor = commands.operateControl;
  executor.sharedMemory = &slamClient;
  executor.sportControl = &sportControl;
  executor.cylinderRecharge = &cylinderRecharge;
  executor.maxChargeTimes = 3;
  executor.joystickPeriodMs = 20;
  executor.gamepad.smoothing = 0.5f;
  executor.gamepad.deadZone = 0.01f;
  globalInfo.doorWaitSeconds = 5;
  connectRobot(commands, *inbox);

  executor.Init();
  bool failed = false;
  while (const std::optional<std::string> line = inbox->nextLine()) {
    const Answer answered = answer(commands, *inbox, *line);
    inbox->print(stdout, answered.line);
    failed = failed || answered.failsScript;
  }
  return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t endingSignals = blockEndingSignals();
  std::optional<Options> options;
  try {
    options = parseOptions({argv + 1, argv + argc});
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "mervick_host: %s\n\n%s", error.what(), kUsage);
    return 2;
  }
  if (!options) {
    std::fputs(kUsage, stdout);
    return EXIT_SUCCESS;
  }
  const struct sigaction pipeAction = ignorePipeSignal();
  int status = EXIT_FAILURE;
  try {
    status = run(*options, endingSignals);
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "mervick_host: %s\n", exception.what());
  }
  if (const int signal = endingSignal) return endBy(signal, pipeAction);
  return status;
}
