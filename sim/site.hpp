// The simulated planner's graph. As JSON:
//
//   {"nodes": [{"id": 1, "x": 0, "y": 0, "z": 0, "yaw": 0, "map": "floor1", "chargeType": 1}],
//    "edges": [{"id": 1, "from": 1, "to": 2, "speed": 1, "type": 0, "door": 7}]}
//
// Only the ids, "from" and "to" are required. A node with a "chargeType" is a charger, an edge
// with a "door" passes the door of that type id, and edges can be travelled both ways.
#pragma once

#include <rapidjson/document.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graph/route.hpp"
#include "sim/robot.hpp"

namespace mervick::sim {

// The front ends name a map by its name or by its folder.
std::string mapName(std::string folder);
std::optional<Pose> readPose(const rapidjson::Value& pose, const std::string& map);
Pose poseOf(const NodesData& node);
NodesData nodeAt(const Pose& pose, int id);
double distance(const Pose& from, const Pose& to);

struct Site {
  struct Node {
    NodesData record;
    bool isCharger = false;
  };
  struct Edge {
    EdgesData record;
    int from = 0;
    int to = 0;
    std::optional<int> door;
  };
  struct Path {
    std::vector<int> nodes;
    double length = 0;
  };

  static std::optional<Site> read(const rapidjson::Value& graph);

  // The shortest path to every node that can be reached, entering at the node nearest to `start`.
  std::map<int, Path> pathsFrom(const Pose& start) const;

  // The route from `start`, which is its node 0, along `path`. False where no edge joins two nodes.
  bool slice(const Pose& start, const std::vector<int>& path, Tasks& route) const;

  std::map<int, Node> nodes;
  std::vector<Edge> edges;
};

}  // namespace mervick::sim
