// The host's way out to its clients: switch (door) requests and events. The task thread, the cycle
// thread, a handler whose route or patrol was stopped before it started, and whichever thread runs
// a slice operation call it, possibly at once.
#pragma once

#include <string>

namespace brelvok::robot::slam {

class BasicData {
 public:
  // The outcome comes back through CommandFun::setDoorStatusFun, which may be called from here.
  void controlRequestSend(std::string type, std::string text, int typeId, bool state);

  // Stops and starts wait for the thread that is in here, so this must not call them. What it
  // throws is logged, and that event is lost.
  void pubSlamKeyInfoMsg(const std::string& json);
};

}  // namespace brelvok::robot::slam
