/*
 * Turns JSON requests for routes and task orders into calls on a GraphManager and writes the JSON
 * replies. Each public method hands its steps to answer(): they read the request, prepare a graph,
 * plan or sort, and return the success text, while a step that fails throws a Refusal, which
 * answer() turns into the failure text and a false result. The GraphManager is local to the call,
 * so no graph carries over from one request to the next. The route methods also fill the caller's
 * Tasks, which holds more than the ids put into the reply.
 */
#include "brelvok/robot/slam/graph_wrapper.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "brelvok/robot/slam/error_codes.hpp"
#include "common/json/parse.hpp"
#include "graph/graph_manager.hpp"
#include "graph/logging.hpp"
#include "slam/json_text.hpp"

using namespace brelvok::robot::slam;

namespace {

using rapidjson::Value;

// Used by poseNav when the request has no "speed".
constexpr double kDefaultPoseSpeed = 0.4;
// The order matters as well as the names: taskSortTSP reads the values into an array in this order
// and unpacks it as position, then quaternion with w last.
constexpr std::array kPoseKeys = {"x", "y", "z", "q_x", "q_y", "q_z", "q_w"};

// As a default argument, __builtin_LINE() is evaluated where the function is called, so the log
// shows the caller's line and not this one.
void logProgress(const std::string& text, int line = __builtin_LINE()) {
  logging::LogStream(logging::LogLevel::kInfo, __FILE__, line) << text;
}

void logFailure(const std::string& text, int line = __builtin_LINE()) {
  logging::LogStream(logging::LogLevel::kError, __FILE__, line) << text;
}

// A failure reply. The steps of an operation throw it, and answer() writes it.
struct Refusal {
  int errorCode;
  const char* info;
  // Null means that answer() writes no log line for this refusal.
  const char* logLine = nullptr;
  // Clients know which replies end with an empty "data" and which do not.
  bool hasData = false;
};

constexpr Refusal logged(int errorCode, const char* info) { return {errorCode, info, info}; }
// Leaves logLine null, so the refusal reaches the client without a line in the log.
constexpr Refusal withData(int errorCode, const char* info) {
  return {errorCode, info, nullptr, true};
}

constexpr Refusal kPlanningFailed = logged(error::kPlanning, "Path planning or slicing failed.");
constexpr Refusal kBadTaskId = logged(error::kGraphOrTaskId, "Task ID must be an integer.");
constexpr Refusal kNoOrder = {error::kSorting, "Empty task sorting result.",
                              "Task sorting returned empty result."};

// How an operation turns down a request before any planning.
struct Wording {
  // The two tables below fill these members by position, so changing their order here without
  // changing the tables would swap replies and still compile.
  Refusal notJson, noData, badField, badPose, noGraph;
};

constexpr Wording kUsual = {
    {error::kPlannerInput, "Invalid input JSON format.", "Failed to parse input JSON."},
    {error::kPlannerInput, "Missing 'data' object in input JSON.",
     "Missing or invalid 'data' field in input."},
    {error::kPlannerInput, "Invalid or missing fields in 'data' object.",
     "Invalid fields in 'data' object."},
    logged(error::kPlannerInput, "Invalid fields in 'currentPose' object."),
    logged(error::kGraphOrTaskId, "Failed to load topology map.")};

// A planning failure in chargingNav does not come from this table: planRoute then throws
// kPlanningFailed, which is logged and has no "data".
constexpr Wording kCharging = {
    withData(error::kPlannerInput, "Invalid input JSON format."),
    withData(error::kPlannerInput, "Missing 'data' object in input."),
    withData(error::kPlannerInput, "Missing or invalid fields in 'data' object."),
    withData(error::kPlannerInput, "Invalid fields in 'currentPose' object."),
    withData(error::kGraphOrTaskId, "Failed to load topology map.")};

// Throws a copy, so the refusal may be a temporary built in the argument list.
void require(bool condition, const Refusal& refusal) {
  if (!condition) throw refusal;
}

// Runs `steps`, which give the success reply or throw a Refusal.
template <typename Steps>
bool answer(std::string& out, Steps steps, const char* closingLine = nullptr) {
  // Only a Refusal is caught. Another exception from the steps passes on to the caller, with `out`
  // unchanged because the assignment has not taken place.
  try {
    out = steps();
  } catch (const Refusal& refusal) {
    if (refusal.logLine != nullptr) logFailure(refusal.logLine);
    out = objectText([&](JsonWriter& writer) {
      putVerdict(writer, false, refusal.errorCode, refusal.info);
      if (refusal.hasData) putObject(writer, "data", [](JsonWriter&) {});
    });
    return false;
  }
  logProgress("Final Output JSON: " + out);
  if (closingLine != nullptr) logProgress(closingLine);
  return true;
}

// The "data" object of a request. Reading a field that is missing or mistyped throws.
class Request {
 public:
  // Keeps `wording` by reference, so it must outlive the Request, as kUsual and kCharging do.
  // Parsing comes before the search for "data", which gives broken JSON and a missing object
  // different replies.
  explicit Request(const std::string& text, const Wording& wording = kUsual) : wording_(wording) {
    require(!brelvok::common::ParseJson(text, document_).IsError(), wording_.notJson);
    data_ = findData(document_);
    require(data_ != nullptr, wording_.noData);
  }

  // Looks only for the key, not at the type: a "speed" given as a string passes here and is then
  // refused by number().
  bool has(const char* key) const { return data_->HasMember(key); }
  bool boolean(const char* key) const { return field(*data_, key, &Value::IsBool).GetBool(); }
  // IsInt holds for numbers written as integers that fit in an int: 7 is read, while 7.0 and
  // 3000000000 are refused.
  int integer(const char* key) const { return field(*data_, key, &Value::IsInt).GetInt(); }
  // The reference points into document_, so it must not be used once the Request is gone.
  const Value& object(const char* key) const { return field(*data_, key, &Value::IsObject); }
  const Value& array(const char* key) const { return field(*data_, key, &Value::IsArray); }
  std::string string(const char* key) const {
    return field(*data_, key, &Value::IsString).GetString();
  }
  double number(const char* key) const { return number(*data_, key); }
  double number(const Value& object, const char* key) const {
    return field(object, key, &Value::IsNumber).GetDouble();
  }

  // The values are for the planner to judge.
  void requirePoseKeys(const Value& pose) const {
    for (const char* key : kPoseKeys) require(pose.HasMember(key), wording_.badPose);
  }

 private:
  // Finds a member and tests it with the given Is... method before a getter touches it, since
  // rapidjson's Get... methods have the right type as a precondition. The null test must come
  // first, as the type test dereferences the pointer.
  const Value& field(const Value& object, const char* key, bool (Value::*hasType)() const) const {
    const Value* value = findMember(object, key);
    require(value != nullptr && (value->*hasType)(), wording_.badField);
    return *value;
  }

  const Wording& wording_;
  rapidjson::Document document_;
  const Value* data_ = nullptr;
};

template <typename Items, typename IdOf>
void writeIds(JsonWriter& writer, const Items& items, IdOf idOf) {
  writer.StartArray();
  for (const auto& item : items) writer.Int(idOf(item));
  writer.EndArray();
}

// Writes one inner array per slice, also for a slice without records, so that the same position in
// "track" and "edgelist" means the same slice. Two slices with nodes 4, 5 and 5, 6 give
// [[4,5],[5,6]].
template <typename Records>
void putIdsPerSlice(JsonWriter& writer, const char* key, const Tasks& tasks,
                    Records Task::*records) {
  writer.Key(key);
  writer.StartArray();
  for (const Task& slice : tasks.slices) {
    writeIds(writer, slice.*records, [](const auto& record) { return record.id; });
  }
  writer.EndArray();
}

void putIds(JsonWriter& writer, const char* key, const std::vector<int>& ids) {
  writer.Key(key);
  writeIds(writer, ids, [](int id) { return id; });
}

template <typename WriteData>
std::string successReply(const char* info, WriteData writeData) {
  logProgress("Serializing output JSON.");
  return replyText(true, error::kNone, info, writeData);
}

std::string routeReply(const Tasks& tasks) {
  return successReply("Path planning and slicing executed successfully.", [&](JsonWriter& data) {
    putIdsPerSlice(data, "track", tasks, &Task::nodes);
    putIdsPerSlice(data, "edgelist", tasks, &Task::edges);
  });
}

using PlanAndSlice = decltype(&GraphManager::planAndSlice);

// `plan` picks the planning method among those with the signature of planAndSlice. That signature
// asks for two id lists, whose contents are dropped here; the result is what the planner puts into
// `tasks`.
void planRoute(GraphManager& planner, PlanAndSlice plan, int goal, const Value& pose,
               const std::string& pcdName, Tasks& tasks, const Refusal& failed = kPlanningFailed) {
  logProgress("Performing path planning and slicing.");
  GraphManager::IdLists unusedFirst, unusedSecond;
  require((planner.*plan)(goal, pose, pcdName, tasks, unusedFirst, unusedSecond), failed);
}

bool navigateToNode(const std::string& name, PlanAndSlice plan, const Refusal& failed,
                    const std::string& in, std::string& out, Tasks& tasks) {
  logProgress("Starting " + name + " function.");
  const auto steps = [&] {
    // Must live until planning is over, because `pose` refers into its document. All fields are
    // read before the map is loaded, so a malformed request is refused without loading anything.
    const Request request(in);
    const std::string topoAddress = request.string("topoAddress");
    const int nodeId = request.integer("nodeId");
    const Value& pose = request.object("currentPose");
    const std::string pcdName = request.string("pcdName");
    request.requirePoseKeys(pose);

    logProgress("Loading topology map from: " + topoAddress);
    GraphManager planner;
    require(planner.loadGraphFromJson(topoAddress), kUsual.noGraph);
    planRoute(planner, plan, nodeId, pose, pcdName, tasks, failed);
    return routeReply(tasks);
  };
  // The temporary string lasts until answer() has returned, so the pointer is still valid when the
  // closing line is logged.
  return answer(out, steps, (name + " function completed successfully.").c_str());
}

// One entry of another type refuses the whole queue: [3, 4] gives both ids, [3, "4"] throws. An
// empty queue gives an empty list.
std::vector<int> taskIds(const Value& taskQueue) {
  std::vector<int> ids;
  for (const Value& id : taskQueue.GetArray()) {
    require(id.IsInt(), kBadTaskId);
    ids.push_back(id.GetInt());
  }
  return ids;
}

// True only for a list that holds the marker and nothing else. An empty list, or the marker among
// other ids, does not count as "no result".
bool meansNoResult(const std::vector<int>& ids) {
  return ids == std::vector{GraphManager::kNoSortResult};
}

struct Ordering {
  std::string reply(bool withFullPath) const {
    return successReply("Task sorting executed successfully.", [&](JsonWriter& data) {
      putIds(data, "sortResult", sorted);
      if (withFullPath) putIds(data, "fullPath", fullPath);
    });
  }

  std::vector<int> sorted;
  std::vector<int> fullPath;
};

template <typename Sort>
Ordering sortTasks(int sortMode, Sort sort) {
  logProgress("Performing task sorting.");
  // An unknown mode gets the same reply as an empty result, and `sort` is not called.
  require(sortMode == GraphWrapper::kOrderOnly || sortMode == GraphWrapper::kWithFullPath,
          kNoOrder);
  Ordering ordering;
  // Refusal does not derive from std::exception, so the kNoOrder thrown inside this block passes
  // the handler below and reaches answer() as it is. Standard exceptions are logged here with
  // their own text and become a Refusal without a log line, so they are not logged twice.
  try {
    require(sort(ordering), kNoOrder);
  } catch (const std::exception& exception) {
    logFailure(std::string("Exception occurred during task sorting: ") + exception.what());
    throw withData(error::kSorting, "Task sorting failed.");
  }
  return ordering;
}

template <typename Steps>
bool answerOrdering(std::string& out, Steps steps) {
  logProgress("Starting taskSort function.");
  return answer(out, steps, "taskSort function completed successfully.");
}

}  // namespace

bool GraphWrapper::topoNav(const std::string& in, std::string& out, Tasks& tasks) {
  return navigateToNode("topoNav", &GraphManager::planAndSlice, kPlanningFailed, in, out, tasks);
}

// On a planning failure the client gets the same code and text as from topoNav; only the log line
// differs.
bool GraphWrapper::re_topoNav(const std::string& in, std::string& out, Tasks& tasks) {
  const Refusal failed{error::kPlanning, kPlanningFailed.info,
                       "re Path planning or slicing failed."};
  return navigateToNode("re_topoNav", &GraphManager::re_planAndSlice, failed, in, out, tasks);
}

bool GraphWrapper::chargingNav(const std::string& in, std::string& out, Tasks& tasks) {
  return answer(out, [&] {
    const Request request(in, kCharging);
    const bool toClosest = request.boolean("closestCharing");
    // Required even when "closestCharing" is true, although the value is then replaced by the node
    // the planner finds.
    int goal = request.integer("nodeId");
    const Value& pose = request.object("currentPose");
    const std::string pcdName = request.string("pcdName");
    request.requirePoseKeys(pose);
    const std::string topoAddress = request.string("topoAddress");

    GraphManager planner;
    require(planner.loadGraphFromJson(topoAddress), kCharging.noGraph);
    if (toClosest) {
      goal = planner.getClosestChargingNode(pose, pcdName);
      require(goal != GraphManager::kNoChargingNode,
              withData(error::kNoCharger, "No valid charging node found."));
    }
    planRoute(planner, &GraphManager::planAndSlice, goal, pose, pcdName, tasks);
    return routeReply(tasks);
  });
}

// Reads no "topoAddress": the planner is prepared from the two poses, the mode and `pcdName`
// instead of a map file.
bool GraphWrapper::poseNav(const std::string& in, std::string& out, Tasks& tasks) {
  logProgress("Starting poseNav function.");
  return answer(out, [&] {
    const Request request(in);
    const Value& pose = request.object("currentPose");
    const Value& target = request.object("targetPose");
    const int mode = request.integer("mode");
    const std::string pcdName = request.string("pcdName");
    const auto speed =
        static_cast<float>(request.has("speed") ? request.number("speed") : kDefaultPoseSpeed);
    // Tested after the narrowing, since a finite double can become infinite as a float: 1e300 is
    // refused here.
    require(std::isfinite(speed), kUsual.badField);

    GraphManager planner;
    // The client sees the usual text for a map that cannot be loaded, under a code of its own; the
    // log line names the actual step.
    require(planner.randtopoNav(pose, target, mode, pcdName),
            {error::kPosePreparation, kUsual.noGraph.info, "Failed to load randtopology map."});
    planRoute(planner, &GraphManager::poseNavPlanAndSlice, GraphManager::kTargetPoseNode, pose,
              pcdName, tasks);
    // The planner is not given the speed, so it is set on each edge after planning. It reaches the
    // caller through `tasks` alone, as the reply holds only ids.
    for (Task& slice : tasks.slices) {
      for (EdgesData& edge : slice.edges) edge.speed = speed;
    }
    return routeReply(tasks);
  });
}

bool GraphWrapper::temporaryNav(const std::string& in, std::string& out, Tasks& tasks) {
  logProgress("Starting temporaryNav function.");
  return answer(out, [&] {
    rapidjson::Document document;
    // Parsed only to give broken JSON its own reply. The planner gets the original text below, not
    // this document.
    require(!brelvok::common::ParseJson(in, document).IsError(), kUsual.notJson);

    GraphManager planner;
    require(planner.loadGraphFromString(in), kUsual.noGraph);
    logProgress("Performing path planning and slicing.");
    const GraphMap& graph = *planner.graph;
    // Slices the graph from the request as it stands; no goal or pose is involved.
    require(planner.re_sliceGraphWithTypeAndSequence(graph.nodes, graph.edges, tasks),
            logged(error::kPlanning, "slicing failed."));
    return routeReply(tasks);
  });
}

bool GraphWrapper::taskSortTSP(const std::string& in, std::string& out, int sortMode) {
  return answerOrdering(out, [&] {
    const Request request(in);
    // The value is not used. The call is there for its check, which refuses a missing or
    // non-integer "version".
    request.integer("version");
    const std::string topoAddress = request.string("topoAddress");
    const Value& pose = request.object("currentPose");
    const std::string pcdName = request.string("pcdName");
    const Value& taskQueue = request.array("taskQueue");
    std::array<double, kPoseKeys.size()> start;
    // The route methods only need the pose keys to be present, but here each must be a number,
    // because the sort takes them as doubles.
    std::transform(kPoseKeys.begin(), kPoseKeys.end(), start.begin(),
                   [&](const char* key) { return request.number(pose, key); });
    // Done before the map is loaded, so a bad id is reported ahead of a bad map;
    // taskFirstnodeSortTSP reports them the other way round.
    const std::vector<int> ids = taskIds(taskQueue);

    GraphManager planner;
    require(planner.loadGraphFromJson(topoAddress), kUsual.noGraph);
    const Ordering ordering = sortTasks(sortMode, [&](Ordering& result) {
      const auto [x, y, z, qx, qy, qz, qw] = start;
      // The two modes call different overloads: here the orientation goes in as the four
      // quaternion parts, below as three angles.
      if (sortMode == kOrderOnly) {
        return planner.sortTasksTSP(ids, x, y, z, qx, qy, qz, qw, pcdName, result.sorted,
                                    &result.fullPath, 0);
      }
      double roll = 0, pitch = 0, yaw = 0;
      planner.quaternionToRPY(qx, qy, qz, qw, roll, pitch, yaw);
      return planner.sortTasksTSP(ids, x, y, z, roll, pitch, yaw, pcdName, result.sorted,
                                  &result.fullPath, 0);
    });
    require(!meansNoResult(ordering.sorted), kNoOrder);
    // Gives "fullPath" in both modes, while taskFirstnodeSortTSP gives it only for kWithFullPath.
    return ordering.reply(true);
  });
}

// Starts the order from the stored pose of the first queued node, so the request needs no
// "currentPose".
bool GraphWrapper::taskFirstnodeSortTSP(const std::string& in, std::string& out, int sortMode) {
  return answerOrdering(out, [&] {
    const Request request(in);
    request.integer("version");
    const std::string topoAddress = request.string("topoAddress");
    const std::string pcdName = request.string("pcdName");
    const Value& taskQueue = request.array("taskQueue");
    // ids.front() below needs at least one id.
    require(!taskQueue.Empty(), kUsual.badField);

    GraphManager planner;
    require(planner.loadGraphFromJson(topoAddress), kUsual.noGraph);
    const std::vector<int> ids = taskIds(taskQueue);
    // An id that is not in the map has to be stopped by the range check that follows, before the
    // index is used on `nodes`.
    const int index = planner.graph->CheakNode(ids.front());
    require(index >= 0 && static_cast<size_t>(index) < planner.graph->nodes.size(),
            logged(error::kGraphOrTaskId, "Task ID is not a node of the topology map."));
    // A copy, so the start pose stays the same whatever the sort does to the planner's graph.
    const GraphNode first = planner.graph->nodes[index];

    const Ordering ordering = sortTasks(sortMode, [&](Ordering& result) {
      return planner.sortTasksTSP(ids, first.x, first.y, first.z, first.roll, first.pitch,
                                  first.yaw, pcdName, result.sorted, &result.fullPath, 0);
    });
    // A queue of node 999 alone really sorts to the value that otherwise means "no result".
    require(!meansNoResult(ordering.sorted) || ordering.sorted == ids, kNoOrder);
    return ordering.reply(sortMode == kWithFullPath);
  });
}
