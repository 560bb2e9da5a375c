// The executor's start-up, its reload and its end.
#include "brelvok/robot/slam/operate_control.hpp"

#include "brelvok/common/thread/recurrent_thread.hpp"
#include "brelvok/robot/channel/channel_subscriber.hpp"
#include "brelvok/robot/slam/sport_control_rk7.hpp"
#include "brelvok_rk/wireless_controller.hpp"
#include "slam/event_publisher.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr char kJoystickTopic[] = "rt/wirelesscontroller";
constexpr int kJoystickQueueLength = 1;
constexpr uint32_t kMicrosPerMilli = 1000;
constexpr uint32_t kBackToBack = 0;
constexpr int64_t kNoTimeLimit = 0;

}  // namespace

OperateControl::OperateControl()
    : publisher(std::make_unique<EventPublisher>([this](const std::string& event) {
        succeeds("publish event error:", [&] {
          basicData.pubSlamKeyInfoMsg(event);
          return true;
        });
      })) {}

// The host's publisher may call back while the queued events are published, so that comes while
// all that it can reach still exists, and after no run can start any more.
OperateControl::~OperateControl() {
  endRuns();
  awaitPublished();
  std::lock_guard starting(startMutex);
  endThreads();
  joystickSubscriber.reset();
}

void OperateControl::Init() {
  std::lock_guard starting(startMutex);
  endThreads();

  sportControlRk7 = std::make_shared<SportControlRk7>();
  // Handlers may be using the old ones.
  std::atomic_store(&plMapping, std::make_shared<pl_mapping::PointLIOMapping>());
  std::atomic_store(&plRelocation, std::make_shared<pl_relocation::PointLIORelocation>());

  std::lock_guard replacing(controllerMutex);
  buildController();
  joystickSubscriber = std::make_shared<JoystickSubscriber>(kJoystickTopic);
  joystickSubscriber->InitChannel([this](const void* sample) { JoystickStateHandler(sample); },
                                  kJoystickQueueLength);
  joystickThread = common::CreateRecurrentThread(joystickPeriodMs * kMicrosPerMilli,
                                                 [this] { checkJoystick(); });
  pauseThread = common::CreateRecurrentThread(kBackToBack, [this] { repeatPause(); });
  initController();
  logInfo("Init success.");
}

// The route goes first: for as long as the robot may move, the operator must be able to stop it.
void OperateControl::endThreads() {
  if (taskThread.joinable()) {
    std::shared_ptr<Run> stopped;
    stopForRebuild(stopped, /*untilEnded=*/true);
    taskThread.join();
  }
  for (auto* thread : {&joystickThread, &pauseThread}) {
    if (*thread) (*thread)->Wait(kNoTimeLimit);
    thread->reset();
  }
}

bool OperateControl::reloadControllerParameter() {
  logInfo("Reload controller parameter.");
  std::unique_lock starting(startMutex);
  std::shared_ptr<Run> stopped;
  const bool hasRunEnded = stopForRebuild(stopped);
  bool reloaded = hasRunEnded;
  if (reloaded) {
    std::lock_guard replacing(controllerMutex);
    controller.reset();
    elevationMap.reset();
    buildController();
    reloaded = initController();
  }
  starting.unlock();
  // The publisher may start a route, which needs startMutex.
  if (hasRunEnded) awaitEventOf(stopped);
  // Peers expect this text for every failed reload, also one whose stop was accepted but whose new
  // controller failed to initialise.
  logInfo(reloaded ? "Reload controller parameter success" : "Stop thread failed");
  return reloaded;
}

bool OperateControl::stopForRebuild(std::shared_ptr<Run>& stopped, bool untilEnded) {
  {
    std::lock_guard lock(stateMutex);
    rebuiltAt = interrupt(Stop::kRoutes);
  }
  stopped = stoppedRun();
  return halt(stopped, untilEnded);
}

void OperateControl::buildController() {
  elevationMap = std::make_shared<gridmap::ElevationMap>();
  controller = std::make_shared<controller::Controller>(elevationMap);
}

bool OperateControl::initController() {
  try {
    controller->init();
    return true;
  } catch (...) {
    logError("Init controller error.");
    return false;
  }
}

}  // namespace brelvok::robot::slam
