// The client of the robot's sport service: postures, gaits and motions.
//
// Construct it, set its timeout and call Init on one thread; after that any number of threads may
// call it at once. Each operation gives a result code (rpc_codes.hpp, sport_api.hpp), and all but
// Move wait for the service's reply.
#pragma once

#include <cstdint>
#include <string>

#include "brelvok/robot/client/client.hpp"
#include "brelvok/robot/rk7/sport_api.hpp"

namespace brelvok::robot::rk7 {

class SportClient : public Client {
 public:
  // Probes the service, which takes about 0.3 s when it is absent and is no failure.
  explicit SportClient(bool enableLease);

  // Until this has run, every operation gives kRpcErrorApiNotRegistered.
  void Init() override;

  int32_t Damp();
  int32_t BalanceStand();
  int32_t StopMove();
  int32_t StandUp();
  int32_t StandDown();
  int32_t RecoveryStand();
  // Both throw JsonException on a number that is not finite, and send nothing. Move gives 0 as soon
  // as the request is written.
  int32_t Euler(float x, float y, float z);
  int32_t Move(float x, float y, float z);
  int32_t Sit();
  int32_t RiseSit();
  int32_t SpeedLevel(int level);
  int32_t Hello();
  int32_t Stretch();
  int32_t SwitchJoystick(bool enabled);
  int32_t Content();
  int32_t Heart();
  int32_t Pose(bool enabled);
  int32_t Scrape();
  int32_t FrontFlip();
  int32_t FrontJump();
  int32_t FrontPounce();
  int32_t Dance1();
  int32_t Dance2();
  int32_t LeftFlip();
  int32_t BackFlip();
  int32_t HandStand(bool enabled);
  int32_t FreeWalk();
  int32_t FreeBound(bool enabled);
  int32_t FreeJump(bool enabled);
  int32_t FreeAvoid(bool enabled);
  int32_t ClassicWalk(bool enabled);
  int32_t WalkUpright(bool enabled);
  int32_t CrossStep(bool enabled);
  int32_t AutoRecoverSet(bool enabled);
  // Sets `enabled` only when it gives 0. A reply that cannot be read throws JsonException or
  // BadCastException.
  int32_t AutoRecoverGet(bool& enabled);
  int32_t StaticWalk();
  int32_t TrotRun();
  int32_t EconomicGait();
  int32_t SwitchAvoidMode();

 private:
  // Waits for the reply and drops its data.
  int32_t Command(int32_t apiId, const std::string& parameter = "");
};

}  // namespace brelvok::robot::rk7
