// Both SLAM front ends report the robot's true pose for as long as they are localised.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "host/point_lio.hpp"
#include "host/shared_memory.hpp"
#include "sim/robot.hpp"
#include "site.hpp"
#include "text.hpp"

using namespace mervick::sim;

namespace {

using FrontEnd = bool State::*;
// Pointers to the two flags in State, which let both front ends share the helpers below.
constexpr FrontEnd kLio = &State::lioLocalised;
constexpr FrontEnd kPl = &State::plLocalised;

using Effect = std::function<void(State&)>;

// The lambda holds copies of both arguments, so the effect can be run after this function has
// returned.
Effect localised(FrontEnd frontEnd, bool value) {
  return [=](State& state) { state.*frontEnd = value; };
}

// A scripted answer replaces the whole operation: its text and code go back to the caller and
// `effect` is not applied. Otherwise the effect is applied and a success text that names the
// operation is returned.
bool serve(const std::string& name, const std::string& request, std::string& response,
           const Effect& effect = {}) {
  if (const auto answer = robot().call(name, request)) {
    response = answer->text;
    return answer->code == 0;
  }
  // An empty std::function would throw when called, so operations without an effect skip the
  // update.
  if (effect) robot().update(effect);
  response = R"({"succeed":true,"errorCode":0,"info":")" + name + R"( done.","data":{}})";
  return true;
}

// False without a scripted answer means that this front end is not localised, and `status` is then
// left as it was.
bool report(const char* name, FrontEnd frontEnd, std::string& status) {
  if (const auto answer = robot().call(name)) {
    status = answer->text;
    return answer->code == 0;
  }
  const State state = robot().state();
  if (!(state.*frontEnd)) return false;

  const Pose& pose = state.pose;
  // The yaw as a quaternion about the z axis: a yaw of pi/2 gives q_z = q_w = 0.7071. readPose
  // turns this back with 2 * atan2(q_z, q_w).
  const std::pair<const char*, double> numbers[] = {{"x", pose.x},
                                                    {"y", pose.y},
                                                    {"z", pose.z},
                                                    {"q_x", 0},
                                                    {"q_y", 0},
                                                    {"q_z", std::sin(pose.yaw / 2)},
                                                    {"q_w", std::cos(pose.yaw / 2)}};
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.SetMaxDecimalPlaces(4);
  writer.StartObject();
  writer.Key("currentPose");
  writer.StartObject();
  for (const auto& [key, number] : numbers) {
    writer.Key(key);
    writer.Double(number);
  }
  writer.EndObject();
  // For the map "floor1" one front end reports the name "floor1", the other the folder
  // "/maps/floor1/". mapName reduces both to the same name.
  writer.Key(frontEnd == kLio ? "pcdName" : "address");
  writer.String((frontEnd == kLio ? pose.map : "/maps/" + pose.map + "/").c_str());
  writer.EndObject();
  status = std::string(R"({"data":)") + text.GetString() + "}";
  return true;
}

}  // namespace

bool SharedMemory::startMapping(const std::string& request, std::string& response) {
  return serve("lio.startMapping", request, response);
}

bool SharedMemory::cancelMapping(const std::string& request, std::string& response) {
  return serve("lio.cancelMapping", request, response);
}

bool SharedMemory::saveMap(const std::string& request, std::string& response) {
  return serve("lio.saveMap", request, response);
}

// Sets only the flag. The pose stays where the simulation has it.
bool SharedMemory::startRelocation(const std::string& request, std::string& response) {
  return serve("lio.startRelocation", request, response, localised(kLio, true));
}

bool SharedMemory::stopSlam(const std::string& request, std::string& response) {
  return serve("lio.stopSlam", request, response, localised(kLio, false));
}

// Text that is not JSON, or a pose without x or y, leaves the robot where it is, yet it still
// counts as localised afterwards. The map is taken from "address", given as a name or a folder.
bool SharedMemory::ReloadMap(const std::string& request, std::string& response) {
  const auto document = parse(request);
  const auto& data = member(document, "data");
  const auto pose = readPose(data, get(data, "address", std::string()));
  // Capturing by reference works because serve() runs the effect before it returns.
  return serve("lio.ReloadMap", request, response, [&](State& state) {
    state.pose = pose.value_or(state.pose);
    state.lioLocalised = true;
  });
}

bool SharedMemory::getStatus(std::string& status) { return report("lio.getStatus", kLio, status); }

namespace pl_mapping {

// The call serves to record the construction and to run a script for it. Its answer is ignored.
PointLIOMapping::PointLIOMapping() { robot().call("PointLIOMapping"); }

bool PointLIOMapping::startMapping(const std::string& request, std::string& response) {
  return serve("plMapping.startMapping", request, response);
}

bool PointLIOMapping::saveMap(const std::string& request, std::string& response) {
  return serve("plMapping.saveMap", request, response);
}

bool PointLIOMapping::cancelMapping(const std::string& request, std::string& response) {
  return serve("plMapping.cancelMapping", request, response);
}

void PointLIOMapping::setThreadStop() { robot().call("plMapping.setThreadStop"); }

}  // namespace pl_mapping

namespace pl_relocation {

PointLIORelocation::PointLIORelocation() { robot().call("PointLIORelocation"); }

bool PointLIORelocation::startRelocation(const std::string& request, std::string& response) {
  return serve("plRelocation.startRelocation", request, response, localised(kPl, true));
}

bool PointLIORelocation::stopSlam(const std::string& request, std::string& response) {
  return serve("plRelocation.stopSlam", request, response, localised(kPl, false));
}

// Stopping the thread also ends localisation, unless a script answers. An answer with any code,
// even 0, leaves the flag alone.
void PointLIORelocation::setThreadStop() {
  if (!robot().call("plRelocation.setThreadStop")) robot().update(localised(kPl, false));
}

bool PointLIORelocation::getStatus(std::string& status) {
  return report("plRelocation.getStatus", kPl, status);
}

}  // namespace pl_relocation
