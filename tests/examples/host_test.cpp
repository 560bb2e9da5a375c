#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "support/child_process.hpp"
#include "support/peer.hpp"
#include "support/rig.hpp"

namespace mervick::test {
namespace {

using testing::HasSubstr;

// The parameter tells whether the sport service is present.
class Host : public testing::TestWithParam<bool> {};

TEST_P(Host, ServesItsInputAndShutsDownInTheMiddleOfAPatrol) {
  std::optional<Peer> peer;
  if (GetParam()) peer.emplace();
  const TempDir data;
  ChildProcess host(
      {MERVICK_HOST, "--data", data.path(), "--domain", std::to_string(leasedDomain())},
      ChildProcess::Errors::kMerge);
  const auto write = [](const std::string& path) {
    return "fileWriteFun " + request(R"("params":"x","address":)" + jsonString(path));
  };
  for (const std::string& line :
       Strings{"noSuchFun {}", "", "nodeNavFun " + Rig::toNode(2), "wait task_result",
               write(data / "a.txt"), write(data / "../a.txt"),
               "cyclesNavFun " + Rig::patrol("[1,3]", 1000), "wait cycle_result"}) {
    host.write(line + "\n");
  }
  host.closeInput();

  const std::string output = host.readAll();
  EXPECT_EQ(host.wait(), 0) << output;
  EXPECT_THAT(output, HasSubstr("unknown handler: noSuchFun\n"));
  EXPECT_THAT(output, HasSubstr(taskResult(0, "", 2) + "\n"));
  EXPECT_EQ(readFile(data / "a.txt"), "x");
  EXPECT_THAT(output, HasSubstr("\nreply 11 " + failure(11, 12, "The directory is illegal.").text));
  EXPECT_THAT(output, HasSubstr(R"("info":"Executing.")"));
  EXPECT_THAT(output, HasSubstr(R"("curState":1)"));
}

INSTANTIATE_TEST_SUITE_P(SportService, Host, testing::Bool(), testing::PrintToStringParamName());

}  // namespace
}  // namespace mervick::test
