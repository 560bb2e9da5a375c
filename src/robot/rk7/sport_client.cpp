/*
 * Offers the robot's motions as remote calls: a method picks an API id, encodes its arguments as
 * JSON and returns the resulting status code. Init registers the ids with their priorities. Most
 * methods go through Command, which drops the reply text, while Move asks for no reply text and
 * AutoRecoverGet parses the one it receives.
 */
#include "brelvok/robot/rk7/sport_client.hpp"

namespace brelvok::robot::rk7 {
namespace {

// Unscoped and based on int32_t, so that a value passes as an apiId without a cast. The numbers
// have gaps, such as 1010 to 1015, so Init walks kApis and not a range.
enum Api : int32_t {
  kDamp = 1001,
  kBalanceStand = 1002,
  kStopMove = 1003,
  kStandUp = 1004,
  kStandDown = 1005,
  kRecoveryStand = 1006,
  kEuler = 1007,
  kMove = 1008,
  kSit = 1009,
  kRiseSit = 1010,
  kSpeedLevel = 1015,
  kHello = 1016,
  kStretch = 1017,
  kContent = 1020,
  kDance1 = 1022,
  kDance2 = 1023,
  kSwitchJoystick = 1027,
  kPose = 1028,
  kScrape = 1029,
  kFrontFlip = 1030,
  kFrontJump = 1031,
  kFrontPounce = 1032,
  kHeart = 1036,
  kLeftFlip = 2041,
  kBackFlip = 2043,
  kHandStand = 2044,
  kFreeWalk = 2045,
  kFreeBound = 2046,
  kFreeJump = 2047,
  kFreeAvoid = 2048,
  kClassicWalk = 2049,
  kWalkUpright = 2050,
  kCrossStep = 2051,
  kAutoRecoverSet = 2054,
  kAutoRecoverGet = 2055,
  kStaticWalk = 1061,
  kTrotRun = 1062,
  kEconomicGait = 1063,
  kSwitchAvoidMode = 2058,
};

// Has to be kept in step with Api by hand: the compiler does not notice an id that is missing
// here, and Init would then not register it.
constexpr Api kApis[] = {kDamp,           kBalanceStand,   kStopMove,
                         kStandUp,        kStandDown,      kRecoveryStand,
                         kEuler,          kMove,           kSit,
                         kRiseSit,        kSpeedLevel,     kHello,
                         kStretch,        kContent,        kDance1,
                         kDance2,         kSwitchJoystick, kPose,
                         kScrape,         kFrontFlip,      kFrontJump,
                         kFrontPounce,    kHeart,          kLeftFlip,
                         kBackFlip,       kHandStand,      kFreeWalk,
                         kFreeBound,      kFreeJump,       kFreeAvoid,
                         kClassicWalk,    kWalkUpright,    kCrossStep,
                         kAutoRecoverSet, kAutoRecoverGet, kStaticWalk,
                         kTrotRun,        kEconomicGait,   kSwitchAvoidMode};

// What stops the robot goes ahead of everything else.
int32_t PriorityOf(Api api) { return api == kDamp || api == kStopMove ? 1 : 0; }

// The caller names Record, and the compiler deduces the values. Json<JsonizeVec3>(x, y, z) builds
// a temporary from three floats and writes it as compact JSON, so Record needs a constructor that
// takes just these arguments.
template <typename Record, typename... Values>
std::string Json(Values... values) {
  return common::ToJsonString(Record(values...), /*pretty=*/false);
}

// The single encoding for every on/off command. AutoRecoverGet reads the same record type back.
std::string Flag(bool value) { return Json<JsonizeDataBool>(value); }

}  // namespace

SportClient::SportClient(bool enableLease) : Client(kSportServiceName, enableLease) {}

void SportClient::Init() {
  SetApiVersion(kSportApiVersion);
  // kDamp and kStopMove are registered with priority 1, the others, such as kMove, with 0.
  for (const Api api : kApis) RegistApi(api, PriorityOf(api));
}

int32_t SportClient::Command(int32_t apiId, const std::string& parameter) {
  // Needed to choose the Call overload that takes a reply. Its text is dropped, so the caller
  // learns only the status code.
  std::string unread;
  return Call(apiId, parameter, unread);
}

int32_t SportClient::Damp() { return Command(kDamp); }
int32_t SportClient::BalanceStand() { return Command(kBalanceStand); }
int32_t SportClient::StopMove() { return Command(kStopMove); }
int32_t SportClient::StandUp() { return Command(kStandUp); }
int32_t SportClient::StandDown() { return Command(kStandDown); }
int32_t SportClient::RecoveryStand() { return Command(kRecoveryStand); }
int32_t SportClient::Sit() { return Command(kSit); }
int32_t SportClient::RiseSit() { return Command(kRiseSit); }
int32_t SportClient::Hello() { return Command(kHello); }
int32_t SportClient::Stretch() { return Command(kStretch); }
int32_t SportClient::SwitchJoystick(bool enabled) {
  return Command(kSwitchJoystick, Flag(enabled));
}
int32_t SportClient::Content() { return Command(kContent); }
int32_t SportClient::Heart() { return Command(kHeart); }
int32_t SportClient::Pose(bool enabled) { return Command(kPose, Flag(enabled)); }
int32_t SportClient::Scrape() { return Command(kScrape); }
int32_t SportClient::FrontFlip() { return Command(kFrontFlip); }
int32_t SportClient::FrontJump() { return Command(kFrontJump); }
int32_t SportClient::FrontPounce() { return Command(kFrontPounce); }
int32_t SportClient::Dance1() { return Command(kDance1); }
int32_t SportClient::Dance2() { return Command(kDance2); }
int32_t SportClient::LeftFlip() { return Command(kLeftFlip); }
int32_t SportClient::BackFlip() { return Command(kBackFlip); }
int32_t SportClient::HandStand(bool enabled) { return Command(kHandStand, Flag(enabled)); }
// Sends true every time, unlike FreeBound and its neighbours, which pass on the caller's choice.
// No method here sends false under this id.
int32_t SportClient::FreeWalk() { return Command(kFreeWalk, Flag(true)); }
int32_t SportClient::FreeBound(bool enabled) { return Command(kFreeBound, Flag(enabled)); }
int32_t SportClient::FreeJump(bool enabled) { return Command(kFreeJump, Flag(enabled)); }
int32_t SportClient::FreeAvoid(bool enabled) { return Command(kFreeAvoid, Flag(enabled)); }
int32_t SportClient::ClassicWalk(bool enabled) { return Command(kClassicWalk, Flag(enabled)); }
int32_t SportClient::WalkUpright(bool enabled) { return Command(kWalkUpright, Flag(enabled)); }
int32_t SportClient::CrossStep(bool enabled) { return Command(kCrossStep, Flag(enabled)); }
int32_t SportClient::AutoRecoverSet(bool enabled) {
  return Command(kAutoRecoverSet, Flag(enabled));
}
int32_t SportClient::StaticWalk() { return Command(kStaticWalk); }
int32_t SportClient::TrotRun() { return Command(kTrotRun); }
int32_t SportClient::EconomicGait() { return Command(kEconomicGait); }
// Carries no flag, unlike SwitchJoystick, so the caller cannot name the mode it wants.
int32_t SportClient::SwitchAvoidMode() { return Command(kSwitchAvoidMode); }

int32_t SportClient::Euler(float x, float y, float z) {
  // The angles go out as given. No range is applied on this side, and the same holds for Move and
  // SpeedLevel.
  return Command(kEuler, Json<JsonizeVec3>(x, y, z));
}

int32_t SportClient::Move(float x, float y, float z) {
  // Encoded like Euler, but without a reply string, so another Call overload is chosen. In
  // ClientBase, the forms without a reply output set noreply and return once the request is
  // written.
  return Call(kMove, Json<JsonizeVec3>(x, y, z));
}

int32_t SportClient::SpeedLevel(int level) {
  return Command(kSpeedLevel, Json<JsonizeDataInt>(level));
}

int32_t SportClient::AutoRecoverGet(bool& enabled) {
  std::string reply;
  const int32_t result = Call(kAutoRecoverGet, "", reply);
  // On failure `enabled` keeps the caller's value, so it means something only after kRpcOk.
  if (result != kRpcOk) return result;

  JsonizeDataBool record;
  // A reply that cannot be parsed can surface as a common::Exception instead of a status code, as
  // the handler in LeaseClient::Apply shows. `enabled` is not yet written at that point.
  common::FromJsonString(reply, record);
  enabled = record.data;
  return result;
}

}  // namespace brelvok::robot::rk7
