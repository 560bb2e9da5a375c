// Doors, charging and map changes.
#include <chrono>

#include "brelvok/robot/slam/operate_control.hpp"
#include "host/global_info.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr std::chrono::milliseconds kSwitchPollPeriod{10};
// One second holds 1000 / 10 = 100 polls; requestSwitch multiplies this by the wait in seconds.
constexpr int64_t kSwitchPollsPerSecond = std::chrono::seconds(1) / kSwitchPollPeriod;

// Unscoped, so that charge() can use the names as cases for a node's plain integer; other values
// fail the charge.
enum ChargeType : int32_t { kStandDown = 0, kCylinder = 1, kOtherStandDown = 2 };

constexpr size_t kFirstNode = 0;
constexpr size_t kSecondNode = 1;
constexpr bool kOpen = true;
constexpr bool kClose = false;

enum class Action { kNone, kChangeMap, kCharge };

// What a slice mode asks for. A door is opened before the slice and closed after it.
struct SliceKind {
  const char* mode;
  Action action;
  // Index of the door's node in the slice; empty when the mode has no door.
  std::optional<size_t> doorNode;
};

// A mode that is not listed fails both the start and the end of its slice. The door is at the
// first node for kDoor, but at the second for kRetreatWithDoor.
constexpr SliceKind kSliceKinds[] = {
    {slice_mode::kNormal, Action::kNone, std::nullopt},
    {slice_mode::kDoor, Action::kNone, kFirstNode},
    {slice_mode::kRetreatWithDoor, Action::kNone, kSecondNode},
    {slice_mode::kNormalCharging, Action::kCharge, std::nullopt},
    {slice_mode::kSingleCharging, Action::kCharge, std::nullopt},
    {slice_mode::kChargingWithDoor, Action::kCharge, kFirstNode},
    {slice_mode::kChange, Action::kChangeMap, std::nullopt},
};

const SliceKind* findKind(const Task& slice) {
  for (const SliceKind& kind : kSliceKinds) {
    if (slice.mode == kind.mode) return &kind;
  }
  return nullptr;
}

bool hasNode(const Task& slice, size_t index) {
  if (index < slice.nodes.size()) return true;
  logError("The slice has too few nodes. Mode:", slice.mode, " nodes: ", slice.nodes.size());
  return false;
}

bool rejectMode() {
  logError("Unknown slice mode.");
  return false;
}

// Comes before the sport commands, so that nothing is commanded for a slice that is too short.
bool beginSliceEnd(const Task& slice) {
  logInfo("End operate. Mode:", slice.mode);
  const SliceKind* kind = findKind(slice);
  // An unknown mode passes here and is rejected by endSlice, after its prepare step.
  if (kind == nullptr) return true;
  // The charging node is the second one. Having it implies the first, so the door of
  // kChargingWithDoor needs no check of its own.
  if (kind->action == Action::kCharge) return hasNode(slice, kSecondNode);
  return !kind->doorNode || hasNode(slice, *kind->doorNode);
}

}  // namespace

// One call by the host. It obeys every stop that comes after it began, even if a new run has
// started since, and the operator can take it over even after the route's last slice.
class OperateControl::Operation {
 public:
  explicit Operation(OperateControl& executor) : executor_(executor) {
    std::lock_guard lock(executor_.stateMutex);
    began_ = executor_.timeline.next();
    wasRunning_ = executor_.running();
    if (wasRunning_) executor_.underWay.insert(began_);
  }
  ~Operation() {
    std::lock_guard lock(executor_.stateMutex);
    executor_.underWay.erase(began_);
  }
  // A copy's destructor would erase began_ from underWay while the original call still goes on.
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Its run was not stopped, neither before it began nor since.
  bool running() const {
    // wasRunning_ keeps a call that began outside a run from counting as running once a later run
    // starts.
    std::lock_guard lock(executor_.stateMutex);
    return wasRunning_ && !isStopped();
  }

  // A route, a reload, a second Init or the executor's end began after it did. Any but the last
  // may already depend on SLAM. Needs stateMutex.
  bool isOvertaken() const {
    return executor_.timeline.stopOfKindSince(began_, Stop::kNewRun) ||
           executor_.rebuiltAt > began_;
  }

  // Waits while a pause holds the run. False when a stop came after it began.
  bool waitOutPause() const {
    // The wait releases the lock, so that a stop or a resume can take it. Unlike running(), this
    // ignores wasRunning_: a call that began without a run gets true as long as no stop came.
    std::unique_lock lock(executor_.stateMutex);
    executor_.stoppedOrResumed.wait(lock, [this] { return isStopped() || !executor_.paused(); });
    return !isStopped();
  }

 private:
  // Needs stateMutex: running() locks it, and the wait holds it each time it tests its condition.
  bool isStopped() const {
    return executor_.timeline.lastStopSince(began_, Stop::kNewRun).has_value();
  }

  OperateControl& executor_;
  Moment began_;
  bool wasRunning_;
};

// Does what must come before the slice: changes the map, or opens the door and waits for the
// confirmation. A charging slice without a door succeeds at once, as its charging belongs to the
// end.
bool OperateControl::sliceStartOperate(const Task& slice) {
  const Operation operation(*this);
  logInfo("Start operate. Mode:", slice.mode);
  const SliceKind* kind = findKind(slice);
  if (kind == nullptr) return rejectMode();
  if (kind->action == Action::kChangeMap) {
    return hasNode(slice, kSecondNode) && changeMap(slice.nodes[kSecondNode]);
  }
  if (!kind->doorNode) return true;
  return hasNode(slice, *kind->doorNode) &&
         operateDoor(operation, slice.nodes[*kind->doorNode], kOpen);
}

bool OperateControl::sliceEndOperate(const Task& slice) {
  return endSlice(slice, &OperateControl::prepareQ8);
}

bool OperateControl::sliceEndOperateQ8X(const Task& slice) {
  return endSlice(slice, &OperateControl::prepareQ8X);
}

// The two public versions differ only in prepare, which runs before any charging or closing of a
// door; when it fails, neither happens.
bool OperateControl::endSlice(const Task& slice, bool (OperateControl::*prepare)()) {
  const Operation operation(*this);
  if (!beginSliceEnd(slice) || !(this->*prepare)()) return false;
  const SliceKind* kind = findKind(slice);
  if (kind == nullptr) return rejectMode();
  const NodesData* door = kind->doorNode ? &slice.nodes[*kind->doorNode] : nullptr;
  if (kind->action == Action::kCharge) return endChargingSlice(operation, slice, door);
  return door == nullptr || operateDoor(operation, *door, kClose);
}

// Charges, stops SLAM, closes the door if there is one and keeps the slice last, so that
// chargeInitFun finds it only once the steps before it have worked.
bool OperateControl::endChargingSlice(const Operation& operation, const Task& slice,
                                      const NodesData* door) {
  const auto isOvertaken = [&] {
    std::lock_guard lock(stateMutex);
    return operation.isOvertaken();
  };
  // A robot that docked after a stop or a takeover is on the charger all the same.
  if (!operation.running() || !charge(operation, slice) || isOvertaken()) return false;

  // The look and the keep are one step, so that what begins meanwhile finds no slice kept.
  enum class Keeping { kKept, kRefused, kOvertaken };
  const auto keepSlice = [&] {
    std::lock_guard lock(stateMutex);
    if (operation.isOvertaken()) return Keeping::kOvertaken;
    return lastTaskDataInfo.saveChargeData(slice, slice.mode) ? Keeping::kKept : Keeping::kRefused;
  };
  std::string stopResponse;
  const bool isStopped = sharedMemory->stopSlam("", stopResponse);
  // With a door the keeping waits until the door is closed, and kKept only fills in so that the
  // next test passes. An overtaken call passes that test too and returns false without fail(),
  // which leaves lastResult alone.
  const Keeping keeping = isStopped && door == nullptr ? keepSlice() : Keeping::kKept;
  if (!isStopped || keeping == Keeping::kRefused) {
    logError("Liosam stop or save charge failed. Stop response:", stopResponse);
    return fail(error::kSlam, "Liosam stop or save charge data map failed.");
  }
  if (door == nullptr) return keeping == Keeping::kKept;

  if (!operateDoor(operation, *door, kClose)) return false;
  const Keeping keepingWithDoor = keepSlice();
  if (keepingWithDoor != Keeping::kRefused) return keepingWithDoor == Keeping::kKept;
  logError("Save charge type failed.", stopResponse);
  return fail(error::kDoorClose, "Save charge type failed.");
}

LastTaskDataInfo OperateControl::keptChargingSlice() const {
  std::lock_guard lock(stateMutex);
  return lastTaskDataInfo;
}

// The temporary Operation lives until the whole expression is evaluated, and so through all of
// charge().
bool OperateControl::chargeOperate(const Task& slice) { return charge(Operation(*this), slice); }

bool OperateControl::charge(const Operation& operation, const Task& slice) {
  if (!hasNode(slice, kSecondNode)) return false;
  const int32_t chargeType = slice.nodes[kSecondNode].chargeType;
  logInfo("charge type:", chargeType);
  switch (chargeType) {
    case kStandDown:
    case kOtherStandDown:
      // A stop that ends the pause leaves nothing sent, and so nothing failed.
      if (!operation.waitOutPause()) return false;
      if (std::string response; sportControl->standDownControl("", response) != 0) {
        return logAndFail(error::kCharging, "Stand down failed, charge failed.");
      }
      logInfo("Stand down, charge success.");
      return true;
    case kCylinder:
      return dockAtCylinder(operation);
    default:
      return logAndFail(error::kCharging, "Charge type error.");
  }
}

// Makes at most maxChargeTimes attempts, logged from 0: a limit of 3 gives 0, 1 and 2. A limit of
// 0 goes straight to the failure.
bool OperateControl::dockAtCylinder(const Operation& operation) {
  for (int32_t attempt = 0; attempt < maxChargeTimes; ++attempt) {
    // Both are needed: waitOutPause() looks only for stops since the call began, while running()
    // also refuses a call that began when nothing was running.
    if (!operation.waitOutPause() || !operation.running()) break;
    logInfo("Start trying to charge. Times = ", attempt);
    if (cylinderRecharge->start()) {
      cylinderRecharge->stopThread();
      logInfo("Cylinder recharge success. Times = ", attempt);
      return true;
    }
    logInfo("Cylinder recharge failed. Times = ", attempt);
    cylinderRecharge->stopThread();
  }
  return logAndFail(error::kCharging, "Cylinder recharge failed.");
}

bool OperateControl::changeMap(const NodesData& node) {
  constexpr char kFailure[] = "Liosam stop or reload map failed.";
  if (!checkNode(node)) return fail(error::kSlam, kFailure);

  const std::string request = nodeInfoToStr(node);
  logInfo("To liosam request: ", request);
  std::string stopResponse, reloadResponse;
  // The reload is tried only after a successful stop; otherwise its response is logged as empty.
  const bool changed =
      sharedMemory->stopSlam("", stopResponse) && sharedMemory->ReloadMap(request, reloadResponse);
  logLine(changed ? BVLogLevel::kInfo : BVLogLevel::kError, "Liosam stop or relocation ",
          changed ? "success." : "failed.", " Stop response:", stopResponse,
          " Reload map response:", reloadResponse);
  return changed || fail(error::kSlam, kFailure);
}

bool OperateControl::operateDoor(const Operation& operation, const NodesData& node, bool open) {
  const std::string request = open ? "Request to open the door" : "Request to close the door";
  if (!requestSwitch(operation, "door", request + ".", node.typeId, open)) {
    return logAndFail(open ? error::kDoorOpen : error::kDoorClose, request + " failed.");
  }
  logInfo(request, " success.");
  return true;
}

bool OperateControl::switchControl(const std::string& type, const std::string& text, int typeId,
                                   bool state) {
  return requestSwitch(Operation(*this), type, text, typeId, state);
}

// Sends the request, then polls until setDoorFeedback, called from another thread, has stored the
// same type, id and state. A stop or the end of the waiting time gives false.
bool OperateControl::requestSwitch(const Operation& operation, const std::string& type,
                                   const std::string& text, int typeId, bool state) {
  // Also comes before the sending, or it could wipe out a quick answer.
  setDoorFeedback("user", -99, false);  // No earlier feedback may match.
  basicData.controlRequestSend(type, text, typeId, state);

  const auto isConfirmed = [&] {
    std::lock_guard lock(stateMutex);
    // Compared under one lock, as setDoorFeedback writes all three under one, so a mix of two
    // feedbacks is not seen.
    return doorType == type && doorTypeId == typeId && doorState == state;
  };
  // With doorWaitSeconds at 5 this allows 5 * 100 = 500 polls, which take at least 5 s, since each
  // sleep lasts 10 ms or longer. A stop is noticed at the next poll.
  for (int64_t poll = 0;
       operation.running() && poll < globalInfo.doorWaitSeconds * kSwitchPollsPerSecond; ++poll) {
    if (isConfirmed()) return true;
    std::this_thread::sleep_for(kSwitchPollPeriod);
  }
  logError("Request switch failed, switchType:", type, " typeId:", typeId, " state:", state);
  return false;
}

void OperateControl::setDoorFeedback(std::string type, int typeId, bool state) {
  std::lock_guard lock(stateMutex);
  doorType = std::move(type);
  doorTypeId = typeId;
  doorState = state;
}

// Gives false so that a caller can record the failure and return in one statement.
bool OperateControl::fail(int code, const std::string& message) {
  std::lock_guard lock(stateMutex);
  lastResult = {code, message, TaskState::kFailed};
  return false;
}

bool OperateControl::logAndFail(int code, const std::string& message) {
  // Has released stateMutex by the time the message is logged, so a slow logger does not hold up
  // those who need the lock.
  fail(code, message);
  logError(message);
  return false;
}

}  // namespace brelvok::robot::slam
