// The executor's start-up, its reload and its end.
#include "brelvok/robot/slam/operate_control.hpp"

#include "slam/log.hpp"

namespace brelvok::robot::slam {

OperateControl::OperateControl() = default;

OperateControl::~OperateControl() {
  std::lock_guard starting(startMutex);
  endTaskThread();
}

void OperateControl::Init() {
  std::lock_guard starting(startMutex);
  endTaskThread();

  plMapping = std::make_shared<pl_mapping::PointLIOMapping>();
  std::atomic_store(&plRelocation, std::make_shared<pl_relocation::PointLIORelocation>());

  std::lock_guard replacing(controllerMutex);
  buildController();
  initController();
  logInfo("Init success.");
}

bool OperateControl::reloadControllerParameter() {
  logInfo("Reload controller parameter.");
  std::lock_guard starting(startMutex);
  bool reloaded = setThreadActiveStop();
  if (reloaded) {
    std::lock_guard replacing(controllerMutex);
    controller.reset();
    elevationMap.reset();
    buildController();
    reloaded = initController();
  }
  logInfo(reloaded ? "Reload controller parameter success" : "Stop thread failed");
  return reloaded;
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
