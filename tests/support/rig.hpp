// A started command service on the simulated robot, and what the robot has recorded.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "brelvok/robot/slam/command_fun.hpp"
#include "sim/robot.hpp"
#include "support/dds.hpp"
#include "support/temp_dir.hpp"

namespace mervick::test {

using Strings = std::vector<std::string>;

struct Reply {
  int status = 0;
  std::string text;
};

bool operator==(const Reply& a, const Reply& b);
std::ostream& operator<<(std::ostream& stream, const Reply& reply);

// The standard reply, spelled out apart from the library's own builder.
Reply success(const std::string& info);
Reply failure(int status, int errorCode, const std::string& info);

// {"data":{MEMBERS}}
std::string request(const std::string& members);
// `bytes` as a JSON string.
std::string jsonString(const std::string& bytes);

// A slice through the nodes `ids`, all at the origin. The edge into node N has the id 100 + N.
Task slice(const std::string& mode, const std::vector<int>& ids);

// The robot is reset, and fast enough that routes take no time. Only one rig may exist at a time.
class Rig {
 public:
  explicit Rig(const std::filesystem::path& dataParent = std::filesystem::temp_directory_path());
  ~Rig();

  // Calls a handler by its name.
  Reply call(const std::string& handler, const std::string& in = "{}");
  std::future<Reply> callAsync(const std::string& handler, const std::string& in = "{}");

  // Requests on examples/site.json.
  static std::string toNode(int nodeId);
  static std::string patrol(const std::string& nodeList, int cyclesNum);

  // Starts a route that would take hours, and waits until the controller drives it.
  void startLongRoute();

  LoopbackDds dds;
  TempDir data;  // The only root of the file service.
  SharedMemory slamClient;
  brelvok::robot::slam::SportControl sportControl;
  brelvok::robot::slam::cylinder_recharge::CylinderRecharge cylinderRecharge;
  std::unique_ptr<brelvok::robot::slam::CommandFun> commands;
  brelvok::robot::slam::OperateControl& executor;
};

// Makes every call of the operation give `answer`.
void answer(const std::string& operation, sim::Answer answer);
void refuse(const std::string& operation);
// Makes every call of the operation throw std::runtime_error("scripted").
void throwFrom(const std::string& operation);
void unscript(const std::string& operation);

// Multiplies every travel speed.
void setSpeedUp(double factor);
// Makes routes take hours.
void crawl();

// The arguments of each recorded call of one operation.
Strings argumentsOf(const std::string& operation);
// "name arguments" of each recorded call, but for log records.
Strings operations();
// "level text" of each recorded line of the host's log.
Strings logLines();

// The recorded events of one type, each from its "errorCode" on.
Strings events(const std::string& type);
// The same, once there are `count` of them or the patience is over.
Strings awaitEvents(const std::string& type, size_t count);
// A "task_result" as events() gives it.
std::string taskResult(int errorCode, const std::string& info, int goal);

// Holds the threads that call an operation, with arguments that contain `containing`, until it is
// opened or destroyed. Then they get `answer`, or without one the simulation goes on.
class Gate {
 public:
  explicit Gate(const std::string& operation, const std::string& containing = {},
                std::optional<sim::Answer> answer = std::nullopt);
  ~Gate() { open(); }

  // Waits until a thread has arrived.
  [[nodiscard]] bool isReached();
  void open();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace mervick::test
