// The front ends between JSON requests and the host's planner. They keep no state and load the
// graph anew for each request, so any number of threads may call them.
#pragma once

#include <string>

#include "graph/route.hpp"

// Every operation replaces `out` with its reply and returns true when that reply is a success. A
// failure leaves `tasks` as the planner left it. The planner's exceptions pass, except from a sort.
class GraphWrapper {
 public:
  // To a node of a stored graph, planned afresh or as a re-planning.
  bool topoNav(const std::string& in, std::string& out, Tasks& tasks);
  bool re_topoNav(const std::string& in, std::string& out, Tasks& tasks);
  // To a given charging node, or to the closest one.
  bool chargingNav(const std::string& in, std::string& out, Tasks& tasks);
  // To a free pose.
  bool poseNav(const std::string& in, std::string& out, Tasks& tasks);
  // Along a graph that the request carries.
  bool temporaryNav(const std::string& in, std::string& out, Tasks& tasks);

  static constexpr int kOrderOnly = 0;
  static constexpr int kWithFullPath = 1;

  // Order the task nodes, starting from the current pose or from the first task's node.
  bool taskSortTSP(const std::string& in, std::string& out, int sortMode);
  bool taskFirstnodeSortTSP(const std::string& in, std::string& out, int sortMode);
};
