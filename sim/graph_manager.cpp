// The planner, on the graphs that site.hpp describes.
#include "graph/graph_manager.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "sim/robot.hpp"
#include "site.hpp"
#include "text.hpp"

using namespace mervick::sim;

namespace {

struct Planning : GraphManager::PlanningState {
  Site site;
  std::optional<Pose> start;  // Where a graph from a request is entered.
};

// The unchecked cast holds because the GraphManager constructor puts a Planning, and nothing else,
// into state_.
Planning& planning(const std::unique_ptr<GraphManager::PlanningState>& state) {
  return static_cast<Planning&>(*state);
}

bool load(const rapidjson::Value& json, Site& site, GraphMap& graph) {
  const auto loaded = Site::read(json);
  // Checked before anything is assigned, so a text that cannot be read leaves the previous site
  // and graph in place.
  if (!loaded) return false;
  site = *loaded;
  graph = {};
  // In the order of the text, which is the order of travel for a graph from a request.
  for (const auto& entry : json["nodes"].GetArray()) {
    const NodesData& node = site.nodes.at(entry["id"].GetInt()).record;
    // The initialisers are positional: here the angles come before the coordinates, the reverse of
    // NodesData.
    graph.nodes.push_back({node.id, node.roll, node.pitch, node.yaw, node.x, node.y, node.z, {}});
  }
  for (const Site::Edge& edge : site.edges) {
    // The length is computed from the positions of the two end nodes, not taken from the text.
    const double length =
        distance(poseOf(site.nodes.at(edge.from).record), poseOf(site.nodes.at(edge.to).record));
    graph.edges.push_back({edge.from, edge.to, length, edge.record.id, {}, {}});
  }
  return true;
}

// The route is copied whatever the code is, so a scripted failure also overwrites the caller's
// tasks.
bool scriptedRoute(const Answer& answer, Tasks& tasks) {
  tasks = answer.route;
  return answer.code == 0;
}

// Shared by the three planning operations, which differ only in `name`. That lets a script answer
// one of them, such as a replanning, while the others are still simulated.
bool plan(const char* name, const Site& site, int goal, const rapidjson::Value& currentPose,
          const std::string& pcdName, Tasks& tasks) {
  if (const auto answer = robot().call(name, words(goal, pcdName))) {
    return scriptedRoute(*answer, tasks);
  }
  const auto start = readPose(currentPose, pcdName);
  if (!start) return false;
  // For a goal that has no path, operator[] yields a default path where at() would throw, and
  // slice() decides what becomes of it.
  return site.slice(*start, site.pathsFrom(*start)[goal].nodes, tasks);
}

// Always goes on to the nearest task that is left.
bool order(const std::string& arguments, const Site& site, std::vector<int> tasks, Pose pose,
           std::vector<int>& sorted, std::vector<int>& fullPath) {
  // A scripted order fills `sorted` alone; `fullPath` stays as the caller passed it.
  if (const auto answer = robot().call("sortTasksTSP", arguments)) {
    sorted = answer->ids;
    return answer->code == 0;
  }
  while (!tasks.empty()) {
    const auto paths = site.pathsFrom(pose);
    // One unreachable task voids the whole order: `sorted` is replaced by the single marker
    // kNoSortResult. The return value is still true, so a caller has to look for the marker.
    if (!std::all_of(tasks.begin(), tasks.end(), [&](int id) { return paths.count(id); })) {
      sorted = {GraphManager::kNoSortResult};
      return true;
    }
    // Measured by path length from the latest pose, and the earlier entry wins a tie. On a
    // straight line from 0 with tasks at -3, 2 and 10, the order is 2, then -3 (5 away against 8),
    // then 10.
    const auto next = std::min_element(tasks.begin(), tasks.end(), [&](int a, int b) {
      return paths.at(a).length < paths.at(b).length;
    });
    for (const int id : paths.at(*next).nodes) {
      // A leg may begin with the node at which the last one ended. Legs 1 2 3 and 3 4 therefore
      // join to 1 2 3 4, without a second 3.
      if (fullPath.empty() || fullPath.back() != id) fullPath.push_back(id);
    }
    sorted.push_back(*next);
    pose = poseOf(site.nodes.at(*next).record);
    // Comes last because `next` points into `tasks`, and the erase invalidates it.
    tasks.erase(next);
  }
  return true;
}

}  // namespace

// Returns the position in `nodes`, not an id, or -1 when no node has this id. The position is
// valid only until the graph is loaded again.
int GraphMap::CheakNode(int id) const {
  const auto node = std::find_if(nodes.begin(), nodes.end(),
                                 [id](const GraphNode& candidate) { return candidate.id == id; });
  return node == nodes.end() ? -1 : static_cast<int>(node - nodes.begin());
}

GraphManager::GraphManager()
    : graph(std::make_shared<GraphMap>()), state_(std::make_unique<Planning>()) {
  robot().call("GraphManager");
}

bool GraphManager::loadGraphFromJson(const std::string& topoAddress) {
  if (const auto answer = robot().call("loadGraphFromJson", topoAddress)) return answer->code == 0;
  std::error_code error;
  // The overload with an error code makes a missing or inaccessible path return false instead of
  // throwing.
  if (!std::filesystem::is_regular_file(topoAddress, error)) return false;
  std::ostringstream text;
  text << std::ifstream(topoAddress).rdbuf();
  return load(parse(text.str()), planning(state_).site, *graph);
}

// The graph's "nodes" and "edges" stand in the request's "data", beside the current pose.
bool GraphManager::loadGraphFromString(const std::string& request) {
  if (const auto answer = robot().call("loadGraphFromString", request)) return answer->code == 0;
  const auto document = parse(request);
  const auto& data = member(document, "data");
  // An unreadable pose does not fail the load. It leaves `start` empty, and
  // re_sliceGraphWithTypeAndSequence then returns false.
  planning(state_).start =
      readPose(member(data, "currentPose"), get(data, "pcdName", std::string()));
  return load(data, planning(state_).site, *graph);
}

// The target becomes the only node, so the route to it is a straight line.
bool GraphManager::randtopoNav(const rapidjson::Value&, const rapidjson::Value& targetPose,
                               int mode, std::string pcdName) {
  if (const auto answer = robot().call("randtopoNav", words(mode, pcdName))) {
    return answer->code == 0;
  }
  const auto target = readPose(targetPose, pcdName);
  // The fixed id means that a later target replaces the earlier one. An unreadable target changes
  // nothing and returns false.
  if (target) planning(state_).site.nodes[kTargetPoseNode] = {nodeAt(*target, kTargetPoseNode)};
  return target.has_value();
}

int GraphManager::getClosestChargingNode(const rapidjson::Value& currentPose,
                                         const std::string& pcdName) {
  // The answer is not used, so a script can block or throw here but cannot choose the charger.
  robot().call("getClosestChargingNode", pcdName);
  const Site& site = planning(state_).site;
  const auto start = readPose(currentPose, pcdName);
  int closest = kNoChargingNode;
  if (!start) return closest;
  double shortest = INFINITY;
  // Compares the lengths of paths through the graph, not straight distances. Chargers without a
  // path do not appear, and if none is left the result stays kNoChargingNode.
  for (const auto& [id, path] : site.pathsFrom(*start)) {
    if (site.nodes.at(id).isCharger && path.length < shortest) {
      closest = id;
      shortest = path.length;
    }
  }
  return closest;
}

// The two IdLists are left untouched, here and in the two variants below.
bool GraphManager::planAndSlice(int goal, const rapidjson::Value& currentPose,
                                const std::string& pcdName, Tasks& tasks, IdLists&, IdLists&) {
  return plan("planAndSlice", planning(state_).site, goal, currentPose, pcdName, tasks);
}

bool GraphManager::re_planAndSlice(int goal, const rapidjson::Value& currentPose,
                                   const std::string& pcdName, Tasks& tasks, IdLists&, IdLists&) {
  return plan("re_planAndSlice", planning(state_).site, goal, currentPose, pcdName, tasks);
}

bool GraphManager::poseNavPlanAndSlice(int goal, const rapidjson::Value& currentPose,
                                       const std::string& pcdName, Tasks& tasks, IdLists&,
                                       IdLists&) {
  return plan("poseNavPlanAndSlice", planning(state_).site, goal, currentPose, pcdName, tasks);
}

bool GraphManager::re_sliceGraphWithTypeAndSequence(std::vector<GraphNode> nodes,
                                                    std::vector<GraphEdge> edges, Tasks& tasks) {
  if (const auto answer =
          robot().call("re_sliceGraphWithTypeAndSequence", words(nodes.size(), edges.size()))) {
    return scriptedRoute(*answer, tasks);
  }
  std::vector<int> path;
  // The order of `nodes` is the route itself; no shortest path is searched. Of `edges` only the
  // number is used, for the script's arguments.
  for (const GraphNode& node : nodes) path.push_back(node.id);
  const Planning& loaded = planning(state_);
  // Needs the start pose that loadGraphFromString stored; without one the test ends here and
  // `start` is not dereferenced.
  return loaded.start && loaded.site.slice(*loaded.start, path, tasks);
}

bool GraphManager::sortTasksTSP(std::vector<int> taskIds, double x, double y, double z, double qx,
                                double qy, double qz, double qw, std::string pcdName,
                                std::vector<int>& sorted, std::vector<int>* fullPath, int) {
  // The orientation only reaches the script's arguments, and the pose gets yaw 0. `fullPath` is
  // dereferenced even when a script answers, so it must not be null.
  return order(words(x, y, z, qx, qy, qz, qw, pcdName), planning(state_).site, std::move(taskIds),
               {x, y, z, 0, mapName(pcdName)}, sorted, *fullPath);
}

bool GraphManager::sortTasksTSP(std::vector<int> taskIds, double x, double y, double z, double roll,
                                double pitch, double yaw, std::string pcdName,
                                std::vector<int>& sorted, std::vector<int>* fullPath, int) {
  return order(words(x, y, z, roll, pitch, yaw, pcdName), planning(state_).site, std::move(taskIds),
               {x, y, z, 0, mapName(pcdName)}, sorted, *fullPath);
}

void GraphManager::quaternionToRPY(double qx, double qy, double qz, double qw, double& roll,
                                   double& pitch, double& yaw) {
  roll = std::atan2(2 * (qw * qx + qy * qz), 1 - 2 * (qx * qx + qy * qy));
  // Rounding can push the sine slightly past 1, for which asin would give NaN. The formulas expect
  // a unit quaternion: qz = qw = 0.7071 with the rest 0 gives yaw atan2(1, 0), a quarter turn, and
  // no roll or pitch.
  pitch = std::asin(std::clamp(2 * (qw * qy - qz * qx), -1.0, 1.0));
  yaw = std::atan2(2 * (qw * qz + qx * qy), 1 - 2 * (qy * qy + qz * qz));
}
