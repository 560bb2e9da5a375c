// The task executor: runs a planned route slice by slice on its task thread, stops it on a command
// or when the operator touches the controller, and offers the operations that go around a slice.
//
// The host sets the fields marked so and calls Init. After that any thread may call any operation,
// but a start, a stop or a reload waits for the task thread and must not be called from it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include "brelvok/common/gamepad.hpp"
#include "brelvok/robot/slam/error_codes.hpp"
#include "brelvok/robot/slam/graph_wrapper.hpp"
#include "brelvok/robot/slam/last_task_data_info.hpp"
#include "graph/route.hpp"
#include "host/basic_data.hpp"
#include "host/controller.hpp"
#include "host/cylinder_recharge.hpp"
#include "host/point_lio.hpp"
#include "host/shared_memory.hpp"
#include "host/sport_control.hpp"

namespace brelvok_rk::msg::dds_ {
class WirelessController_;
}

namespace brelvok::common {
class Thread;
}

namespace brelvok::robot {
template <typename MSG>
class ChannelSubscriber;
}

namespace brelvok::robot::slam {

struct SportControlRk7;

enum class TaskState : int32_t { kRunning = 0, kFailed = 1, kCompleted = 2, kInterrupted = 3 };

struct TaskResult {
  static constexpr int32_t kNoNode = -1;

  int32_t resultCode = error::kNone;
  std::string resultMessage;
  TaskState taskState = TaskState::kRunning;
  int32_t currentNode = kNoNode;  // The last node reached.
};

class OperateControl {
 public:
  // A place in the order of stops and pauses. Planning takes time, and a route that was asked for
  // at one moment obeys the stops and pauses that came between then and its start.
  using Moment = uint64_t;

  OperateControl();
  // Stops the route and waits for every thread.
  ~OperateControl();

  // Builds what the executor owns. The channel factory must be initialised. A controller that
  // fails to initialise is only logged; any other failure is thrown.
  void Init();

  // Stops the route and rebuilds the controller, which then reads its parameter file again.
  bool reloadControllerParameter();

  // --- Running routes (task_thread.cpp) ---

  // Logs the plan and tells whether it may be started.
  bool checkSlicesData(const Tasks& plan);

  Moment now() const;

  // Both stop the running route and wait for it, even if the controller refuses, and then start
  // `plan`, which publishes one "task_result". The second returns when the run has ended.
  void setThreadRun(Tasks plan, std::optional<Moment> requested = std::nullopt);
  TaskResult setThreadRunJoin(Tasks plan);

  // The same for one goal of a cycle that began at `cycleStart`. Nothing is stopped or started
  // once `wanted` is clear; whoever clears it calls setThreadActiveStop afterwards.
  std::optional<TaskResult> setThreadRunJoin(Tasks plan, Moment cycleStart,
                                             const std::atomic<bool>& wanted);

  // The stop of a command and that of the joystick. True once the run has ended and published its
  // event; false when the controller refuses, and the run then ends after its present slice.
  bool setThreadActiveStop();
  bool setThreadPassiveStop();

  // The pause flag holds the run before its next slice.
  void setThreadPause();
  void setThreadRestore();

  // Both set or clear the flag and tell the controller, whose answer they return.
  bool pauseNavigation();
  bool resumeNavigation();

  // Wait while a pause holds the run, or the cycle that began at `cycleStart`.
  void checkThreadStatus();
  void checkThreadStatus(Moment cycleStart, const std::atomic<bool>& wanted);

  // What the run, a stop or a slice operation recorded last.
  TaskResult result() const;

  // --- The current pose (current_pose.cpp) ---

  // Append "currentPose" and "pcdName" to the request's "data". `out` is untouched on failure.
  bool addCurrentPoseByLio(const std::string& request, std::string& out);
  bool addCurrentPoseByPl(const std::string& request, std::string& out);
  bool addCurrentPoseByNode(const std::string& request, const NodesData& node, std::string& out);

  // The request for SharedMemory::ReloadMap. Send it only if checkMapName passes the node's map
  // name: graphs come from clients, and the name becomes part of a path.
  std::string nodeInfoToStr(const NodesData& node);
  static bool checkMapName(const std::string& mapName);

  // --- Around a slice (slice_operations.cpp, sport_modes.cpp) ---
  // The host calls these; the Q8X forms are for the wheeled model. A failure that has a code is
  // recorded in result(). A stop ends a door wait or a docking series.

  bool setSliceParam(const Task& slice);
  bool setSliceParamQ8X(const Task& slice);
  bool sliceStartOperate(const Task& slice);
  bool sliceEndOperate(const Task& slice);
  bool sliceEndOperateQ8X(const Task& slice);

  bool setInitSportModeQ8();
  bool chargeOperate(const Task& slice);

  // Sends a switch request and waits until setDoorFeedback reports the same three values.
  bool switchControl(const std::string& type, const std::string& text, int typeId, bool state);
  void setDoorFeedback(std::string type, int typeId, bool state);

  LastTaskDataInfo keptChargingSlice() const;

  // --- The wireless controller (joystick.cpp) ---

  // `sample` points to a WirelessController_.
  void JoystickStateHandler(const void* sample);
  // Runs every joystickPeriodMs.
  void checkJoystick();
  std::string joystickInfoConvert(const std::string& type, int errorCode, const std::string& info,
                                  const common::Gamepad& state);

  // --- Set by the host before Init; it owns what the pointers point to ---

  uint16_t joystickPeriodMs = 0;
  int32_t maxChargeTimes = 0;
  SportControl* sportControl = nullptr;
  SharedMemory* sharedMemory = nullptr;
  cylinder_recharge::CylinderRecharge* cylinderRecharge = nullptr;
  BasicData basicData;

  std::mutex joystickMutex;
  common::GamepadSample joystickSample;  // Guarded by joystickMutex.
  common::Gamepad gamepad;               // Likewise. The host sets smoothing and deadZone.

  // --- Owned; the pointers are set by Init ---

  GraphWrapper graphWrapper;
  std::shared_ptr<SportControlRk7> sportControlRk7;
  std::shared_ptr<pl_mapping::PointLIOMapping> plMapping;
  std::shared_ptr<pl_relocation::PointLIORelocation> plRelocation;

 private:
  using JoystickSubscriber = ChannelSubscriber<brelvok_rk::msg::dds_::WirelessController_>;
  struct Run;
  struct Start;

  std::shared_ptr<Run> start(Tasks plan, const Start& conditions);
  void threadLoopFun(std::promise<void>& promise, Tasks plan);
  bool executeSlice(Run& run, const Task& slice, bool isLast);
  bool stop(const TaskResult& reason);
  std::shared_ptr<Run> interrupt(const TaskResult& reason);  // Needs stateMutex.
  bool haltController(const Run& run);
  bool isRunInProgress() const;

  void endThreads();       // Needs startMutex.
  void buildController();  // Needs controllerMutex exclusively.
  bool initController();   // Likewise.

  // Both record the failure and return false.
  bool fail(int code, const std::string& message);
  bool logAndFail(int code, const std::string& message);

  bool operateDoor(const NodesData& node, bool open);
  bool changeMap(const NodesData& node);
  bool endSlice(const Task& slice);
  bool endChargingSlice(const Task& slice, const NodesData* door);
  bool dockAtCylinder();

  // Both bring their model into the mode for ordinary travel.
  bool prepareQ8();
  bool prepareQ8X();
  bool switchGait(int gait);
  bool checkSportCommand(int executeResult, const char* message);
  void setCollisionRange(const EdgesData& edge);

  // The three locks are taken in the order in which they stand here.

  // One start, reload or Init at a time. Its holder may wait long for a run to end, so stops,
  // pauses and feedback never take it.
  std::mutex startMutex;
  std::thread taskThread;
  std::shared_ptr<JoystickSubscriber> joystickSubscriber;
  std::shared_ptr<common::Thread> joystickThread;

  // Shared while calling the two objects; exclusive while replacing them, and while launching a
  // run, so that a late stop_task for the previous run cannot hit the new one. The task thread
  // does without, because they are replaced only while there is none.
  std::shared_mutex controllerMutex;
  std::shared_ptr<gridmap::ElevationMap> elevationMap;
  std::shared_ptr<controller::Controller> controller;

  // Guards all that follows. It is never held over a call to the host.
  mutable std::mutex stateMutex;
  std::condition_variable pauseEnded;
  std::atomic<bool> running{false};  // Stays set after a completed run. May be read unlocked.
  std::atomic<bool> paused{false};
  std::shared_ptr<Run> currentRun;
  TaskResult lastResult;
  Moment clock = 0;
  Moment stoppedAt = 0;
  TaskResult stopReason;
  Moment pausedAt = 0;  // 0 once resumed.
  LastTaskDataInfo lastTaskDataInfo;
  std::string doorType;
  int32_t doorTypeId = 0;
  bool doorState = false;
};

}  // namespace brelvok::robot::slam
