#include <cmath>

#include "brelvok/robot/slam/operate_control.hpp"
#include "common/json/parse.hpp"
#include "slam/json_text.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {
namespace {

using rapidjson::Document;
using rapidjson::Value;

constexpr char kMapsDirectory[] = "/home/brelvok/dist/files/pcds/";
constexpr char kNoStatus[] = "Failed to obtain slam status information.";

bool parse(const std::string& text, Document& document) {
  if (!common::ParseJson(text, document).IsError()) return true;
  logError("Json parse error.");
  return false;
}

bool rejectData() {
  logError("Data information error.");
  return false;
}

// The orientation is q(roll about x) * q(pitch about y) * q(yaw about z). That is not the common
// z-y-x order, but it is the one that the readers of these poses expect.
Value poseOf(const NodesData& node, Document::AllocatorType& allocator) {
  const double cr = std::cos(node.roll / 2.0), sr = std::sin(node.roll / 2.0);
  const double cp = std::cos(node.pitch / 2.0), sp = std::sin(node.pitch / 2.0);
  const double cy = std::cos(node.yaw / 2.0), sy = std::sin(node.yaw / 2.0);
  Value pose(rapidjson::kObjectType);
  pose.AddMember("x", double{node.x}, allocator);
  pose.AddMember("y", double{node.y}, allocator);
  pose.AddMember("z", double{node.z}, allocator);
  pose.AddMember("q_x", sr * cp * cy + cr * sp * sy, allocator);
  pose.AddMember("q_y", cr * sp * cy - sr * cp * sy, allocator);
  pose.AddMember("q_z", cr * cp * sy + sr * sp * cy, allocator);
  pose.AddMember("q_w", cr * cp * cy - sr * sp * sy, allocator);
  return pose;
}

// Members are appended, never replaced: a pose that the client sent stays first, and so prevails.
bool appendPose(Document& request, const Value& pose, const Value& pcdName, std::string& out) {
  Value* data = findData(request);
  if (data == nullptr) return rejectData();
  auto& allocator = request.GetAllocator();
  data->AddMember("currentPose", Value(pose, allocator), allocator);
  data->AddMember("pcdName", Value(pcdName, allocator), allocator);

  bool isWhole = false;  // The writer gives up at a number that is not finite.
  std::string text = jsonText([&](JsonWriter& writer) { isWhole = request.Accept(writer); });
  if (!isWhole) return rejectData();
  out = std::move(text);
  return true;
}

bool appendPoseOfStatus(const std::string& requestText, const std::string& statusText,
                        const char* mapKey, std::string& out) {
  Document request, status;
  if (!parse(requestText, request) || !parse(statusText, status)) return false;
  const Value* data = findData(status);
  if (data == nullptr) return rejectData();
  const Value* pose = findMember(*data, "currentPose");
  const Value* map = findMember(*data, mapKey);
  if (pose == nullptr || map == nullptr) return rejectData();
  return appendPose(request, *pose, *map, out);
}

}  // namespace

bool OperateControl::addCurrentPoseByLio(const std::string& request, std::string& out) {
  logInfo("To get liosam status.");
  std::string status;
  if (!sharedMemory->getStatus(status)) {
    logError(kNoStatus, " data:", status);
    return false;
  }
  logInfo("Received liosam status: ", status);
  return appendPoseOfStatus(request, status, "pcdName", out);
}

bool OperateControl::addCurrentPoseByPl(const std::string& request, std::string& out) {
  logInfo("To get pl status.");
  std::string status;
  // The cycle thread can be here while a second Init replaces the front end.
  if (!std::atomic_load(&plRelocation)->getStatus(status)) {
    logError(kNoStatus);
    return false;
  }
  logInfo("Received pl status: ", status);
  return appendPoseOfStatus(request, status, "address", out);
}

bool OperateControl::addCurrentPoseByNode(const std::string& request, const NodesData& node,
                                          std::string& out) {
  Document document;
  return parse(request, document) &&
         appendPose(document, poseOf(node, document.GetAllocator()),
                    Value(rapidjson::StringRef(node.mapName.c_str())), out);
}

std::string OperateControl::nodeInfoToStr(const NodesData& node) {
  const std::string address = kMapsDirectory + node.mapName + "/";
  Document::AllocatorType allocator;
  Value data = poseOf(node, allocator);
  data.AddMember("address", rapidjson::StringRef(address.c_str()), allocator);
  return objectText([&](JsonWriter& writer) {
    writer.Key("data");
    data.Accept(writer);
  });
}

bool OperateControl::checkNode(const NodesData& node) {
  for (const float value : {node.x, node.y, node.z, node.roll, node.pitch, node.yaw}) {
    if (std::isfinite(value)) continue;
    logError("The node's pose is not finite. name:", node.id);
    return false;
  }
  return checkMapName(node.mapName);
}

bool OperateControl::checkMapName(const std::string& mapName) {
  // The address that is sent ends at the first NUL.
  const std::string path = std::string("/") + mapName.c_str() + "/";
  if (path.find("/../") == std::string::npos) return true;
  logError("The map name leaves the maps directory: ", mapName);
  return false;
}

}  // namespace brelvok::robot::slam
