/*
 * Turns a JSON graph into a Site, finds shortest paths through it and cuts a chosen path into the
 * slices of a route. Site::read builds the nodes before the edges, so that both ends of an edge
 * can be checked. pathsFrom then yields lists of node ids, and slice turns such a list into edges
 * and nodes, starting with an approach edge from the pose itself.
 */
#include "site.hpp"

#include <algorithm>
#include <cmath>
#include <queue>

#include "text.hpp"

namespace mervick::sim {
namespace {

constexpr double kDefaultSpeed = 1;
constexpr double kWorldSize = 1e6;
constexpr int kLargestId = 65535;

// A NaN fails both comparisons, so this also refuses a pose whose x or y is missing, which
// readPose marks with NaN.
bool isInWorld(const Pose& pose) {
  return distance(pose, Pose()) < kWorldSize && std::abs(pose.yaw) < kWorldSize;
}

EdgesData edgeRecord(int id, int type, double speed) {
  return {static_cast<uint16_t>(id), type, static_cast<float>(speed), {0.5f, 0.3f, 0.3f, 0.3f}};
}

// The order of the tests decides: a change of map wins over a charger or a door, and a charger as
// target matters only on the last edge.
const char* sliceMode(const Site::Node& from, const Site::Node& to, bool hasDoor, bool isLast) {
  if (from.record.mapName != to.record.mapName) return slice_mode::kChange;
  if (isLast && to.isCharger) {
    return hasDoor ? slice_mode::kChargingWithDoor : slice_mode::kNormalCharging;
  }
  if (hasDoor) return from.isCharger ? slice_mode::kRetreatWithDoor : slice_mode::kDoor;
  return slice_mode::kNormal;
}

// Plain edges of one type share a slice; every other edge is a slice of its own.
void append(Tasks& route, const Site::Node& from, const Site::Edge& edge, const Site::Node& to,
            bool isLast) {
  const std::string mode = sliceMode(from, to, edge.door.has_value(), isLast);
  auto& slices = route.slices;
  // Three plain edges of types 0, 0 and 1 give two slices: the first with two edges and three
  // nodes, the second with one edge and two nodes. The node where they meet is in both.
  if (slices.empty() || mode != slice_mode::kNormal || slices.back().mode != mode ||
      slices.back().edges.back().type != edge.record.type) {
    slices.push_back({mode, {}, {from.record}});
  }
  Task& slice = slices.back();
  slice.edges.push_back(edge.record);
  slice.nodes.push_back(to.record);
  // An edge with a door has just opened its own slice, so nodes 0 and 1 are exactly the two ends
  // of the door edge.
  if (edge.door) slice.nodes[0].typeId = slice.nodes[1].typeId = *edge.door;
}

}  // namespace

// "/maps/floor1/" becomes "floor1". Without a slash rfind gives npos, and npos + 1 wraps to 0,
// which keeps the whole name.
std::string mapName(std::string folder) {
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder.substr(folder.rfind('/') + 1);
}

std::optional<Pose> readPose(const rapidjson::Value& json, const std::string& map) {
  const double missing = NAN;
  const Pose pose{get(json, "x", missing), get(json, "y", missing), get(json, "z", 0.0),
                  2 * std::atan2(get(json, "q_z", 0.0), get(json, "q_w", 1.0)), mapName(map)};
  return isInWorld(pose) ? std::optional(pose) : std::nullopt;
}

Pose poseOf(const NodesData& node) { return {node.x, node.y, node.z, node.yaw, node.mapName}; }

NodesData nodeAt(const Pose& pose, int id) {
  NodesData node;
  node.id = static_cast<uint16_t>(id);
  node.x = static_cast<float>(pose.x);
  node.y = static_cast<float>(pose.y);
  node.z = static_cast<float>(pose.z);
  node.yaw = static_cast<float>(pose.yaw);
  node.mapName = pose.map;
  return node;
}

double distance(const Pose& from, const Pose& to) {
  return std::hypot(std::hypot(to.x - from.x, to.y - from.y), to.z - from.z);
}

// One bad node, or an edge with an unknown end, refuses the whole graph. When two nodes share an
// id, the later one replaces the earlier.
std::optional<Site> Site::read(const rapidjson::Value& graph) {
  const auto& nodes = member(graph, "nodes");
  const auto& edges = member(graph, "edges");
  if (!nodes.IsArray() || !edges.IsArray()) return std::nullopt;

  Site site;
  for (const auto& json : nodes.GetArray()) {
    const int id = get(json, "id", -1);
    const Pose pose{get(json, "x", 0.0), get(json, "y", 0.0), get(json, "z", 0.0),
                    get(json, "yaw", 0.0), get(json, "map", Pose().map)};
    if (id < 0 || id > kLargestId || !isInWorld(pose)) return std::nullopt;
    Node& node = site.nodes[id] = {nodeAt(pose, id), member(json, "chargeType").IsInt()};
    node.record.chargeType = get(json, "chargeType", 0);
  }
  for (const auto& json : edges.GetArray()) {
    Edge edge{
        edgeRecord(get(json, "id", 0), get(json, "type", 0), get(json, "speed", kDefaultSpeed)),
        get(json, "from", -1), get(json, "to", -1), std::nullopt};
    if (!site.nodes.count(edge.from) || !site.nodes.count(edge.to)) return std::nullopt;
    if (const auto& door = member(json, "door"); door.IsInt()) edge.door = door.GetInt();
    site.edges.push_back(edge);
  }
  return site;
}

// Dijkstra's algorithm, with whole paths in the queue. Lengths include the way from `start` to the
// entry node: from (0, 0) to a node at (3, 4) that is 5. Without a node on the start's map the
// result is empty.
std::map<int, Site::Path> Site::pathsFrom(const Pose& start) const {
  const auto longer = [](const Path& a, const Path& b) { return a.length > b.length; };
  std::priority_queue<Path, std::vector<Path>, decltype(longer)> frontier(longer);

  std::optional<Path> entry;
  for (const auto& [id, node] : nodes) {
    const double length = distance(start, poseOf(node.record));
    if (node.record.mapName == start.map && (!entry || length < entry->length)) {
      entry = Path{{id}, length};
    }
  }
  if (entry) frontier.push(*entry);

  std::map<int, Path> shortest;
  while (!frontier.empty()) {
    const Path path = frontier.top();
    frontier.pop();
    const int here = path.nodes.back();
    // The shortest path to a node leaves the queue first, so a later one to the same node is
    // dropped here. This also ends the search in graphs with cycles.
    if (!shortest.emplace(here, path).second) continue;
    for (const Edge& edge : edges) {
      if (edge.from != here && edge.to != here) continue;
      const int there = edge.from == here ? edge.to : edge.from;
      Path next = path;
      next.nodes.push_back(there);
      next.length += distance(poseOf(nodes.at(here).record), poseOf(nodes.at(there).record));
      frontier.push(std::move(next));
    }
  }
  return shortest;
}

bool Site::slice(const Pose& start, const std::vector<int>& path, Tasks& route) const {
  if (path.empty()) return false;
  Tasks sliced;
  // The approach has type 0 and no door, so it can share a slice with plain type 0 edges that
  // follow.
  const Edge approach{edgeRecord(0, 0, kDefaultSpeed), 0, path[0], std::nullopt};
  append(sliced, {nodeAt(start, 0)}, approach, nodes.at(path[0]), path.size() == 1);
  for (size_t i = 1; i < path.size(); ++i) {
    const auto edge = std::find_if(edges.begin(), edges.end(), [&](const Edge& candidate) {
      return std::minmax(candidate.from, candidate.to) == std::minmax(path[i - 1], path[i]);
    });
    if (edge == edges.end()) return false;
    append(sliced, nodes.at(path[i - 1]), *edge, nodes.at(path[i]), i + 1 == path.size());
  }
  // `route` is assigned only once the whole path has been joined, so it keeps its old value on
  // false.
  route = std::move(sliced);
  return true;
}

}  // namespace mervick::sim
