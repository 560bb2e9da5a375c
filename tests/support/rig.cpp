/*
 * Builds a command service wired to the simulated robot, and reads back what that robot recorded.
 * A test scripts the robot's operations, calls handlers by name through the rig, and compares
 * replies and events with strings built here. Scripts, speed and records belong to the robot, not
 * to the rig. What happens on other threads is awaited, either by polling with eventually() or
 * with a Gate that holds the calling thread.
 */
#include "support/rig.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "handlers.hpp"
#include "host/global_info.hpp"
#include "support/wait.hpp"

namespace mervick::test {
namespace {

using sim::robot;

// `info` is pasted in unescaped, so it must already be valid inside a JSON string.
std::string standardReply(const char* succeed, int errorCode, const std::string& info) {
  return std::string(R"({"succeed":)") + succeed + R"(,"errorCode":)" + std::to_string(errorCode) +
         R"(,"info":")" + info + R"(","data":{}})";
}

}  // namespace

bool operator==(const Reply& a, const Reply& b) { return a.status == b.status && a.text == b.text; }

std::ostream& operator<<(std::ostream& stream, const Reply& reply) {
  return stream << reply.status << ' ' << reply.text;
}

Reply success(const std::string& info) { return {0, standardReply("true", 0, info)}; }

Reply failure(int status, int errorCode, const std::string& info) {
  return {status, standardReply("false", errorCode, info)};
}

std::string request(const std::string& members) { return R"({"data":{)" + members + "}}"; }

std::string jsonString(const std::string& bytes) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer>(text).String(bytes.data(), bytes.size());
  return text.GetString();
}

Task slice(const std::string& mode, const std::vector<int>& ids) {
  Task task{mode, {}, {}};
  for (const int id : ids) {
    // The first node gets no edge: {1, 2, 3} gives the nodes 1, 2, 3 and the edges 102 and 103.
    if (!task.nodes.empty()) task.edges.push_back({static_cast<uint16_t>(100 + id), 0, 1, {}});
    task.nodes.emplace_back();
    task.nodes.back().id = static_cast<uint16_t>(id);
    task.nodes.back().mapName = sim::Pose().map;
  }
  return task;
}

Rig::Rig(const std::filesystem::path& dataParent)
    : data(dataParent),
      commands(std::make_unique<brelvok::robot::slam::CommandFun>()),
      executor(commands->operateControl) {
  robot().reset();
  setSpeedUp(1e6);
  globalInfo.doorWaitSeconds = 600;

  commands->fileProcess.roots = {data.path()};
  commands->fileProcess.dataInfo.blockSizeKB = 1;
  // These pointers lead to members of the rig, which are declared before `commands` and so outlive
  // it.
  executor.sharedMemory = &slamClient;
  executor.sportControl = &sportControl;
  executor.cylinderRecharge = &cylinderRecharge;
  executor.maxChargeTimes = 3;
  executor.joystickPeriodMs = 20;
  executor.gamepad.smoothing = 0.5f;
  executor.gamepad.deadZone = 0.01f;
  executor.Init();
}

Rig::~Rig() {
  // A controller that still refused to stop would make the destruction wait out its route.
  unscript("stop_task");
  // Destroyed before the reset, so that calls made on the way out do not land in the fresh robot.
  commands.reset();
  robot().reset();
}

Reply Rig::call(const std::string& handler, const std::string& in) {
  Reply reply;
  reply.status = (commands.get()->*handlers().at(handler))(in, reply.text, 0);
  return reply;
}

std::future<Reply> Rig::callAsync(const std::string& handler, const std::string& in) {
  // std::async copies both strings but only the pointer to the rig, so the rig must outlive the
  // call. The future's destructor waits for the handler, so dropping the future makes the caller
  // block.
  return std::async(std::launch::async, &Rig::call, this, handler, in);
}

std::string Rig::toNode(int nodeId) {
  return request(R"("topoAddress":)" + jsonString(MERVICK_SITE) + R"(,"nodeId":)" +
                 std::to_string(nodeId));
}

std::string Rig::patrol(const std::string& nodeList, int cyclesNum) {
  return request(R"("version":1,"topoAddress":)" + jsonString(MERVICK_SITE) + R"(,"cyclesNum":)" +
                 std::to_string(cyclesNum) + R"(,"nodeList":)" + nodeList);
}

void Rig::startLongRoute() {
  // Slowed before the call, since at the rig's usual speed the route could be over before any
  // movement is seen.
  crawl();
  const int status = call("nodeNavFun", toNode(3)).status;
  // A slice counts as running before it has made its last call, which a test's script would catch.
  const double before = robot().state().travelled;
  if (status != 0 || !eventually([&] { return robot().state().travelled > before; })) {
    throw std::runtime_error("the route did not start");
  }
}

void answer(const std::string& operation, sim::Answer answer) {
  robot().script(operation, [answer](const std::string&) { return answer; });
}

void refuse(const std::string& operation) { answer(operation, {1, operation + " refused"}); }

void throwFrom(const std::string& operation) {
  // The return type is spelled out because a body that only throws would be deduced as void.
  robot().script(operation, [](const std::string&) -> std::optional<sim::Answer> {
    throw std::runtime_error("scripted");
  });
}

void unscript(const std::string& operation) { robot().script(operation, nullptr); }

void setSpeedUp(double factor) {
  robot().update([=](sim::State& state) { state.speedUp = factor; });
}

void crawl() { setSpeedUp(1e-5); }

Strings argumentsOf(const std::string& operation) {
  Strings arguments;
  for (sim::Call& call : robot().calls()) {
    if (call.name == operation) arguments.push_back(std::move(call.arguments));
  }
  return arguments;
}

Strings operations() {
  Strings lines;
  for (const sim::Call& call : robot().calls()) {
    if (call.name == "log" || call.name == "plannerLog") continue;
    lines.push_back(call.arguments.empty() ? call.name : call.name + " " + call.arguments);
  }
  return lines;
}

Strings logLines() { return argumentsOf("log"); }

Strings events(const std::string& type) {
  Strings found;
  for (const std::string& event : argumentsOf("pubSlamKeyInfoMsg")) {
    if (event.rfind(R"({"type":")" + type, 0) == 0) {
      // Cuts off the opening brace and the type: {"type":"task_result","errorCode":0} becomes
      // "errorCode":0}. An event without an "errorCode" throws std::out_of_range.
      found.push_back(event.substr(event.find(R"("errorCode")")));
    }
  }
  return found;
}

Strings awaitEvents(const std::string& type, size_t count) {
  Strings found;
  // Running out of patience is not reported here: the caller gets the shorter list, and has to
  // check it.
  std::ignore = eventually([&] { return (found = events(type)).size() >= count; });
  return found;
}

// Only error code 0 counts as arrived. taskResult(0, "x", 3) ends in
// "data":{"targetNodeName":3,"is_arrived":true}}, where the last brace closes the event whose
// opening events() cuts off.
std::string taskResult(int errorCode, const std::string& info, int goal) {
  return R"("errorCode":)" + std::to_string(errorCode) + R"(,"info":")" + info +
         R"(","data":{"targetNodeName":)" + std::to_string(goal) + R"(,"is_arrived":)" +
         (errorCode == 0 ? "true" : "false") + "}}";
}

// Shared by the gate and its script, so that a thread still in the script keeps it alive after the
// gate is gone.
struct Gate::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool isReached = false;
  bool isOpen = false;
};

Gate::Gate(const std::string& operation, const std::string& containing,
           std::optional<sim::Answer> answer)
    : state_(std::make_shared<State>()) {
  robot().script(operation, [state = state_, containing, answer](const std::string& arguments) {
    std::unique_lock lock(state->mutex);
    // An empty `containing` is found in every string and so catches all calls. Once the gate is
    // open, `answer` goes only to threads it already held.
    if (state->isOpen || arguments.find(containing) == std::string::npos) {
      return std::optional<sim::Answer>();
    }
    state->isReached = true;
    state->changed.notify_all();
    // Waiting releases the mutex, so that more threads can arrive and open() can get in.
    state->changed.wait(lock, [&] { return state->isOpen; });
    return answer;
  });
}

bool Gate::isReached() {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, kPatience, [this] { return state_->isReached; });
}

void Gate::open() {
  std::lock_guard lock(state_->mutex);
  state_->isOpen = true;
  state_->changed.notify_all();
}

}  // namespace mervick::test
