#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/peer.hpp"
#include "support/rig.hpp"

namespace mervick::test {
namespace {

namespace fs = std::filesystem;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

ChildProcess startHost(const Strings& options = {},
                       ChildProcess::Errors errors = ChildProcess::Errors::kInherit,
                       ChildProcess::Input input = ChildProcess::Input::kStream) {
  Strings command = {MERVICK_HOST, "--domain", std::to_string(leasedDomain())};
  command.insert(command.end(), options.begin(), options.end());
  return ChildProcess(command, errors, input);
}

bool isAnswer(const std::string& line) {
  for (const char* form : {"reply ", "waited ", "unmet ", "unknown "}) {
    if (line.rfind(form, 0) == 0) return true;
  }
  return false;
}

// Reads up to the next answer. Gives all that it read, each line with its line end.
std::string readAnswer(ChildProcess& host) {
  std::string read;
  for (std::optional<std::string> output; !output || !isAnswer(*output);) {
    output = host.readLine();
    if (!output) throw std::runtime_error("the host ended before it answered");
    read += *output + "\n";
  }
  return read;
}

// Sends one line and reads up to its answer.
std::string send(ChildProcess& host, const std::string& line) {
  host.write(line + "\n");
  return readAnswer(host);
}

// The lines of `output`, without their line ends.
Strings linesOf(const std::string& output) {
  Strings lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The answers and the events among all that the host prints until it ends, each event from its
// "errorCode" on, as events() gives it.
Strings answersAndEventsOf(ChildProcess& host) {
  Strings kept;
  for (const std::string& line : linesOf(host.readAll())) {
    if (line.rfind("event ", 0) == 0) {
      kept.push_back("event " + line.substr(line.find(R"("errorCode")")));
    } else if (isAnswer(line)) {
      kept.push_back(line);
    }
  }
  return kept;
}

std::string fileWrite(const std::string& path) {
  return "fileWriteFun " + request(R"("params":"x","address":)" + jsonString(path));
}

// The parameter tells whether the sport service is present.
class Host : public testing::TestWithParam<bool> {};

TEST_P(Host, ServesItsInputAndShutsDownInTheMiddleOfAPatrol) {
  std::optional<Peer> peer;
  if (GetParam()) peer.emplace();
  const TempDir data;
  ChildProcess host = startHost({"--data", data.path()}, ChildProcess::Errors::kMerge);
  std::string output;
  for (const std::string& line :
       Strings{"nodeNavFun " + Rig::toNode(2), "wait task_result", fileWrite(data / "a.txt"),
               fileWrite(data / "../a.txt"), "cyclesNavFun " + Rig::patrol("[1,3]", 1000),
               "wait cycle_result"}) {
    output += send(host, line);
  }
  host.closeInput();

  output += host.readAll();
  EXPECT_EQ(host.wait(), 0) << output;
  EXPECT_THAT(output, HasSubstr(taskResult(0, "", 2) + "\n"));
  EXPECT_THAT(output, HasSubstr("\nwaited task_result\n"));
  EXPECT_EQ(readFile(data / "a.txt"), "x");
  EXPECT_THAT(output, HasSubstr("\nreply 11 " + failure(11, 12, "The directory is illegal.").text));
  EXPECT_THAT(output, HasSubstr(R"("info":"Executing.")"));
  EXPECT_THAT(output, HasSubstr("\nwaited cycle_result\n"));
  EXPECT_THAT(output, HasSubstr(R"("curState":1)"));
}

INSTANTIATE_TEST_SUITE_P(SportService, Host, testing::Bool(), testing::PrintToStringParamName());

TEST(HostInput, RunsAPipedScriptInOrderThoughItsInputEndsAtOnce) {
  const std::string toNode2 = "nodeNavFun " + Rig::toNode(2);
  const std::string toNode1 = "nodeNavFun " + Rig::toNode(1);
  const std::string arrived = "waited task_result";
  for (const auto& [script, expected] : std::vector<std::pair<Strings, Strings>>{
           {{toNode2, "wait task_result"}, {"event " + taskResult(0, "", 2), arrived}},
           {{toNode2, "wait task_result", toNode1, "wait task_result"},
            {"event " + taskResult(0, "", 2), arrived, "event " + taskResult(0, "", 1), arrived}},
       }) {
    ChildProcess host = startHost();
    for (const std::string& line : script) host.write(line + "\n");
    host.closeInput();
    // A route's reply and its event come in either order.
    Strings replies, others;
    for (const std::string& line : answersAndEventsOf(host)) {
      (line.rfind("reply ", 0) == 0 ? replies : others).push_back(line);
    }
    EXPECT_EQ(host.wait(), 0);
    EXPECT_THAT(replies, Each(StartsWith("reply 0 ")));
    EXPECT_EQ(replies.size(), script.size() / 2);  // one for each route, which its wait follows
    EXPECT_THAT(others, ElementsAreArray(expected));
  }
}

TEST(HostInput, EndsAPipedWaitThatNothingMeetsAtTheLimitOnItsLine) {
  ChildProcess host = startHost();
  host.write("wait cycle_result 0.1\n");
  EXPECT_EQ(host.readLine(), "unmet cycle_result");
  EXPECT_EQ(send(host, "stopControlFun {}"),
            "reply 0 " + success("Stop control successful.").text + "\n");
  EXPECT_EQ(host.wait(), 0);
}

TEST(HostInput, AnswersALineTypedAtATerminalDuringAWaitAndEndsAWaitWithItsInput) {
  ChildProcess host = startHost({}, ChildProcess::Errors::kInherit, ChildProcess::Input::kTerminal);
  const std::string farAway = request(R"("targetPose":{"x":-50,"y":0},"mode":0,"speed":0.1)");
  EXPECT_THAT(send(host, "poseNavFun " + farAway), StartsWith("reply 0 "));
  // Limits beyond the test's patience, so that only what is typed next can end these waits.
  host.write("wait task_result 3600\n");
  EXPECT_EQ(send(host, "stopControlFun {}"), "unmet task_result\n");
  std::string output = readAnswer(host);
  EXPECT_THAT(output, EndsWith("reply 0 " + success("Stop control successful.").text + "\n"));
  output += send(host, "wait task_result 3600");
  EXPECT_THAT(output, HasSubstr(taskResult(15, "Task active interruption.", 9999) + "\n"));
  EXPECT_THAT(output, EndsWith("\nwaited task_result\n"));
  host.write("wait cycle_result 3600\n");
  host.closeInput();
  EXPECT_THAT(answersAndEventsOf(host), ElementsAre("unmet cycle_result"));
  EXPECT_EQ(host.wait(), 0);
}

TEST(HostInput, AnswersEveryLineWithOneLineOnStandardOutput) {
  const std::string help = "; see mervick_host --help";
  const std::string huge(5 << 20, 'x');
  const std::string cut = std::string(64, 'x') + "...";
  std::string euros;
  while (euros.size() < 100) euros += "\u20ac";
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"noSuchFun {}", R"(unknown handler "noSuchFun")" + help},
      {"", R"(unknown handler "")" + help},
      {"help", R"(unknown handler "help")" + help},
      {"stopControlFun{}", R"(unknown handler "stopControlFun{}")" + help},
      {huge + " {}", R"(unknown handler ")" + cut + '"' + help},
      {euros, R"(unknown handler ")" + euros.substr(0, 63) + R"(...")" + help},
      {"wait", R"(unknown event type "")" + help},
      {"wait task", R"(unknown event type "task")" + help},
      {"wait task 1", R"(unknown event type "task")" + help},
      {"wait " + huge, R"(unknown event type ")" + cut + '"' + help},
      {"wait task_result 0", "unmet task_result"},
      {"wait cycle_result 0.01", "unmet cycle_result"},
      {"wait task_result x", R"(unknown wait limit "x")" + help},
      {"wait task_result -1", R"(unknown wait limit "-1")" + help},
      {"wait task_result 1 2", R"(unknown wait limit "1 2")" + help},
      {"wait task_result " + huge, R"(unknown wait limit ")" + cut + '"' + help},
      {"stopControlFun {}", "reply 0 " + success("Stop control successful.").text},
  };
  ChildProcess host = startHost();
  Strings expected;
  for (const auto& [line, answer] : answers) {
    host.write(line + "\n");
    expected.push_back(answer);
  }
  host.closeInput();
  EXPECT_THAT(linesOf(host.readAll()), ElementsAreArray(expected));
  EXPECT_EQ(host.wait(), 0);
}

TEST(HostInput, NamesTheFolderThatItServesOnStandardError) {
  const TempDir given;
  const std::string prefix = "mervick_host: serving the files under ";
  // A relative folder is named as the absolute one; the host shares the test's working folder.
  for (const std::optional<std::string>& data :
       {std::optional<std::string>(fs::relative(given.path()).string()),
        std::optional<std::string>()}) {
    ChildProcess host =
        startHost(data ? Strings{"--data", *data} : Strings{}, ChildProcess::Errors::kMerge);
    std::optional<std::string> line;
    while ((line = host.readLine()) && line->rfind(prefix, 0) != 0) {
    }
    ASSERT_TRUE(line);
    const fs::path served = line->substr(prefix.size());
    EXPECT_TRUE(served.is_absolute()) << served;
    if (data) {
      EXPECT_TRUE(fs::equivalent(served, given.path())) << served;
    }
    EXPECT_THAT(linesOf(send(host, fileWrite(served / "a.txt"))).back(), StartsWith("reply 0 "));
    EXPECT_EQ(readFile(served / "a.txt"), "x");
    EXPECT_EQ(host.wait(), 0);
    // The temporary folder is deleted at the end.
    EXPECT_EQ(fs::exists(served), data.has_value()) << served;
  }
}

TEST(HostInput, GivesItsUsageForHelpAndForABadOption) {
  struct Case {
    Strings options;
    int status;
  };
  for (const auto& [options, status] :
       {Case{{"--help"}, 0}, Case{{"--data"}, 2}, Case{{"--domain", "x"}, 2}, Case{{"-h"}, 2},
        // Beyond the domains whose ports Cyclone can open.
        Case{{"--domain", "233"}, 2}, Case{{"--domain", "-1"}, 2}}) {
    // Help goes to standard output, the usage for a bad option to standard error.
    ChildProcess host = startHost(
        options, status == 0 ? ChildProcess::Errors::kInherit : ChildProcess::Errors::kMerge);
    const std::string output = host.readAll();
    EXPECT_EQ(host.wait(), status) << options[0];
    for (const char* part : {"Usage: mervick_host", "HANDLER JSON", "wait TYPE [SECONDS]",
                             "examples/handlers.hpp", "docs/commands.md"}) {
      EXPECT_THAT(output, HasSubstr(part)) << options[0];
    }
  }
}

// The peer is what a person runs beside the host to play the wireless controller.
TEST(PeerCommandLine, GivesItsUsageForHelpAndNamesABadArgument) {
  ChildProcess help({MERVICK_PEER, "--help"});
  const std::string usage = help.readAll();
  EXPECT_EQ(help.wait(), 0);
  for (const char* part : {"Usage: mervick_peer DOMAIN|lease", "hold LX LY RX RY KEYS", "256"}) {
    EXPECT_THAT(usage, HasSubstr(part));
  }

  struct Case {
    Strings arguments;
    std::string complaint;
  };
  for (const auto& [arguments, complaint] : {
           Case{{"x"}, "bad argument: x"},
           Case{{"--domain", "5"}, "bad argument: --domain"},
           Case{{}, "missing DOMAIN"},
           Case{{"99999999999"}, "bad argument: 99999999999"},
           Case{{"-1"}, "bad argument: -1"},
           Case{{"5x"}, "bad argument: 5x"},
           Case{{"233"}, "bad argument: 233"},  // Cyclone's ports for it would pass 65535.
           Case{{"lease", "xcdr3"}, "bad argument: xcdr3"},
           Case{{"lease", "xcdr2", "x"}, "bad argument: x"},
       }) {
    Strings command = {MERVICK_PEER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess peer(command, ChildProcess::Errors::kMerge);
    EXPECT_EQ(peer.readAll(), "mervick_peer: " + complaint + "\n\n" + usage) << complaint;
    EXPECT_EQ(peer.wait(), 2) << complaint;
  }
}

}  // namespace
}  // namespace mervick::test
