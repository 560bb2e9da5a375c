// The topological planner of the host's planner library. Each request gets a GraphManager of its
// own, used by one thread; several may be at work at once.
#pragma once

#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/route.hpp"

struct GraphNode {
  int id = 0;
  double roll = 0, pitch = 0, yaw = 0;
  double x = 0, y = 0, z = 0;
  std::vector<int64_t> attributes;
};

struct GraphEdge {
  int from = 0;
  int to = 0;
  double length = 0;
  int id = 0;
  std::vector<int64_t> attributes;
  std::vector<std::array<double, 4>> shape;
};

struct GraphMap {
  // The index of a node in `nodes`; an index outside it for an unknown id.
  int CheakNode(int id) const;

  std::vector<GraphEdge> edges;
  std::vector<GraphNode> nodes;
};

// Operations that return bool return true on success. A pose is a JSON object that should hold
// "x", "y", "z", "q_x", "q_y", "q_z" and "q_w"; it is client input, for the planner to judge.
class GraphManager {
 public:
  using IdLists = std::vector<std::vector<int>>;

  // The goal that stands for the target pose of randtopoNav.
  static constexpr int kTargetPoseNode = 9999;
  // As the only element of an ordering: there is none.
  static constexpr int kNoSortResult = 999;
  static constexpr int kNoChargingNode = -1;

  GraphManager();

  bool loadGraphFromJson(const std::string& topoAddress);
  bool loadGraphFromString(const std::string& request);
  // Prepares poseNavPlanAndSlice, in place of a loaded graph.
  bool randtopoNav(const rapidjson::Value& currentPose, const rapidjson::Value& targetPose,
                   int mode, std::string pcdName);

  int getClosestChargingNode(const rapidjson::Value& currentPose, const std::string& pcdName);

  bool planAndSlice(int goal, const rapidjson::Value& currentPose, const std::string& pcdName,
                    Tasks& tasks, IdLists&, IdLists&);
  bool re_planAndSlice(int goal, const rapidjson::Value& currentPose, const std::string& pcdName,
                       Tasks& tasks, IdLists&, IdLists&);
  bool poseNavPlanAndSlice(int goal, const rapidjson::Value& currentPose,
                           const std::string& pcdName, Tasks& tasks, IdLists&, IdLists&);
  bool re_sliceGraphWithTypeAndSequence(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges,
                                        Tasks& tasks);

  bool sortTasksTSP(std::vector<int> taskIds, double x, double y, double z, double qx, double qy,
                    double qz, double qw, std::string pcdName, std::vector<int>& sorted,
                    std::vector<int>* fullPath, int);
  bool sortTasksTSP(std::vector<int> taskIds, double x, double y, double z, double roll,
                    double pitch, double yaw, std::string pcdName, std::vector<int>& sorted,
                    std::vector<int>* fullPath, int);
  void quaternionToRPY(double qx, double qy, double qz, double qw, double& roll, double& pitch,
                       double& yaw);

  // Set once a graph is loaded. It comes first so that it outlives the planning state.
  std::shared_ptr<GraphMap> graph;

  // The planner library derives what it keeps between calls from this.
  struct PlanningState {
    virtual ~PlanningState() = default;
  };

 private:
  std::unique_ptr<PlanningState> state_;
};
