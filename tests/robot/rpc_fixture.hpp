#pragma once

#include <stdexcept>

#include "brelvok/robot/client/client.hpp"
#include "robot/dds_fixture.hpp"
#include "support/dds.hpp"
#include "support/peer.hpp"

namespace mervick::test {

class RpcTest : public DdsTest {
 protected:
  // Waits until calls get through both ways, and gives them all the time they may need.
  static void connect(brelvok::robot::Client& client) {
    if (!eventually([&] { return client.Noop() == 0; })) throw std::runtime_error("no service");
    client.SetTimeout(static_cast<float>(kPatience.count()));
  }

  const LoopbackDds loopback;
  Peer peer;
};

}  // namespace mervick::test
