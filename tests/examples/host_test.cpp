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
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

ChildProcess startHost(const Strings& options = {},
                       ChildProcess::Errors errors = ChildProcess::Errors::kInherit) {
  Strings command = {MERVICK_HOST, "--domain", std::to_string(leasedDomain())};
  command.insert(command.end(), options.begin(), options.end());
  return ChildProcess(command, errors);
}

bool isAnswer(const std::string& line) {
  for (const char* form : {"reply ", "waited ", "unmet ", "unknown "}) {
    if (line.rfind(form, 0) == 0) return true;
  }
  return false;
}

// Sends one line and reads up to its answer. Gives all that it read, each line with its line end.
std::string send(ChildProcess& host, const std::string& line) {
  host.write(line + "\n");
  std::string read;
  for (std::optional<std::string> output; !output || !isAnswer(*output);) {
    output = host.readLine();
    if (!output) throw std::runtime_error("the host ended before it answered " + line);
    read += *output + "\n";
  }
  return read;
}

// The lines of `output`, without their line ends.
Strings linesOf(const std::string& output) {
  Strings lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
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

TEST(HostInput, AnswersAStopTypedDuringAWaitThatNothingMeetsAndEndsWithItsInput) {
  ChildProcess host = startHost();
  host.write("wait task_result\n");
  host.write("stopControlFun {}\n");
  EXPECT_EQ(host.readLine(), "unmet task_result");
  EXPECT_EQ(host.readLine(), "reply 0 " + success("Stop control successful.").text);
  host.write("wait cycle_result\n");
  host.closeInput();
  EXPECT_EQ(host.readAll(), "unmet cycle_result\n");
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
      {"wait " + huge, R"(unknown event type ")" + cut + '"' + help},
      {"wait task_result", "unmet task_result"},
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
       {Case{{"--help"}, 0}, Case{{"--data"}, 2}, Case{{"--domain", "x"}, 2}, Case{{"-h"}, 2}}) {
    // Help goes to standard output, the usage for a bad option to standard error.
    ChildProcess host = startHost(
        options, status == 0 ? ChildProcess::Errors::kInherit : ChildProcess::Errors::kMerge);
    const std::string output = host.readAll();
    EXPECT_EQ(host.wait(), status) << options[0];
    for (const char* part : {"Usage: mervick_host", "HANDLER JSON", "wait TYPE",
                             "examples/handlers.hpp", "docs/commands.md"}) {
      EXPECT_THAT(output, HasSubstr(part)) << options[0];
    }
  }
}

}  // namespace
}  // namespace mervick::test
