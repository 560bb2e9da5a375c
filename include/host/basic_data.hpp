// The host's way out to its clients: switch (door) requests and events. Whichever thread runs a
// slice operation sends requests, possibly several at once; events come from the library's
// publishing thread alone.
#pragma once

#include <string>

namespace brelvok::robot::slam {

class BasicData {
 public:
  // The outcome comes back through CommandFun::setDoorStatusFun, which may be called from here.
  void controlRequestSend(std::string type, std::string text, int typeId, bool state);

  // One event at a time, in the order in which they happened. No handler waits for it, so it may
  // take a lock that the host holds over its handlers. What it throws is logged, and that event is
  // lost.
  void pubSlamKeyInfoMsg(const std::string& json);
};

}  // namespace brelvok::robot::slam
