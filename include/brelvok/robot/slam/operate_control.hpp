// The task executor: runs a planned route slice by slice on its task thread, stops it on a command
// or when the operator touches the controller, and offers the operations that go around a slice.
//
// The host sets the fields marked so and calls Init. After that any thread may call any operation,
// but a start, a stop or a reload waits for the task thread and must not be called from it. What
// ends a run also waits until the run's event has been published, unless it is called on the
// publishing thread: so the host's publisher must not wait for a lock that the host holds over
// such a call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>

#include "brelvok/common/gamepad.hpp"
#include "brelvok/robot/slam/error_codes.hpp"
#include "brelvok/robot/slam/graph_wrapper.hpp"
#include "brelvok/robot/slam/last_task_data_info.hpp"
#include "brelvok/robot/slam/timeline.hpp"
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

class EventPublisher;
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
  using Moment = Timeline::Moment;
  // Events are numbered from 1 in the order in which they are posted; 0 is none.
  using EventNumber = uint64_t;

  OperateControl();
  // Stops the route, publishes the events still queued and waits for every thread.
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
  // `plan`, which publishes one "task_result". Each returns once the route that it ended has had
  // its event published; the second also waits for the end of its own run and for that run's event.
  //
  // Planning takes time, so a route obeys the stops and pauses since it was `requested`. One that
  // was stopped before its start only posts its event, and touches nothing. Once endRuns has been
  // called, no route starts, and one requested since posts nothing either.
  void setThreadRun(Tasks plan, std::optional<Moment> requested = std::nullopt);
  TaskResult setThreadRunJoin(Tasks plan);

  // Stop::kRoutes and Stop::kTakeover. True once the run has ended; false when the controller
  // refuses or throws, and the run then ends after its present slice. The first also waits for the
  // run's event to be published. The takeover does not, so that the operator's stick is watched
  // again whatever the host's publisher does.
  bool setThreadActiveStop();
  bool setThreadPassiveStop();

  // The two halves of any stop. After the first, nothing that it ends can start or go on to its
  // next step; the second tells the controller, and answers as the active stop does, waiting for
  // the event of the last run.
  Moment recordStop(Stop kind);
  bool haltStoppedRun();
  // The same, but it leaves the wait to the caller: `event` is then that of the run that it ended,
  // or 0.
  bool haltStoppedRun(EventNumber& event);

  // Ends every run for good, for the destructors: stops the route and waits for its thread. From
  // then on no route, goal or patrol starts, and a stop that the controller refuses is asked again
  // until the slice ends: see docs/architecture.md, "What ends or holds what".
  void endRuns();
  bool acceptsRuns() const;

  // A pause holds the run before its next slice or docking attempt.
  void setThreadPause();
  void setThreadRestore();

  // The same, and they tell the controller, whose answer they return.
  bool pauseNavigation();
  bool resumeNavigation();

  // A pause or a resume command holds one from its arrival until it has told the controller. No
  // repeated pause_task begins meanwhile, so the command waits at most for the one under way.
  class PauseCommand {
   public:
    explicit PauseCommand(OperateControl& executor);
    ~PauseCommand();
    PauseCommand(const PauseCommand&) = delete;
    PauseCommand& operator=(const PauseCommand&) = delete;

   private:
    OperateControl& executor_;
  };

  // Waits while a pause holds the run.
  void checkThreadStatus();

  // What the run, a stop or a slice operation recorded last.
  TaskResult result() const;

  // Hands an event to the host from the library's publishing thread, after those posted before it.
  // It does not wait. A failure is only logged.
  EventNumber publish(const std::string& event);
  // Returns once that event and those before it have been published, or, without one, once no
  // event waits to be. On the publishing thread, which would wait for itself, at once.
  void awaitPublished(EventNumber event);
  void awaitPublished();

  // --- For the thread of the patrol that was asked for at `cycleStart` (task_thread.cpp) ---

  // Whether it is still wanted after `delay`, which a stop cuts short.
  bool cycleRunning(Moment cycleStart, std::chrono::milliseconds delay = {});

  // Runs a goal as setThreadRunJoin does. It starts nothing if the patrol was stopped, or if a
  // pause has held it since the goal was `planned`, as the robot may have been sent elsewhere. It
  // then gives nothing, once the pause is over.
  std::optional<TaskResult> runGoal(Tasks plan, Moment planned, Moment cycleStart);

  // Comes before the last event, and gives the takeover that this must report, if there was one.
  std::optional<TaskResult> endCycle(Moment cycleStart);

  // --- The current pose (current_pose.cpp) ---

  // Append "currentPose" and "pcdName" to the request's "data". `out` is untouched on failure.
  bool addCurrentPoseByLio(const std::string& request, std::string& out);
  bool addCurrentPoseByPl(const std::string& request, std::string& out);
  bool addCurrentPoseByNode(const std::string& request, const NodesData& node, std::string& out);

  // The request for SharedMemory::ReloadMap. Send it only if checkNode passes the node: graphs come
  // from clients, the map name becomes part of a path, and JSON has only finite numbers.
  std::string nodeInfoToStr(const NodesData& node);
  static bool checkNode(const NodesData& node);
  static bool checkMapName(const std::string& mapName);

  // --- Around a slice (slice_operations.cpp, sport_modes.cpp) ---
  // The host calls these; the Q8X forms are for the wheeled model. A failure that has a code is
  // recorded in result(). A stop, a takeover or a new run ends a door wait or a docking series, on
  // whichever thread it runs. A docking that succeeds after a stop or a takeover still stops SLAM
  // and keeps the slice; a "chargingWithDoor" one then keeps nothing, as its door close ends on the
  // stop. Once a new route, a reload or a second Init has begun, it keeps nothing, and it leaves
  // SLAM alone unless that began while SLAM was being stopped.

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
  class Operation;

  std::shared_ptr<Run> startRoute(Tasks plan, Moment requested);
  // Sets `replaced` to the run that it stopped, which has then ended.
  std::shared_ptr<Run> start(Tasks plan, const Start& request, std::shared_ptr<Run>& replaced);
  void threadLoopFun(std::promise<void>& promise, Tasks plan);
  bool executeSlice(Run& run, const Task& slice, bool isLast);
  EventNumber publishOutcome(const TaskResult& outcome, int32_t goal);
  // The last run, unless it began after the last stop.
  std::shared_ptr<Run> stoppedRun() const;
  // Stops `run`. True when there is none, or once it has ended, which it waits for when the
  // controller accepts. False at once when the controller refuses or throws: the run then ends
  // after its present slice, and nothing has waited for that. With `untilEnded` it waits for the
  // end even after a refusal, and so always gives true; once endRuns has begun, it then asks again
  // every period while the run is in the controller.
  bool halt(const std::shared_ptr<Run>& run, bool untilEnded = false);
  // Waits for the event of `run`, which has ended, if there is one. Called with no lock held, as
  // the publisher may start or stop runs.
  void awaitEventOf(const std::shared_ptr<Run>& run);
  void repeatPause();  // Also waits for the next.
  bool canBeTakenOver() const;
  bool mayMove();  // Waits while a pause holds the run. False once it is stopped.

  // These need stateMutex.
  Moment interrupt(Stop kind);
  bool running() const;  // Stays true after a completed run.
  bool paused() const;

  // As halt, whether the run has ended included, and notes the moment for the slice operations
  // (needs startMutex). Sets `stopped` to the run that it stopped.
  bool stopForRebuild(std::shared_ptr<Run>& stopped, bool untilEnded = false);
  void endThreads();       // Needs startMutex.
  void buildController();  // Needs controllerMutex exclusively.
  bool initController();   // Likewise.

  // Both record the failure and return false.
  bool fail(int code, const std::string& message);
  bool logAndFail(int code, const std::string& message);

  bool operateDoor(const Operation& operation, const NodesData& node, bool open);
  bool requestSwitch(const Operation& operation, const std::string& type, const std::string& text,
                     int typeId, bool state);
  bool changeMap(const NodesData& node);
  bool endSlice(const Task& slice, bool (OperateControl::*prepare)());
  bool endChargingSlice(const Operation& operation, const Task& slice, const NodesData* door);
  bool charge(const Operation& operation, const Task& slice);
  bool dockAtCylinder(const Operation& operation);

  // Both bring their model into the mode for ordinary travel.
  bool prepareQ8();
  bool prepareQ8X();
  bool switchGait(int gait);
  bool checkSportCommand(int executeResult, const char* message);
  void setCollisionRange(const EdgesData& edge);

  // The four locks are taken in the order in which they stand here.

  // One start, reload or Init at a time. Its holder may wait long for a run to end, so stops,
  // pauses and feedback never take it.
  std::mutex startMutex;
  std::thread taskThread;
  std::shared_ptr<JoystickSubscriber> joystickSubscriber;
  std::shared_ptr<common::Thread> joystickThread;
  std::shared_ptr<common::Thread> pauseThread;

  // Shared while calling the two objects; exclusive while replacing them, and while launching a
  // run, so that a late stop_task or pause_task for the previous run cannot hit the new one. The
  // task thread does without, because they are replaced only while there is none.
  std::shared_mutex controllerMutex;
  std::shared_ptr<gridmap::ElevationMap> elevationMap;
  std::shared_ptr<controller::Controller> controller;

  // Held over pause_task and recover_task, so that the controller sees the timeline's order.
  std::mutex pauseMutex;
  Moment acceptedPause = 0;             // The last one that the controller accepted.
  bool hasLoggedRepeatedPause = false;  // That a repetition of it threw.
  std::chrono::steady_clock::time_point lastPauseEnded;  // Of any pause_task.

  // Guards all that follows. It is never held over a call to the host.
  mutable std::mutex stateMutex;
  Timeline timeline;
  std::condition_variable stoppedOrResumed;
  std::shared_ptr<Run> currentRun;
  // What may move the robot while no run is in progress, each by the moment at which it began: a
  // patrol from its first goal on, and slice operations.
  std::set<Moment> underWay;
  TaskResult lastResult;
  LastTaskDataInfo lastTaskDataInfo;
  std::string doorType;
  int32_t doorTypeId = 0;
  bool doorState = false;
  int pauseCommands = 0;  // The PauseCommand objects that exist.
  Moment rebuiltAt = 0;   // The last stop of a reload, a second Init or endRuns.
  bool isEnding = false;  // Since endRuns.

  // Last, so that it publishes what the threads above posted before it goes.
  const std::unique_ptr<EventPublisher> publisher;
};

}  // namespace brelvok::robot::slam
