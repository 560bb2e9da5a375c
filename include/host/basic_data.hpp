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

  // One event at a time, in the order in which the library posted them, which is not always the
  // order in which things happened: a route stopped while it is planned posts its event when the
  // planning ends. A handler that ends a run returns after that run's event has been published, and
  // destruction publishes what is queued, so this must not wait for a lock that the host holds
  // while it calls such a handler or destroys the library. It may call any handler itself; those
  // wait for no event then. What it throws is logged, and that event is
  // lost.
  void pubSlamKeyInfoMsg(const std::string& json);
};

}  // namespace brelvok::robot::slam
