// A small host for libmervick.so, on the simulated robot.
//
//   mervick_host [--data DIR] [--domain N]
//
// Each line of standard input is "HANDLER JSON", "wait task_result" or "wait cycle_result". Replies
// and events go to standard output, log lines to standard error.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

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

struct Options {
  std::optional<fs::path> data;
  int domain = 42;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    std::istringstream value(i + 1 < argc ? argv[i + 1] : "");
    if (name == "--data" && !value.str().empty()) {
      options.data = fs::absolute(value.str());
    } else if (name != "--domain" || !(value >> options.domain) || !value.eof()) {
      throw std::invalid_argument("usage: mervick_host [--data DIR] [--domain N]");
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

// Prints the events and counts those that no wait has consumed yet.
class Events {
 public:
  void publish(const std::string& event) {
    print(stdout, "event " + event);
    std::lock_guard lock(mutex_);
    for (auto& [type, count] : unconsumed_) {
      if (event.rfind(R"({"type":")" + type, 0) == 0) ++count;
    }
    published_.notify_all();
  }

  // False for an unknown type.
  bool wait(const std::string& type) {
    std::unique_lock lock(mutex_);
    if (unconsumed_.count(type) == 0) return false;
    published_.wait(lock, [&] { return unconsumed_[type] > 0; });
    --unconsumed_[type];
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable published_;
  std::map<std::string, int> unconsumed_{{"task_result", 0}, {"cycle_result", 0}};
};

// What a real host's own libraries do: carry log lines, events and door requests, and run the slice
// operations around each slice. This robot is the legged model.
void connectRobot(slam::CommandFun& commands, Events& events) {
  slam::OperateControl& executor = commands.operateControl;
  mervick::sim::Callbacks callbacks;
  callbacks.onLog = [](int level, const std::string& line) {
    print(stderr, "log " + std::to_string(level) + " " + line);
  };
  callbacks.onEvent = [&](const std::string& event) { events.publish(event); };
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

void serve(slam::CommandFun& commands, Events& events) {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string name, argument;
    if (!(words >> name)) continue;
    std::getline(words >> std::ws, argument);

    if (name == "wait") {
      if (!events.wait(argument)) print(stderr, "unknown event type: " + argument);
    } else if (const auto found = mervick::handlers().find(name);
               found != mervick::handlers().end()) {
      std::string reply;
      const int status = (commands.*found->second)(argument, reply, 0);
      print(stdout, "reply " + std::to_string(status) + " " + reply);
    } else {
      print(stderr, "unknown handler: " + name);
    }
  }
}

void run(const Options& options) {
  const std::string directory = brelvok::common::OsHelper::Instance()->GetProcessDirectory(true);
  brelvok::common::LogInit(directory + "mervick_host_log.json", /*stdoutDefault=*/false);
  // On a robot, this names the interface that the robot's other processes use.
  brelvok::robot::ChannelFactory::Instance()->Init(options.domain, "lo");

  // All that the library is given must outlive it.
  const DataDirectory data(options.data);
  Events events;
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
  connectRobot(commands, events);

  executor.Init();
  serve(commands, events);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    run(parseOptions(argc, argv));
    return EXIT_SUCCESS;
  } catch (const std::exception& exception) {
    print(stderr, std::string("mervick_host: ") + exception.what());
    return EXIT_FAILURE;
  }
}
