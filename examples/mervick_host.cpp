// A small host for libmervick.so, on the simulated robot. kUsage below tells how to use it.
//
// Standard output carries one answer for each line of input, in order, the events as they come,
// and the library's own "Control end." line after every slice, which it prints there itself. Log
// lines go to standard error.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

// One call for the whole line, because several threads print.
void print(std::FILE* stream, const std::string& line) {
  std::fputs((line + "\n").c_str(), stream);
  std::fflush(stream);
}

constexpr char kUsage[] = R"(Usage: mervick_host [--data DIR] [--domain N]

Plays a server of libmervick.so, on the simulated robot. Each line of standard input is
  HANDLER JSON  calls that handler, e.g. stopControlFun {}
  wait TYPE     waits for the next task_result or cycle_result event that no wait has taken,
                until the next line or the end of input
and gets one line on standard output, in order: "reply STATUS JSON", "waited TYPE", "unmet TYPE"
(the next line or the end of input came first) or "unknown ...". Events come as "event JSON", and
the library prints "Control end." after each slice of a route. The handlers are listed in
examples/handlers.hpp and described in docs/commands.md.

  --data DIR   the directory of the file service, named on standard error at the start; a
               temporary one by default, deleted at the end
  --domain N   the DDS domain, on the loopback interface; 42 by default
  --help       this text
)";

struct Options {
  std::optional<fs::path> data;
  int domain = 42;
};

// Nothing for --help. Throws for an unknown option or a bad value.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--help") return std::nullopt;
    std::istringstream value(i + 1 < arguments.size() ? arguments[++i] : "");
    if (name == "--data" && !value.str().empty()) {
      options.data = fs::absolute(value.str());
    } else if (name != "--domain" || !(value >> options.domain) || !value.eof()) {
      throw std::invalid_argument("bad option or value: " + name);
    }
  }
  return options;
}

// The given directory, or a temporary one that lasts as long as this object.
class DataDirectory {
 public:
  explicit DataDirectory(const std::optional<fs::path>& given)
      : path_(given ? *given : fs::absolute(fs::temp_directory_path()) / "mervick-XXXXXX"),
        isTemporary_(!given) {
    if (isTemporary_ && mkdtemp(path_.data()) == nullptr) {
      throw std::runtime_error("cannot create " + path_);
    }
  }
  ~DataDirectory() {
    if (std::error_code ignored; isTemporary_) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool isTemporary_;
};

// What the host waits for: the lines of standard input, which a thread of its own reads, and the
// events, which it prints and counts until a wait takes them.
class Inbox {
 public:
  enum class Wait { kMet, kUnmet, kUnknownType };

  // The thread is detached, as a host that fails ends without waiting for the end of its input; it
  // keeps the inbox alive.
  static std::shared_ptr<Inbox> readStandardInput() {
    auto inbox = std::make_shared<Inbox>();
    std::thread([inbox] {
      for (std::string line; std::getline(std::cin, line);) inbox->add(line);
      inbox->add(std::nullopt);
    }).detach();
    return inbox;
  }

  // Nothing at the end of input.
  std::optional<std::string> nextLine() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !lines_.empty(); });
    std::optional<std::string> line = std::move(lines_.front());
    if (line) lines_.pop_front();
    return line;
  }

  // Waits for the next event of `type` that no wait has taken, until the next line or the end of
  // input comes.
  Wait wait(const std::string& type) {
    std::unique_lock lock(mutex_);
    const auto unconsumed = unconsumed_.find(type);
    if (unconsumed == unconsumed_.end()) return Wait::kUnknownType;
    changed_.wait(lock, [&] { return unconsumed->second > 0 || !lines_.empty(); });
    if (unconsumed->second == 0) return Wait::kUnmet;
    --unconsumed->second;
    return Wait::kMet;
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

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::optional<std::string>> lines_;
  std::map<std::string, int> unconsumed_{{"task_result", 0}, {"cycle_result", 0}};
};

// What a real host's own libraries do: carry log lines, events and door requests, and run the slice
// operations around each slice. This robot is the legged model.
void connectRobot(slam::CommandFun& commands, Inbox& inbox) {
  slam::OperateControl& executor = commands.operateControl;
  mervick::sim::Callbacks callbacks;
  callbacks.onLog = [](int level, const std::string& line) {
    print(stderr, "log " + std::to_string(level) + " " + line);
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

// The answer to a line that names what does not exist. It echoes at most the start of the name, as
// a line may be megabytes long, and cuts it between characters.
std::string unknown(const std::string& what, const std::string& name) {
  constexpr size_t kLongest = 64;
  size_t end = std::min(name.size(), kLongest);
  while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;  // back to the first byte of a UTF-8 sequence
  }
  return "unknown " + what + " \"" + name.substr(0, end) + (end < name.size() ? "..." : "") +
         "\"; see mervick_host --help";
}

std::string answer(slam::CommandFun& commands, Inbox& inbox, const std::string& line) {
  std::istringstream words(line);
  std::string name, argument;
  words >> name;
  std::getline(words >> std::ws, argument);
  if (name == "wait") {
    switch (inbox.wait(argument)) {
      case Inbox::Wait::kMet:
        return "waited " + argument;
      case Inbox::Wait::kUnmet:
        return "unmet " + argument;
      case Inbox::Wait::kUnknownType:
        return unknown("event type", argument);
    }
  }
  if (const auto found = mervick::handlers().find(name); found != mervick::handlers().end()) {
    std::string reply;
    const int status = (commands.*found->second)(argument, reply, 0);
    return "reply " + std::to_string(status) + " " + reply;
  }
  return unknown("handler", name);
}

void run(const Options& options) {
  const std::string directory = brelvok::common::OsHelper::Instance()->GetProcessDirectory(true);
  brelvok::common::LogInit(directory + "mervick_host_log.json", /*stdoutDefault=*/false);
  // On a robot, this names the interface that the robot's other processes use.
  brelvok::robot::ChannelFactory::Instance()->Init(options.domain, "lo");

  // All that the library is given must outlive it.
  const DataDirectory data(options.data);
  print(stderr, "mervick_host: serving the files under " + data.path());
  const std::shared_ptr<Inbox> inbox = Inbox::readStandardInput();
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
  while (const std::optional<std::string> line = inbox->nextLine()) {
    print(stdout, answer(commands, *inbox, *line));
  }
}

}  // namespace

int main(int argc, char** argv) {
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
  try {
    run(*options);
    return EXIT_SUCCESS;
  } catch (const std::exception& exception) {
    print(stderr, std::string("mervick_host: ") + exception.what());
    return EXIT_FAILURE;
  }
}
