#pragma once

#include <cstdint>
#include <string>

#include "support/child_process.hpp"

namespace mervick::test {

// mervick_peer, running in the leased domain: the sport service, its lease service and the wireless
// controller. tests/peer/peer.cpp lists its commands. For one thread at a time; whatever fails or
// takes too long throws.
class Peer {
 public:
  enum class Encoding { kXcdr1, kXcdr2 };

  struct Joystick {
    float lx = 0;
    float ly = 0;
    float rx = 0;
    float ry = 0;
    uint16_t keys = 0;
  };

  struct Request {
    int64_t id = 0;
    int64_t api = 0;
    int64_t lease = 0;
    int32_t priority = 0;
    bool noreply = false;
    size_t binarySize = 0;
    std::string parameter;
  };

  explicit Peer(Encoding encoding = Encoding::kXcdr1);
  // Lets it exit in good order, so that this process's entities learn that it has gone.
  ~Peer();

  // Gives what follows the "ok" of the answer.
  std::string run(const std::string& command);

  // Waits until its writer of `topic` and this process's readers know each other. Samples are lost
  // before that. For a reader in another process it vouches for its own side only: use "hold".
  void waitForReader(const std::string& topic = "rt/wirelesscontroller");

  // Both give the CLOCK_MONOTONIC nanoseconds of the write. `hold` repeats the sample every 20 ms.
  int64_t joystick(const Joystick& sample) { return write("joystick", sample); }
  int64_t hold(const Joystick& sample) { return write("hold", sample); }

  // The oldest request to `service` that was not yet asked for, no-op probes aside.
  Request nextRequest(const std::string& service = "sport");

 private:
  int64_t write(const std::string& command, const Joystick& sample);

  ChildProcess process_;
};

}  // namespace mervick::test
