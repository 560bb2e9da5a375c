/*
 * Checks the log system from configuration text to the lines that reach standard output, standard
 * error or log files. Tests of parsing, name lookup and shutdown call the library in process,
 * while those of default configuration, exit, fork and exec run a separate probe program and read
 * what it printed and logged. The log system is state of the whole process, so a new configuration
 * takes effect only after LogFinal has ended the previous one. FileStores repeats its tests for
 * the store types FILE and ASYNC, which must give the same lines.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "brelvok/common/json/json.hpp"
#include "brelvok/common/log/log.hpp"
#include "brelvok/common/log/log_initor.hpp"
#include "common/log/fixtures.hpp"

namespace brelvok::common {
namespace {

namespace fs = std::filesystem;

// One logger, "/" at ALL, on a store with these members.
std::string RootOn(const std::string& store) {
  // The text of `store` is spliced in unchanged, so it has to be a comma-separated list of JSON
  // members. Empty text gives a store "s" without members, which is valid JSON but lacks a Type.
  return R"({"Policy": {"/": {"Level": "ALL", "Store": "s"}}, "Store": {"s": {)" + store + "}}}";
}

const std::vector<std::string> kProbeLines = {"line 0", "line 1", "line 2", "at exit 1.500000",
                                              "fetched at exit"};

class LogSystem : public InTempDir {
 protected:
  // Runs before the destructor of InTempDir, so the log system has ended by the time the base
  // fixture is torn down, even when a test returned early.
  ~LogSystem() override { LogFinal(); }

  static void Configure(const std::string& configuration) {
    // Without this, LogInit would leave an earlier configuration in force.
    LogFinal();
    writeFile("conf.json", configuration);
    LogInit("conf.json", true);
  }

  // What the probe prints.
  static std::string Run(const std::vector<std::string>& command) {
    // With standard error merged in, a test that expects "" also proves that the probe reported no
    // error.
    ChildProcess child(command, ChildProcess::Errors::kMerge);
    EXPECT_EQ(child.wait(), 0);
    return child.readAll();
  }
};

// Lookup goes by whole path segments: "/a/b/c/d" climbs to "/a/b", but "/a/bc" is no descendant of
// it and falls back to "/". Extra slashes in a requested name don't matter, whereas the configured
// key "/slash/" matches nothing, so "/slash/x" is still printed.
TEST_F(LogSystem, ANameResolvesToItsNearestConfiguredAncestor) {
  // Both captures start before Configure, because initialization itself prints the line about the
  // store that is not enabled.
  const CapturedOutput out(STDOUT_FILENO);
  const CapturedOutput errors(STDERR_FILENO);
  Configure(R"({
    "Policy": {
      "/":          {"Level": " info\t", "Store": " out "},
      " /a/b ":     {"Level": "Error", "Store": "err"},
      "/a/b/quiet": {"Level": "NONE", "Store": "unused"},
      "/lost":      {"Level": "ALL", "Store": "OUT"},
      "/slash/":    {"Level": "NONE", "Store": "out"},
      " ":          "not examined"
    },
    "Store": {
      "out":    {"Type": " stdout ", "Other": []},
      "err":    {"Type": "STDERR"},
      "unused": {"Type": "FILE", "FileName": "unused/log"}
    }
  })");
  // The last two names print nothing: "/a/b/quiet" has level NONE, and "/lost" names the store
  // "OUT", which is not "out", since store names keep their case while levels and types don't.
  for (const char* name : {"", "relative", "/a", "/a/bc", "/slash/x", "//a/b/", "/a/b/c/d",
                           "/a/b/quiet/x", "/lost/x"}) {
    GetLogger(name)->Log(kLogError, name);
  }
  GetLogger("/")->Log(kLogDebug, "filtered");
  GetLogger("/a/b")->Log(kLogWarning, "filtered");

  EXPECT_THAT(MessagesOf(out.text()), ElementsAre("log store is not enabled. name:unused", "",
                                                  "relative", "/a", "/a/bc", "/slash/x"));
  EXPECT_THAT(MessagesOf(errors.text()), ElementsAre("//a/b/", "/a/b/c/d"));
  // A store that is named only by a policy of level NONE must not even create its directory.
  EXPECT_FALSE(fs::exists("unused"));
}

TEST_F(LogSystem, ABrokenConfigurationIsPrintedAndGivesNoLogger) {
  const std::string common = "CommonException code:1001, message:";
  const std::string badCast = "BadCastException code:1002, message:";
  // Each pair holds a configuration and the start of its error text. The policies are read before
  // the stores: {"Policy": {"/": {}}} lacks both Level and Store, and Level is what gets reported.
  // Words are trimmed and put in upper case before the lookup, so " loud" appears as LOUD.
  const std::pair<std::string, std::string> cases[] = {
      {"{", "JsonException code:1005, message:parse json error. at offset:1\n"},
      {"[]", badCast + "AnyCast error."},
      {R"({"Store": {}})", common + "log conf find key Policy error\n"},
      {R"({"Policy": {"/": {"Level": "ALL", "Store": "s"}}})",
       common + "log conf find key Store error\n"},
      {R"({"Policy": {"/": {}}})", common + "log policy find key Level error\n"},
      {R"({"Policy": {"/": {"Level": " loud"}}})", common + "unknown log level desc:LOUD\n"},
      {R"({"Policy": {"/": {"Level": "ALL"}}})", common + "log policy find key Store error\n"},
      {RootOn(""), common + "log store find key Type error\n"},
      {RootOn(R"("Type": "tape")"), common + "unknown log store type desc:TAPE\n"},
      {RootOn(R"("Type": "FILE", "FileSize": "1")"),
       badCast + "AnyNumberCast error. not number type\n"},
      {RootOn(R"("Type": "FILE", "FileName": 1)"), badCast + "AnyCast error."},
  };
  for (const auto& [configuration, message] : cases) {
    // A fresh capture for each case keeps the message of the previous one out of the comparison.
    const CapturedOutput out(STDOUT_FILENO);
    Configure(configuration);
    EXPECT_THAT(out.text(), StartsWith("Init log system error. e:Catch " + message));
    EXPECT_EQ(GetLogger("/"), nullptr) << configuration;
  }
}

// A failed or empty initialization counts as the first one too, so the later LogInit with a good
// file changes nothing until LogFinal.
TEST_F(LogSystem, TheFirstConfigurationHoldsUntilLogFinal) {
  writeFile("good.json", RootOn(R"("Type": "STDOUT")"));
  for (const char* withoutLoggers : {"{", "", "null", R"({"Policy": {}, "Store": {}})"}) {
    Configure(withoutLoggers);
    LogInit("good.json", false);
    EXPECT_EQ(GetLogger("/"), nullptr) << withoutLoggers;
  }
  LogFinal();
  // Ending the system twice in a row is allowed and doesn't stop the next LogInit.
  LogFinal();
  LogInit("good.json", false);
  EXPECT_NE(GetLogger("/"), nullptr);
}

// Feeds LogInitor directly, without LogInit. The expected values show the ranges: FileNumber 2 to
// 100, FileSize 4194303 to 10737418240, FileWriteInter 2000 to 1000000. A FileSize of 1 becomes
// 4194303, while 4194304 is kept; CpuId is taken as it is, even -7.
TEST(LogConfiguration, NumbersAreMovedIntoTheirRanges) {
  const auto read = [](const std::string& members) {
    LogInitor initor;
    initor.ParseConf(FromJsonString(RootOn(R"("Type": "FILE")" + members)));
    // Returns a copy of the policy, because `initor` ends with this call.
    return *initor.GetStorePolicies().at(0);
  };
  EXPECT_THAT(read(""), HasFields("s", kLogStoreFile, 2, 104'857'600, 100'000, -1, "", ""));
  EXPECT_THAT(read(R"(, "FileNumber": 1, "FileSize": 1, "FileWriteInter": 1999, "CpuId": -7)"),
              HasFields("s", kLogStoreFile, 2, 4'194'303, 2'000, -7, "", ""));
  EXPECT_THAT(read(R"(, "FileNumber": 101, "FileSize": 2e10, "FileWriteInter": 1000001)"),
              HasFields("s", kLogStoreFile, 100, 10'737'418'240, 1'000'000, -1, "", ""));
  EXPECT_THAT(
      read(R"(, "FileNumber": 3, "FileSize": 4194304, "FileName": " a//b/", "Directory": "/d/")"),
      HasFields("s", kLogStoreFile, 3, 4'194'304, 100'000, -1, "a/b", "/d"));
}

TEST_F(LogSystem, TheSampleConfigurationWorks) {
  LogInit(SAMPLE_CONFIGURATION, false);
  ASSERT_NE(GetLogger("/brelvok/dds/dds_factory_model"), nullptr);
  GetLogger("/brelvok/dds/dds_factory_model")->Log(kLogInfo, "ready");
  // Ending the log system first makes sure that the line is in the file when it is read.
  LogFinal();
  EXPECT_THAT(MessagesOf(readFile("logs/dds.LOG")), ElementsAre("ready"));
}

// A named file that is missing gives no logger even in the mode "stdout"; only an empty name there
// falls back to standard output.
TEST_F(LogSystem, StandardOutputIsTheDefaultOnlyWhenAskedForAndNoFileIsNamed) {
  const std::string probe = copyProgram(LOG_PROBE);
  EXPECT_EQ(MessagesOf(Run({probe, "stdout", ""})), kProbeLines);
  EXPECT_EQ(Run({probe, "stdout", "missing.json"}), "no logger\n");
  EXPECT_EQ(Run({probe, "init", ""}), "no logger\n");
  EXPECT_EQ(Run({probe, "lazy"}), "no logger\n");

  // A default file that can't be parsed leaves the probe without a logger, and the exact match
  // shows that no error is printed in this mode.
  writeFile("default_logconf.json", "{");
  EXPECT_EQ(Run({probe, "lazy"}), "no logger\n");
}

// In Turkish, the capital of "i" is not "I". Both "info" and "file" contain that letter, so
// conversion by the current locale would fail to recognize them as INFO and FILE.
TEST_F(LogSystem, TheWordsAreReadUnderALocaleThatMapsCaseOtherwise) {
  const std::string probe = copyProgram(LOG_PROBE);
  const std::string build =
      "localedef -i tr_TR -f UTF-8 '" + dir_ / "tr_TR.UTF-8" + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build tr_TR.UTF-8";
  writeFile("conf.json", R"({"Policy": {"/": {"Level": "info", "Store": "s"}},
                            "Store": {"s": {"Type": "file", "FileName": "turkish"}}})");

  EXPECT_EQ(Run({probe, "turkish", dir_.path(), "conf.json"}), "");
  EXPECT_THAT(MessagesOf(readFile("turkish.LOG")),
              ElementsAre("at exit 1.500000", "fetched at exit"));
}

class FileStores : public LogSystem, public ::testing::WithParamInterface<const char*> {
 protected:
  static std::string Type() { return std::string(R"("Type": ")") + GetParam() + '"'; }
};

INSTANTIATE_TEST_SUITE_P(Both, FileStores, ::testing::Values("FILE", "ASYNC"),
                         [](const auto& test) { return std::string(test.param); });

// With no file name given, the configuration is found although the working directory is another
// one, and the log is named after the probe's own path.
TEST_P(FileStores, AProcessThatJustExitsLosesNoLine) {
  const std::string probe = copyProgram(LOG_PROBE);
  const std::string configuration = dir_ / "default_logconf.json";
  writeFile(configuration, RootOn(Type()));
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");

  const auto expectEveryLine = [&](const std::string& mode, const std::string& file) {
    EXPECT_EQ(Run({probe, mode, file}), "");
    EXPECT_EQ(MessagesOf(readFile(probe + ".LOG")), kProbeLines) << mode << " " << file;
    // Lines left by one mode would otherwise count in the check of the next.
    fs::remove(probe + ".LOG");
  };
  for (const char* mode : {"lazy", "init", "stdout"}) expectEveryLine(mode, "");
  // The relative target puts the file into "elsewhere" under another name, so only the explicit
  // argument can find it. The log still has to appear beside the probe.
  fs::rename(configuration, "named.json");
  expectEveryLine("init", "named.json");
}

// Parts of a log: the lines of the threads that log "busy T N", by T, and the other messages.
struct ForkLog {
  explicit ForkLog(const std::string& log) {
    for (const std::string& message : MessagesOf(log)) {
      std::istringstream words(message);
      std::string word;
      size_t thread = 0;
      int number = 0;
      // All three words must parse, so "busy 1 5" adds 5 to busy[1], while "child 0 1 0" parses
      // but goes to `others` for its first word. The vector grows to the highest thread seen,
      // which leaves a silent lower thread as an empty list.
      if (words >> word >> thread >> number && word == "busy") {
        busy.resize(std::max(busy.size(), thread + 1));
        busy[thread].push_back(number);
      } else {
        others.push_back(message);
      }
    }
  }

  std::vector<std::vector<int>> busy;
  std::vector<std::string> others;
};

// This toolchain's AddressSanitizer takes no lock of its allocator around a fork, so a child forked
// while another thread allocates can wait for ever on its first allocation, whatever the library
// does. Such forks are left out under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocatorSurvivesForks = false;
#else
constexpr bool kAllocatorSurvivesForks = true;
#endif

// Whether `numbers` are 0, 1, 2 and so on, each once, in any order.
bool CountsFromZero(std::vector<int> numbers) {
  // After sorting, value and index must agree, which finds gaps and repeats alike: {0, 2} fails at
  // index 1 and {0, 1, 1} at index 2. An empty list passes, so callers check the size as well.
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != static_cast<int>(i)) return false;
  }
  return true;
}

TEST_P(FileStores, ALineLoggedBeforeAForkIsWrittenOnceHoweverEitherProcessLeaves) {
  const std::string probe = copyProgram(LOG_PROBE);
  writeFile("conf.json", RootOn(Type() + R"(, "FileName": "log")"));
  const std::vector<std::string> beforeFork = {"line 0", "line 1", "line 2"};
  const std::vector<std::string> atExit = {"at exit 1.500000", "fetched at exit"};
  // "daemon" has no parent that goes on, and moves to "/"; the parent of "busy" logs on two more
  // threads; the child of "handler" ends the log system in a handler that the host registered
  // before it began.
  for (const std::string how : {"main", "thread", "busy", "daemon", "handler"}) {
    if (how == "busy" && !kAllocatorSurvivesForks) continue;
    for (const std::string leave : {"exit", "_exit", "exec"}) {
      std::vector<std::string> command = {probe, "fork", "conf.json", how, leave};
      if (std::string(GetParam()) == "ASYNC") command.push_back("logWriter");
      // A child that leaves by exec lists the log files that it inherited a descriptor on.
      EXPECT_EQ(Run(command), "") << how << " " << leave;

      // The lines from before the fork are expected once, though both processes may hold them
      // unwritten. For "main" with "exit" that makes 3 + 3 + 3 = 9 lines, with "_exit" 6, and for
      // "daemon" with "_exit" just 3.
      std::vector<std::string> expected = beforeFork;
      if (how != "daemon") {
        expected.push_back("parent");
        expected.insert(expected.end(), atExit.begin(), atExit.end());
      }
      // Only exit writes the lines that a child has not written yet.
      if (leave == "exit" && how != "handler") {
        expected.push_back("child");
        expected.insert(expected.end(), atExit.begin(), atExit.end());
      }
      const ForkLog log(readFile("log.LOG"));
      // Parent and child write to the same file with no fixed order between them, so only the set
      // of lines and their counts are compared.
      EXPECT_THAT(log.others, ::testing::UnorderedElementsAreArray(expected))
          << how << " " << leave;
      EXPECT_EQ(log.busy.size(), how == "busy" ? 2u : 0u);
      for (const std::vector<int>& numbers : log.busy) {
        EXPECT_EQ(numbers.size(), 20'000u);
        EXPECT_TRUE(CountsFromZero(numbers));
      }
      fs::remove("log.LOG");
    }
  }
}

TEST_P(FileStores, ForksFromSeveralThreadsWhileOthersLogThroughRotations) {
  if (!kAllocatorSurvivesForks) GTEST_SKIP() << "the allocator does not survive such forks";
  const std::string probe = copyProgram(LOG_PROBE);
  writeFile("conf.json", RootOn(Type() + R"(, "FileName": "log", "FileSize": 1, "FileNumber": 9,
                                              "FileWriteInter": 2000)"));
  EXPECT_EQ(Run({probe, "storm", "conf.json"}), "");

  std::string all;
  // FileNumber 9 means log.LOG and the ages 1 to 8. Not all of them need exist.
  for (int age = 8; age > 0; --age) {
    if (fs::exists("log.LOG." + std::to_string(age)))
      all += readFile("log.LOG." + std::to_string(age));
  }
  const ForkLog log(all + readFile("log.LOG"));
  // Proves that at least two rotations took place, without which the test would say little.
  EXPECT_TRUE(fs::exists("log.LOG.2"));
  ASSERT_EQ(log.busy.size(), 4u);
  for (const std::vector<int>& numbers : log.busy) {
    EXPECT_EQ(numbers.size(), 7'000u);
    EXPECT_TRUE(CountsFromZero(numbers));
  }
  // The children that left by _exit wrote nothing of their own.
  std::vector<std::string> expected = {"line 0", "line 1", "line 2", "at exit 1.500000",
                                       "fetched at exit"};
  // Seven rounds of three forking threads give 21 children that leave by exit, with three lines
  // each: 63 lines besides the five of the probe itself.
  for (int round = 0; round < 7; ++round) {
    for (int thread = 0; thread < 3; ++thread) {
      expected.push_back("child " + std::to_string(round) + " " + std::to_string(thread) + " 0");
      expected.insert(expected.end(), {"at exit 1.500000", "fetched at exit"});
    }
  }
  EXPECT_THAT(log.others, ::testing::UnorderedElementsAreArray(expected));
}

// A Logger pointer obtained before LogFinal stays usable afterwards, but must write nothing, not
// even when the same configuration is started again on the same file.
TEST_P(FileStores, LogFinalSilencesALoggerThatIsStillInUse) {
  const std::string configuration = RootOn(Type() + R"(, "FileName": "log")");
  Configure(configuration);
  Logger* const kept = GetLogger("/");
  std::atomic<int> lines{0};
  std::atomic<bool> isOver{false};
  std::thread user([&] {
    for (; !isOver; ++lines) {
      kept->Log(kLogInfo, "before");
      std::this_thread::yield();
    }
  });
  // The counter rises only after Log has returned, so at least 100 lines were logged before
  // LogFinal. The check of `written` below relies on this.
  EXPECT_TRUE(eventually([&] { return lines > 100; }));
  LogFinal();
  // Read while the other thread is still logging, so a line that slips through after LogFinal
  // makes the final comparison fail.
  const std::string written = readFile("log.LOG");

  Configure(configuration);
  kept->Log(kLogInfo, "after");
  // Must come before join, since the thread leaves its loop only on this flag.
  isOver = true;
  user.join();
  LogFinal();
  EXPECT_GE(MessagesOf(written).size(), 100u);
  EXPECT_TRUE(readFile("log.LOG") == written);
}

TEST_P(FileStores, ThreadsLoggingThroughRotationsLoseRepeatAndSplitNoLine) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 7;
  constexpr int kLinesPerRound = 1'000;
  const std::string padding(450, '.');
  Configure(RootOn(Type() + R"(, "FileName": "log", "FileSize": 1, "FileNumber": 9,
                                 "FileWriteInter": 2000)"));
  Logger* const logger = GetLogger("/");
  const auto nameOf = [](int age) {
    return age == 0 ? "log.LOG" : "log.LOG." + std::to_string(age);
  };

  // A round is about 2 MB and starts with an almost empty buffer, which keeps it below its limit.
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
      threads.emplace_back([&, id] {
        for (int i = 0; i < kLinesPerRound; ++i) {
          logger->Log(kLogInfo, id, " ", round * kLinesPerRound + i, padding);
        }
      });
    }
    // Joined before the assertion below, which returns from the test on failure; destroying a
    // thread that is still joinable would terminate the program.
    for (std::thread& thread : threads) thread.join();
    // Waits until the files together hold at least 475 bytes for each line so far, 450 of them
    // padding: 1900000 bytes after the first round. The next round then starts with little left to
    // write.
    ASSERT_TRUE(eventually([&] {
      size_t written = 0;
      for (int age = 8; age >= 0; --age) written += SizeOf(nameOf(age));
      return written >= (round + 1) * kThreads * kLinesPerRound * (padding.size() + 25);
    }));
  }
  LogFinal();

  ASSERT_TRUE(fs::exists("log.LOG.2"));
  std::vector<int> next(kThreads, 0);
  // Goes from the oldest file to the newest, because each thread's lines must continue in order
  // from one file into the next.
  for (int age = 8; age >= 0; --age) {
    if (!fs::exists(nameOf(age))) continue;
    for (const std::string& message : MessagesOf(readFile(nameOf(age)))) {
      const int id = std::stoi(message);
      // stoi stops at the space and yields the thread. Comparing the whole message with that
      // thread's next number then finds a lost, repeated, reordered or split line at the first
      // place where it occurs.
      ASSERT_EQ(message, std::to_string(id) + " " + std::to_string(next.at(id)++) + padding);
    }
  }
  // Catches lines missing at the end, which the loop above can't notice.
  EXPECT_THAT(next, ::testing::Each(kRounds * kLinesPerRound));
}

}  // namespace
}  // namespace brelvok::common
