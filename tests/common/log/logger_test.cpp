#include "brelvok/common/log/logger.hpp"

#include <sys/wait.h>

#include <iomanip>
#include <thread>

#include "brelvok/common/log/log_store.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/time/time_tool.hpp"
#include "common/log/fixtures.hpp"

namespace brelvok::common {
namespace {

struct RecordingStore : LogStore {
  void Append(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

class LoggerTest : public ::testing::Test {
 protected:
  template <typename... Values>
  std::string Line(const Values&... values) {
    logger_.Log(kLogWarning, values...);
    return store_->lines.back();
  }

  // The ids of the calling thread, as they stand in a line.
  static std::string Ids() {
    return "[" + std::to_string(getpid()) + "] [" + std::to_string(OsHelper::GetTid()) + "]";
  }

  const std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>();
  Logger logger_{kLogWarning, store_};
};

TEST_F(LoggerTest, ALineCarriesTheTimeOfItsCall) {
  // Until the second changes, which a stale time stamp would miss.
  const std::string firstSecond = GetTimeMillisecondString().substr(0, 19);
  EXPECT_TRUE(eventually([&] {
    const std::string before = GetTimeMillisecondString();
    const std::string line = Line("domainId:", 0u);
    const std::string stamp = line.substr(1, before.size());
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, GetTimeMillisecondString());
    EXPECT_EQ(line, "[" + stamp + "] [WARNING] " + Ids() + " domainId:0\n");
    return before.substr(0, 19) != firstSecond;
  }));
}

TEST_F(LoggerTest, ALineCarriesTheIdsOfItsThreadAlsoAfterAFork) {
  EXPECT_THAT(Line(), EndsWith(Ids() + " \n"));

  const pid_t child = fork();
  if (child == 0) _exit(Line().find(Ids()) == std::string::npos ? 1 : 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);

  std::thread([&] { EXPECT_THAT(Line(), HasSubstr(Ids())); }).join();
}

TEST_F(LoggerTest, ValuesLookAsAFixedStreamWritesThem) {
  const auto check = [&](const auto&... values) {
    std::ostringstream expected;
    expected << Ids() << ' ' << std::fixed << std::setprecision(6);
    (expected << ... << values) << '\n';
    EXPECT_THAT(Line(values...), EndsWith(expected.str()));
  };
  check("text", std::string("a\0b", 3), std::string_view("view"), 'c', true, short{-1});
  check(INT64_MIN, UINT64_MAX, INT32_MIN, UINT32_MAX);
  check(1.5, 0.1f, -0.0, 0.0000005, 2.5e-7, -std::numeric_limits<double>::max());
  check(std::nan(""), -HUGE_VAL, std::string(1'000, 'x'));
  check(uint8_t{'A'}, 1.5L, std::filesystem::path("p"), std::hex, 255, std::setprecision(1), 0.25);
  check(uint8_t{'A'}, 255, 0.25);  // The manipulators of the line before are forgotten.

  EXPECT_THAT(Line("a", static_cast<const char*>(nullptr), "b"), EndsWith(" ab\n"));
}

struct NeverFormatted {
  friend std::ostream& operator<<(std::ostream& os, NeverFormatted) {
    ADD_FAILURE() << "a filtered line was formatted";
    return os;
  }
};

TEST_F(LoggerTest, FiltersBeforeItFormats) {
  logger_.Log(kLogInfo, NeverFormatted());
  logger_.Log(8, NeverFormatted());
  Logger(kLogAll, nullptr).Log(-1, NeverFormatted());
  EXPECT_FAILURE(logger_.Log(-1, "x"), CommonException, "unknown log level");
  logger_.Log(kLogError, "x");
  EXPECT_THAT(store_->lines, ElementsAre(HasSubstr("] [ERROR] [")));
}

TEST(LogWords, AreComparedExactly) {
  const char* const levels[] = {"NONE",    "CRIT", "FATAL", "ERROR",
                                "WARNING", "INFO", "DEBUG", "ALL"};
  for (int level = 0; level < 8; ++level) {
    EXPECT_EQ(GetLogLevel(levels[level]), level);
    EXPECT_STREQ(GetLogLevelDesc(level), levels[level]);
  }
  const std::pair<const char*, int> types[] = {{"FILEASYNC", 0}, {"ASYNCFILE", 0}, {"ASYNC", 0},
                                               {"FILE", 1},      {"STDOUT", 2},    {"STDERR", 3}};
  for (const auto& [word, type] : types) EXPECT_EQ(GetLogStoreType(word), type);

  EXPECT_FAILURE(GetLogLevel("info"), CommonException, "unknown log level desc:info");
  EXPECT_FAILURE(GetLogLevelDesc(8), CommonException, "unknown log level");
  EXPECT_FAILURE(GetLogStoreType("file"), CommonException, "unknown log store type desc:file");
}

TEST(LogPolicies, DumpThemselves) {
  const CapturedOutput out(STDOUT_FILENO);
  LogPolicy("/a", kLogInfo, "s").Dump();
  LogStorePolicy().Dump();
  LogStorePolicy("s", kLogStoreFile, 3, 4, 5, 6, "f", "d").Dump();
  EXPECT_EQ(out.text(),
            "LogPolicy: { Tag:/a, Level:5, Store:s }\n"
            "LogStorePolicy: { Name:, Type:2, MaxFileNumber:2, MaxFileSize:104857600, "
            "WriteInter:100000, CpuId:-1, FileName:, Directory:}\n"
            "LogStorePolicy: { Name:s, Type:1, MaxFileNumber:3, MaxFileSize:4, "
            "WriteInter:5, CpuId:6, FileName:f, Directory:d}\n");
}

}  // namespace
}  // namespace brelvok::common
