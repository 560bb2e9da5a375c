// The executor's client of the sport service, ready for calls from any thread.
#pragma once

#include "brelvok/robot/rk7/sport_client.hpp"

namespace brelvok::robot::slam {

struct SportControlRk7 {
  static constexpr float kTimeoutSeconds = 10.0f;

  // Needs an initialised channel factory, but not the service.
  SportControlRk7() {
    sportClient.SetTimeout(kTimeoutSeconds);
    sportClient.Init();
  }

  rk7::SportClient sportClient{/*enableLease=*/false};
};

}  // namespace brelvok::robot::slam
