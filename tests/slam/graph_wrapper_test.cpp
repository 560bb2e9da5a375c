/*
 * Sends JSON requests to a GraphWrapper and compares its reply texts, its log lines and the calls
 * that reach the simulated planner. A test changes some fields of a request that is otherwise
 * accepted, run() passes it to the operation named by a short word, and the outcome is compared
 * with a reply built by a small helper. Starting a run also starts a new recording, so what a test
 * reads afterwards belongs to the latest run. Scripted answers, in contrast, stay in force over
 * several runs until they are replaced or removed.
 */
#include "brelvok/robot/slam/graph_wrapper.hpp"

#include "graph/logging.hpp"
#include "slam/fixture.hpp"

namespace mervick::test {
namespace {

const std::string kPose = R"({"x":0,"y":0,"z":0,"q_x":0,"q_y":0,"q_z":0,"q_w":1})";

using Fields = std::map<std::string, std::string>;

// A request that every operation accepts, with some fields changed or, if empty, left out.
std::string with(Fields changes) {
  // insert() leaves existing keys alone, so the caller's values win over these defaults. A change
  // to "" also keeps its default out, and the loop below then drops the field.
  changes.insert({{"version", "1"},
                  {"topoAddress", jsonString(MERVICK_SITE)},
                  {"nodeId", "3"},
                  {"closestCharing", "false"},
                  {"currentPose", kPose},
                  {"targetPose", R"({"x":1,"y":1})"},
                  {"mode", "5"},
                  {"pcdName", R"("floor1")"},
                  {"taskQueue", "[3,2]"},
                  {"nodes", R"([{"id":4},{"id":5}])"},
                  {"edges", R"([{"id":9,"from":4,"to":5}])"}});
  std::string members;
  for (const auto& [key, value] : changes) {
    // Values are pasted in as raw JSON, so a string must bring its own quotes. This also lets a
    // test break the syntax on purpose, as nodeId "}" does.
    if (!value.empty()) members += (members.empty() ? "\"" : ",\"") + key + "\":" + value;
  }
  return request(members);
}

std::string refusal(int errorCode, const std::string& info) {
  return R"({"succeed":false,"errorCode":)" + std::to_string(errorCode) + R"(,"info":")" + info +
         R"("})";
}

// The charging operation uses this form for codes 200, 201 and 204 but the plain one for 202.
// Texts are compared whole, so the two forms cannot be exchanged.
std::string refusalWithData(int errorCode, const std::string& info) {
  return failure(0, errorCode, info).text;
}

// Takes the members of the data object without the braces around them.
std::string route(const std::string& data) {
  return R"({"succeed":true,"errorCode":0,"info":"Path planning and slicing executed )"
         R"(successfully.","data":{)" +
         data + "}}";
}

std::string ordering(const std::string& data) {
  return R"({"succeed":true,"errorCode":0,"info":"Task sorting executed successfully.","data":{)" +
         data + "}}";
}

class GraphWrapperTest : public testing::Test {
 protected:
  GraphWrapperTest() {
    robot().reset();
    // run() waits for a log line to arrive, so the logger must be started before the first run.
    logging::Logger::getInstance().start();
  }

  // The reply, which must agree with the result. `records` gets the planner's log.
  std::string run(const std::string& operation, const std::string& in, int sortMode = 0) {
    // Without a new recording, the "2 end" of an earlier run could end the wait below too soon.
    robot().startRecording();
    tasks = {};
    // An operation that leaves the reply untouched fails the prefix check below.
    std::string out = "stale";
    // Names not listed here, such as "first", fall through to taskFirstnodeSortTSP. The sort mode
    // matters to the last two operations alone.
    const bool ok = operation == "topo"        ? wrapper.topoNav(in, out, tasks)
                    : operation == "replan"    ? wrapper.re_topoNav(in, out, tasks)
                    : operation == "charging"  ? wrapper.chargingNav(in, out, tasks)
                    : operation == "pose"      ? wrapper.poseNav(in, out, tasks)
                    : operation == "temporary" ? wrapper.temporaryNav(in, out, tasks)
                    : operation == "sort"      ? wrapper.taskSortTSP(in, out, sortMode)
                                               : wrapper.taskFirstnodeSortTSP(in, out, sortMode);
    EXPECT_THAT(out, StartsWith(ok ? R"({"succeed":true)" : R"({"succeed":false)"));

    // Log lines arrive with a delay. This marker is written after the operation returns, so once
    // it is the last record, the operation's own lines are there too. It is removed again before
    // the tests look.
    logging::LogStream(logging::LogLevel::kInfo, "", 0) << "end";
    EXPECT_TRUE(eventually([this] {
      records = argumentsOf("plannerLog");
      return !records.empty() && records.back() == "2 end";
    }));
    records.pop_back();
    return out;
  }

  // One wrapper serves all runs of a test, so a failed request must not spoil the next one.
  GraphWrapper wrapper;
  Tasks tasks;
  Strings records;
};

TEST_F(GraphWrapperTest, MalformedRequestsAreRefusedBeforeAnyPlannerExists) {
  // The fields each operation cannot do without. "first" has no currentPose, since it does not
  // start from the robot's pose, and "temporary" is absent because its failures are worded
  // differently; they are in the table of the next test.
  const std::map<std::string, Strings> keysRead = {
      {"topo", {"topoAddress", "nodeId", "currentPose", "pcdName"}},
      {"replan", {"topoAddress", "nodeId", "currentPose", "pcdName"}},
      {"charging", {"closestCharing", "nodeId", "currentPose", "pcdName", "topoAddress"}},
      {"pose", {"currentPose", "targetPose", "mode", "pcdName"}},
      {"sort", {"version", "topoAddress", "currentPose", "pcdName", "taskQueue"}},
      {"first", {"version", "topoAddress", "pcdName", "taskQueue"}}};
  for (const auto& entry : keysRead) {
    const std::string& operation = entry.first;
    // Charging has its own wording and data form and logs nothing. The others log their start and
    // then one error. For all of them the list of planner calls must stay empty, without even the
    // "GraphManager" entry that a planned route begins with.
    const auto expect = [&](const std::string& in, const char* usual, const char* record,
                            const char* charging) {
      // One of the inputs is a million characters long, so the trace is cut.
      SCOPED_TRACE(operation + " " + in.substr(0, 400));
      if (operation == "charging") {
        EXPECT_EQ(run(operation, in), refusalWithData(200, charging));
        EXPECT_THAT(records, IsEmpty());
      } else {
        EXPECT_EQ(run(operation, in), refusal(200, usual));
        EXPECT_THAT(records, ElementsAre(StartsWith("2 Starting "), record));
      }
      EXPECT_THAT(operations(), IsEmpty());
    };
    // The second text nests a million arrays and must be refused like any other bad syntax, not
    // bring the parser down.
    for (const std::string& in : {std::string("{"), std::string(1000000, '[')}) {
      expect(in, "Invalid input JSON format.", "4 Failed to parse input JSON.",
             "Invalid input JSON format.");
    }
    for (const char* in : {"[1,2]", "{}", R"({"data":[]})"}) {
      expect(in, "Missing 'data' object in input JSON.",
             "4 Missing or invalid 'data' field in input.", "Missing 'data' object in input.");
    }
    for (const std::string& key : entry.second) {
      // The value 5.0 has the wrong type for every key listed: it is no string, object, array or
      // boolean, and a number with a fraction part is not taken as an integer either.
      for (const char* value : {"", "5.0"}) {
        expect(with({{key, value}}), "Invalid or missing fields in 'data' object.",
               "4 Invalid fields in 'data' object.", "Missing or invalid fields in 'data' object.");
      }
    }
  }
}

TEST_F(GraphWrapperTest, EachFailureHasItsReplyAndRecord) {
  const std::string noMap = "Failed to load topology map.";
  const std::string noPath = "Path planning or slicing failed.";
  const std::string badPose = "Invalid fields in 'currentPose' object.";
  const std::string badField = "Invalid or missing fields in 'data' object.";
  const std::string badId = "Task ID must be an integer.";
  const std::string noNode = "Task ID is not a node of the topology map.";
  // Lacks q_w alone. The topo and charging operations accept it as an object and then blame the
  // pose, whereas sort reports it as a bad field.
  const Fields halfPose = {{"currentPose", R"({"x":0,"y":0,"z":0,"q_x":0,"q_y":0,"q_z":0})"}};
  const Fields noFile = {{"topoAddress", R"("/nowhere.json")"}};
  // Two faults at once show which check comes first: sort complains about the ID, first about the
  // map.
  const Fields badIdAndNoFile = {{"topoAddress", R"("/nowhere.json")"},
                                 {"taskQueue", R"([1,"2"])"}};
  // The last record is given without its "4 " level prefix, and an empty one means that nothing
  // was logged. Among the speeds, 1e39 is a valid JSON number but exceeds the largest float, about
  // 3.4e38.
  const struct {
    const char* operation;
    Fields changes;
    std::string reply, lastRecord;
  } cases[] = {
      {"topo", halfPose, refusal(200, badPose), badPose},
      {"topo", noFile, refusal(201, noMap), noMap},
      {"topo", {{"nodeId", "77"}}, refusal(202, noPath), noPath},
      {"replan", {{"nodeId", "77"}}, refusal(202, noPath), "re " + noPath},
      {"charging", halfPose, refusalWithData(200, badPose), ""},
      {"charging", noFile, refusalWithData(201, noMap), ""},
      {"charging",
       {{"closestCharing", "true"}, {"pcdName", R"("elsewhere")"}},
       refusalWithData(204, "No valid charging node found."),
       ""},
      {"charging", {{"nodeId", "77"}}, refusal(202, noPath), noPath},
      {"pose", {{"speed", R"("1")"}}, refusal(200, badField), "Invalid fields in 'data' object."},
      {"pose", {{"speed", "1e39"}}, refusal(200, badField), "Invalid fields in 'data' object."},
      {"pose", {{"targetPose", "{}"}}, refusal(205, noMap), "Failed to load randtopology map."},
      {"pose", {{"currentPose", "{}"}}, refusal(202, noPath), noPath},
      {"temporary",
       {{"nodeId", "}"}},
       refusal(200, "Invalid input JSON format."),
       "Failed to parse input JSON."},
      {"temporary", {{"nodes", ""}}, refusal(201, noMap), noMap},
      {"temporary", {{"edges", "[]"}}, refusal(202, "slicing failed."), "slicing failed."},
      {"sort", halfPose, refusal(200, badField), "Invalid fields in 'data' object."},
      {"sort", badIdAndNoFile, refusal(201, badId), badId},
      {"sort", noFile, refusal(201, noMap), noMap},
      {"first", badIdAndNoFile, refusal(201, noMap), noMap},
      {"first", {{"taskQueue", "[1,2.0]"}}, refusal(201, badId), badId},
      {"first", {{"taskQueue", "[]"}}, refusal(200, badField), "Invalid fields in 'data' object."},
      {"first", {{"taskQueue", "[77]"}}, refusal(201, noNode), noNode},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.operation + with(row.changes));
    EXPECT_EQ(run(row.operation, with(row.changes)), row.reply);
    // With no records, "4 " is compared with "4 " plus the expected text, so this passes for an
    // empty lastRecord and fails for any other.
    EXPECT_EQ(records.empty() ? "4 " : records.back(), "4 " + row.lastRecord);
  }
}

TEST_F(GraphWrapperTest, RoutesAreReportedSliceBySlice) {
  // A slice starts at the node where the one before it ended, here 3, and has one edge fewer than
  // nodes: three edges for 0 to 3, then one for 3 to 4.
  const std::string reply = route(R"("track":[[0,1,2,3],[3,4]],"edgelist":[[0,12,23],[34]])");
  for (const auto& [operation, name] : Fields{{"topo", "topoNav"}, {"replan", "re_topoNav"}}) {
    EXPECT_EQ(run(operation, with({{"nodeId", "4"}})), reply);
    EXPECT_THAT(records, ElementsAre("2 Starting " + name + " function.",
                                     "2 Loading topology map from: " MERVICK_SITE,
                                     "2 Performing path planning and slicing.",
                                     "2 Serializing output JSON.", "2 Final Output JSON: " + reply,
                                     "2 " + name + " function completed successfully."));
  }
  // The request's own graph has nodes 4 and 5 joined by edge 9. The route puts node 0 in front,
  // linked by an edge numbered 0.
  EXPECT_EQ(run("temporary", with({})), route(R"("track":[[0,4,5]],"edgelist":[[0,9]])"));
  EXPECT_THAT(records.back(), StartsWith("2 Final Output JSON: "));

  // A plan without slices is still a success and gives empty arrays, not an error.
  answer("planAndSlice", {});
  EXPECT_EQ(run("topo", with({})), route(R"("track":[],"edgelist":[])"));
}

TEST_F(GraphWrapperTest, ChargingGoesToTheNamedOrTheClosestNode) {
  run("charging", with({}));
  EXPECT_THAT(argumentsOf("planAndSlice"), ElementsAre("3 floor1"));
  // The request still names node 3, but the closest charging node, 7, takes precedence.
  run("charging", with({{"closestCharing", "true"}}));
  EXPECT_THAT(argumentsOf("planAndSlice"), ElementsAre("7 floor1"));
  EXPECT_EQ(tasks.slices.back().mode, "normalCharging");
}

TEST_F(GraphWrapperTest, PoseRoutesCarryTheSpeedOnEveryEdge) {
  // Two slices, so that a speed set on just the first one would be noticed.
  answer("poseNavPlanAndSlice", {0, "", {{slice("Normal", {0, 1, 2}), slice("Door", {2, 9999})}}});
  // An empty field leaves the speed out, which gives 0.4. The integer 2 is accepted as well as a
  // fraction.
  for (const auto& [field, speed] : {std::pair{"", 0.4f}, {"2", 2.0f}}) {
    run("pose", with({{"speed", field}}));
    EXPECT_THAT(operations(), ElementsAre("GraphManager", "randtopoNav 5 floor1",
                                          "poseNavPlanAndSlice 9999 floor1"));
    // Without this check, an empty plan would pass the loop below unexamined.
    ASSERT_EQ(tasks.slices.size(), 2u);
    for (const Task& planned : tasks.slices) {
      EXPECT_THAT(planned.edges, testing::Each(testing::Field(&EdgesData::speed, speed)));
    }
  }
}

TEST_F(GraphWrapperTest, OrderingStartsFromThePoseOrFromTheFirstTask) {
  // A half turn about the vertical axis: q_z is 1 and q_w is 0, which makes a yaw of pi.
  const std::string in =
      with({{"currentPose", R"({"x":0.01,"y":0.02,"z":0,"q_x":0,"q_y":0,"q_z":1,"q_w":0})"}});
  const std::string fromPose = ordering(R"("sortResult":[2,3],"fullPath":[1,2,3])");
  EXPECT_EQ(run("sort", in, 0), fromPose);
  EXPECT_THAT(argumentsOf("sortTasksTSP"), ElementsAre("0.01 0.02 0 0 0 1 0 floor1"));
  EXPECT_THAT(records, ElementsAre("2 Starting taskSort function.", "2 Performing task sorting.",
                                   "2 Serializing output JSON.", "2 Final Output JSON: " + fromPose,
                                   "2 taskSort function completed successfully."));
  // Mode 0 hands the planner the quaternion, seven numbers in all. Mode 1 hands it three angles
  // instead, so "0 0 1 0" becomes "0 0 3.14159".
  EXPECT_EQ(run("sort", in, 1), fromPose);
  EXPECT_THAT(argumentsOf("sortTasksTSP"), ElementsAre("0.01 0.02 0 0 0 3.14159 floor1"));

  // The first task, 3, stays in front although sort would put 2 there. The full path is added in
  // mode 1 alone, and the start passed on is 0.4 0 0, not the pose in the request.
  EXPECT_EQ(run("first", in, 0), ordering(R"("sortResult":[3,2])"));
  EXPECT_EQ(run("first", in, 1), ordering(R"("sortResult":[3,2],"fullPath":[3,2])"));
  EXPECT_THAT(argumentsOf("sortTasksTSP"), ElementsAre("0.4 0 0 0 0 0 floor1"));
}

TEST_F(GraphWrapperTest, AFailedSortIsNeverASuccess) {
  const std::string empty = refusal(203, "Empty task sorting result.");
  for (const char* operation : {"sort", "first"}) {
    SCOPED_TRACE(operation);
    // Removes the exception that the previous operation's last step left scripted.
    unscript("sortTasksTSP");
    // Mode 2 is neither of the two known modes and yields an empty result.
    EXPECT_EQ(run(operation, with({}), 2), empty);
    refuse("sortTasksTSP");
    EXPECT_EQ(run(operation, with({})), empty);
    // A lone 999 that answers the queue [3,2] counts as a failed sort.
    answer("sortTasksTSP", {0, "", {}, {999}});
    EXPECT_EQ(run(operation, with({})), empty);
    EXPECT_EQ(records.back(), "4 Task sorting returned empty result.");
    // An exception must end inside the wrapper, as a reply that carries data, unlike the empty
    // results above.
    throwFrom("sortTasksTSP");
    EXPECT_EQ(run(operation, with({})), refusalWithData(203, "Task sorting failed."));
    EXPECT_EQ(records.back(), "4 Exception occurred during task sorting: scripted");
  }
}

TEST_F(GraphWrapperTest, Node999AloneIsARealOrdering) {
  const TempDir directory;
  // Here 999 is a real node and the whole queue, so the same single number must pass as a result.
  writeFile(directory / "graph.json", R"({"nodes":[{"id":999}],"edges":[]})");
  EXPECT_EQ(run("first", with({{"topoAddress", jsonString(directory / "graph.json")},
                               {"taskQueue", "[999]"}})),
            ordering(R"("sortResult":[999])"));
}

}  // namespace
}  // namespace mervick::test
