#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/log_messages.hpp"
#include "support/peer.hpp"
#include "support/rig.hpp"
#include "support/wait.hpp"

namespace mervick::test {
namespace {

namespace fs = std::filesystem;
using testing::AnyOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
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

constexpr char kServedPrefix[] = "mervick_host: serving the files under ";

// Reads up to the line, on the merged standard error, that names the served folder.
std::string servedFolder(ChildProcess& host) {
  std::optional<std::string> line;
  while ((line = host.readLine()) && line->rfind(kServedPrefix, 0) != 0) {
  }
  if (!line) throw std::runtime_error("the host named no folder");
  return line->substr(std::string(kServedPrefix).size());
}

// A route that would take hours.
const std::string kFarAway =
    "poseNavFun " + request(R"("targetPose":{"x":-50,"y":0},"mode":0,"speed":0.1)");

std::string fileWrite(const std::string& path) {
  return "fileWriteFun " + request(R"("params":"x","address":)" + jsonString(path));
}

// Sets what a signal does in this process, and so in the children that it starts meanwhile, as a
// shell does for its jobs.
class SignalAction {
 public:
  SignalAction(int signal, void (*action)(int))
      : signal_(signal), previous_(std::signal(signal, action)) {}
  ~SignalAction() { std::signal(signal_, previous_); }
  SignalAction(const SignalAction&) = delete;
  SignalAction& operator=(const SignalAction&) = delete;

 private:
  int signal_;
  void (*previous_)(int);
};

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
  EXPECT_EQ(host.wait(), 1);
}

TEST(HostInput, AnswersALineTypedAtATerminalDuringAWaitAndEndsAWaitWithItsInput) {
  ChildProcess host = startHost({}, ChildProcess::Errors::kInherit, ChildProcess::Input::kTerminal);
  EXPECT_THAT(send(host, kFarAway), StartsWith("reply 0 "));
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
  EXPECT_EQ(host.wait(), 1);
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
  EXPECT_EQ(host.wait(), 1);
}

TEST(HostInput, NamesTheFolderThatItServesOnStandardError) {
  const TempDir given;
  // A relative folder is named as the absolute one; the host shares the test's working folder.
  for (const std::optional<std::string>& data :
       {std::optional<std::string>(fs::relative(given.path()).string()),
        std::optional<std::string>()}) {
    ChildProcess host =
        startHost(data ? Strings{"--data", *data} : Strings{}, ChildProcess::Errors::kMerge);
    const fs::path served = servedFolder(host);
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

// While it lives, the children that a test run by root starts run as nobody, whom permissions bind.
class AsSomeUser {
 public:
  AsSomeUser() : isRoot_(geteuid() == 0) {
    if (isRoot_ && setresuid(kNobody, kNobody, 0) != 0) {
      throw std::system_error(errno, std::generic_category(), "setresuid");
    }
  }
  ~AsSomeUser() {
    if (isRoot_) setresuid(0, 0, 0);
  }
  AsSomeUser(const AsSomeUser&) = delete;
  AsSomeUser& operator=(const AsSomeUser&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  const bool isRoot_;
};

TEST(HostInput, RefusesADataPathThatIsNoFolderBeforeDdsStarts) {
  const TempDir parent;
  writeFile(parent / "file", "x");
  // Searched by all, but the folder inside by nobody but root.
  fs::permissions(parent.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directory(parent / "locked");
  fs::permissions(parent / "locked", fs::perms::none);
  for (const auto& [path, why] : std::vector<std::pair<std::string, std::string>>{
           {parent / "missing", "does not exist"},
           {parent / "file/below", "does not exist"},
           {parent / "file", "is not a folder"},
           {parent / "locked", "cannot be reached: Permission denied"},
       }) {
    std::optional<AsSomeUser> user;
    user.emplace();
    ChildProcess host = startHost({"--data", path}, ChildProcess::Errors::kMerge);
    user.reset();
    const std::string output = host.readAll();
    EXPECT_EQ(host.wait(), 2) << path;
    EXPECT_THAT(output, StartsWith("mervick_host: bad option or value: --data " + path + " " + why +
                                   "\n\nUsage: mervick_host"));
    EXPECT_THAT(output, Not(HasSubstr("selected interface")));
  }
}

TEST(HostInput, NamesATmpdirThatCannotHoldItsFolderBeforeDdsStarts) {
  const TempDir parent;
  const std::string missing = parent / "missing";
  const char* const previous = std::getenv("TMPDIR");
  const std::optional<std::string> kept =
      previous ? std::optional<std::string>(previous) : std::nullopt;
  setenv("TMPDIR", missing.c_str(), 1);
  ChildProcess host = startHost({}, ChildProcess::Errors::kMerge);
  kept ? setenv("TMPDIR", kept->c_str(), 1) : unsetenv("TMPDIR");
  EXPECT_EQ(host.readAll(), "mervick_host: cannot create a temporary folder in TMPDIR " + missing +
                                ": No such file or directory\n");
  EXPECT_EQ(host.wait(), 1);
}

TEST(HostInput, ExitsWithOneAfterAnUnmetWaitOrAnUnknownLine) {
  struct Case {
    Strings script;
    int status;
  };
  for (const auto& [script, status] : {
           // A reply with a status other than 0 is the library's answer, not a failed script.
           Case{{"nodeNavFun " + Rig::toNode(2), "wait task_result", fileWrite("/nowhere/a.txt")},
                0},
           Case{{"wait task_result 0", "stopControlFun {}"}, 1},
           Case{{"noSuchFun {}", "stopControlFun {}"}, 1},
           Case{{"stopControlFun {}", "wait task_result x"}, 1},
       }) {
    ChildProcess host = startHost();
    for (const std::string& line : script) host.write(line + "\n");
    host.closeInput();
    Strings answers = answersAndEventsOf(host);
    answers.erase(
        std::remove_if(answers.begin(), answers.end(),
                       [](const std::string& line) { return line.rfind("event ", 0) == 0; }),
        answers.end());
    EXPECT_EQ(host.wait(), status) << script[0];
    EXPECT_EQ(answers.size(), script.size()) << script[0];  // Every line is answered all the same.
  }
}

// The signals that end a program at a terminal: Control-C, kill and timeout, a closed terminal.
class HostSignal : public testing::TestWithParam<int> {};

TEST_P(HostSignal, EndsTheHostAsTheEndOfItsInputDoesAndThenByThatSignal) {
  const SignalAction byDefault(GetParam(), SIG_DFL);  // A background job's SIGINT is ignored.
  ChildProcess host = startHost({}, ChildProcess::Errors::kMerge);
  const std::string served = servedFolder(host);
  EXPECT_THAT(linesOf(send(host, kFarAway)).back(), StartsWith("reply 0 "));
  host.write("wait task_result 3600\n");
  host.kill(GetParam());
  // The input stays open. The signal ends the wait, or comes before it and leaves it unanswered.
  const std::string stopped = "event " + taskResult(15, "Task active interruption.", 9999);
  const Strings output = answersAndEventsOf(host);
  EXPECT_THAT(output, Contains(stopped));
  EXPECT_THAT(output, Each(AnyOf(stopped, "unmet task_result")));
  EXPECT_EQ(host.waitUnread(), 128 + GetParam());
  EXPECT_FALSE(fs::exists(served)) << served;
}

TEST_P(HostSignal, EndsTheHostByASignalThatComesWhileItStarts) {
  const SignalAction byDefault(GetParam(), SIG_DFL);
  // At once, and at two moments while the library is built.
  for (const char* awaited : {"", kServedPrefix, "log 0 Init success."}) {
    ChildProcess host = startHost({}, ChildProcess::Errors::kMerge);
    std::optional<std::string> served;
    std::optional<std::string> line;
    while (*awaited != '\0' && (line = host.readLine()) && line->rfind(awaited, 0) != 0) {
    }
    if (line && line->rfind(kServedPrefix, 0) == 0) served = line->substr(strlen(kServedPrefix));
    host.kill(GetParam());
    for (const std::string& rest : linesOf(host.readAll())) {
      if (rest.rfind(kServedPrefix, 0) == 0) served = rest.substr(strlen(kServedPrefix));
    }
    EXPECT_EQ(host.waitUnread(), 128 + GetParam()) << awaited;
    if (served) {
      EXPECT_FALSE(fs::exists(*served)) << awaited;
    }
  }
}

TEST_P(HostSignal, TakesSignalsThatComeTogetherAsOne) {
  const SignalAction byDefault(GetParam(), SIG_DFL);
  // A shell's and the kernel's at a closed terminal come 0.2 to 1.3 ms apart, timeout's to the host
  // and then to its group closer still.
  for (const int apart : {1, 50}) {
    ChildProcess host = startHost({}, ChildProcess::Errors::kMerge);
    const std::string served = servedFolder(host);
    EXPECT_THAT(linesOf(send(host, kFarAway)).back(), StartsWith("reply 0 "));
    host.kill(GetParam());
    std::this_thread::sleep_for(std::chrono::milliseconds(apart));
    host.kill(GetParam());
    EXPECT_THAT(answersAndEventsOf(host),
                Contains("event " + taskResult(15, "Task active interruption.", 9999)))
        << apart;
    EXPECT_EQ(host.waitUnread(), 128 + GetParam()) << apart;
    EXPECT_FALSE(fs::exists(served)) << apart;
  }
}

INSTANTIATE_TEST_SUITE_P(Ending, HostSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? "Interrupt"
                                  : info.param == SIGTERM ? "Termination"
                                                          : "HangUp";
                         });

TEST(HostSignals, ALaterSignalEndsTheHostAtOnceWhenItCannotEndCleanly) {
  const TempDir data;
  writeFile(data / "big.txt", std::string(4 << 20, 'x'));
  const SignalAction interruptByDefault(SIGINT, SIG_DFL);
  const SignalAction terminateByDefault(SIGTERM, SIG_DFL);
  ChildProcess host = startHost({"--data", data.path()});
  host.write("fileGetFun " + request(R"("address":)" + jsonString(data / "big.txt")) + "\n");
  // Its reply is far longer than a pipe holds: while the test reads nothing, the host cannot go on.
  ASSERT_TRUE(eventually([&] { return host.unreadSize() > 0; }));
  host.kill(SIGINT);
  // Those that come soon after the first are taken as part of it; one after them ends it.
  EXPECT_TRUE(eventually([&] {
    host.kill(SIGTERM);
    return host.hasEnded();
  }));
  EXPECT_EQ(host.waitUnread(), 128 + SIGTERM);
}

TEST(HostSignals, LeavesAloneASignalThatItWasStartedWithIgnored) {
  const SignalAction ignored(SIGHUP, SIG_IGN);  // As nohup starts it.
  ChildProcess host = startHost();
  const std::string stopped = "reply 0 " + success("Stop control successful.").text + "\n";
  EXPECT_EQ(send(host, "stopControlFun {}"), stopped);
  host.kill(SIGHUP);
  EXPECT_EQ(send(host, "stopControlFun {}"), stopped);
  EXPECT_EQ(host.wait(), 0);
}

// An interactive shell on a terminal of its own, as in a terminal window or over ssh: the leader of
// its session, with job control. Destruction closes the terminal and waits for the shell.
class TerminalShell {
 public:
  TerminalShell() {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0 ||
        ptsname_r(terminal_, name, sizeof name) != 0) {
      throw std::system_error(errno, std::generic_category(), "posix_openpt");
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened by the leader of a new session, the terminal becomes its controlling terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    std::vector<std::string> words = {"bash", "--norc", "--noprofile", "-i"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int error = posix_spawnp(&shell_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "bash");
    type("unset HISTFILE");
  }
  ~TerminalShell() {
    close();
    waitpid(shell_, nullptr, 0);
  }
  TerminalShell(const TerminalShell&) = delete;
  TerminalShell& operator=(const TerminalShell&) = delete;

  void type(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(terminal_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::system_error(errno, std::generic_category(), "write");
    }
  }
  // As a terminal window that is closed does: the terminal hangs up.
  void close() {
    if (terminal_ >= 0) ::close(std::exchange(terminal_, -1));
  }

 private:
  int terminal_ = -1;
  pid_t shell_ = 0;
};

// Whether a process that is not this one's child has ended: it is gone, or only its exit status is
// left for its parent.
bool hasEnded(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  const std::string status{std::istreambuf_iterator<char>(file), {}};
  const size_t nameEnd = status.rfind(") ");
  return nameEnd == std::string::npos || status.compare(nameEnd + 2, 1, "Z") == 0;
}

// `word` quoted for a shell.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string(R"('\'')") : std::string(1, c);
  return text + "'";
}

TEST(HostTerminal, EndsCleanlyWhenTheTerminalOfTheShellThatRunsItCloses) {
  for (int trial = 0; trial < 3; ++trial) {
    const TempDir files;
    TerminalShell shell;
    // The host is the shell's foreground job. Its pid comes first, and its output goes to files.
    std::string command;
    for (const std::string& word :
         ChildProcess::runnable({MERVICK_HOST, "--domain", std::to_string(leasedDomain())})) {
      command += " " + quoted(word);
    }
    shell.type("sh -c " + quoted("echo $$ >" + quoted(files / "pid") + "; exec" + command) + " >" +
               quoted(files / "out") + " 2>" + quoted(files / "err"));
    const auto fileHolds = [&](const std::string& name, const std::string& part) {
      return eventually([&] {
        std::ifstream file(files / name);
        const std::string content{std::istreambuf_iterator<char>(file), {}};
        return content.find(part) != std::string::npos;
      });
    };
    ASSERT_TRUE(fileHolds("err", kServedPrefix));
    const std::string err = readFile(files / "err");
    const size_t start = err.find(kServedPrefix) + strlen(kServedPrefix);
    const std::string served = err.substr(start, err.find('\n', start) - start);
    const pid_t host = std::stoi(readFile(files / "pid"));
    shell.type(kFarAway);
    ASSERT_TRUE(fileHolds("out", "reply 0 "));

    shell.close();
    ASSERT_TRUE(eventually([&] { return hasEnded(host); }));
    EXPECT_THAT(readFile(files / "out"),
                HasSubstr(taskResult(15, "Task active interruption.", 9999) + "\n"));
    EXPECT_FALSE(fs::exists(served)) << served;
  }
}

TEST(HostOutput, EndsAsAtTheEndOfItsInputAndThenBySigpipeWhenItsReaderGoes) {
  const SignalAction byDefault(SIGPIPE, SIG_DFL);
  ChildProcess host = startHost({}, ChildProcess::Errors::kMerge);
  const std::string served = servedFolder(host);
  EXPECT_THAT(linesOf(send(host, kFarAway)).back(), StartsWith("reply 0 "));
  host.closeOutput();
  // The input stays open; the host finds the reader gone at its next line.
  host.write("wait task_result 0\n");
  EXPECT_EQ(host.waitUnread(), 128 + SIGPIPE);
  EXPECT_FALSE(fs::exists(served)) << served;
}

TEST(HostLog, WritesItsLogFileOutAsAtTheEndOfItsInputBeforeItEndsByASignal) {
  // The host reads its log configuration beside itself, so this one runs a copy.
  const TempDir beside;
  fs::copy_file(MERVICK_HOST, beside / "mervick_host");
  writeFile(beside / "mervick_host_log.json",
            R"({"Policy":{"/":{"Level":"INFO","Store":"file"}},"Store":{"file":{"Type":"FILE",)"
            R"("FileName":)" +
                jsonString(beside / "host.LOG") + "}}}");
  const auto logged = [&](std::optional<int> signal) {
    ChildProcess host({beside / "mervick_host", "--domain", std::to_string(leasedDomain())},
                      ChildProcess::Errors::kMerge);
    for (std::optional<std::string> line;
         (line = host.readLine()) && *line != "log 0 Init success.";) {
    }
    if (signal) host.kill(*signal);
    EXPECT_EQ(host.wait(), signal ? 128 + *signal : 0);
    const Strings messages = MessagesOf(readFile(beside / "host.LOG"));
    fs::remove(beside / "host.LOG");
    return messages;
  };
  const SignalAction byDefault(SIGTERM, SIG_DFL);
  const Strings atTheEnd = logged(std::nullopt);
  EXPECT_THAT(atTheEnd, Contains(HasSubstr("Dds model inited")));
  EXPECT_EQ(logged(SIGTERM), atTheEnd);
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

TEST(PeerLines, NameTheWordThatIsWrongAndWhatWasExpected) {
  const std::string help = "; see mervick_peer --help";
  const std::string decimal = ", expected a decimal number" + help;
  const std::string whole = ", expected a whole number";
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"hold a 0 0 0 0", R"(bad number "a")" + decimal},
      {"joystick 0 0 0.5x 0 0", R"(bad number "0.5x")" + decimal},
      {"hold 1e99 0 0 0 0", R"(bad number "1e99")" + decimal},
      {"joystick 0 0 0 0 70000", R"(bad number "70000")" + whole + " from 0 to 65535" + help},
      {"hold 0 0 0 0 -1", R"(bad number "-1")" + whole + " from 0 to 65535" + help},
      {"joystick 0 0 0 0 1.5", R"(bad number "1.5")" + whole + " from 0 to 65535" + help},
      {"answer x 0", R"(bad number "x")" + whole + help},
      {"answer 1 4294967296",
       R"(bad number "4294967296")" + whole + " from -2147483648 to 2147483647" + help},
      {"reply 1 99999999999999999999 0", R"(bad number "99999999999999999999")" + whole + help},
      {"mute", R"(too few words for "mute")" + help},
      {"hold 0 0 0 0", R"(too few words for "hold")" + help},
      {"", "no command" + help},
      {"wait rt/nothing", R"(unknown topic "rt/nothing")" + help},
      {"mirror nothing", R"(unknown kind "nothing")" + help},
      {"nothing 1", R"(unknown command "nothing")" + help},
      {"hold nan 0 0 0 0", R"(bad number "nan")" + decimal},
      {"joystick 0 0 -inf 0 0", R"(bad number "-inf")" + decimal},
      {"next nothing", R"(unknown service "nothing", expected sport or sport_lease)" + help},
      {"revoke all", R"(too many words for "revoke": "all")" + help},
      {"joystick 0 0 0 0 0 256", R"(too many words for "joystick": "256")" + help},
      {"mute 1 2", R"(too many words for "mute": "2")" + help},
      {"wait rt/wirelesscontroller now", R"(too many words for "wait": "now")" + help},
      {std::string("answer 1 0 da\0ta", 16), R"(NUL byte in "da\0ta")" + help},
  };
  ChildProcess peer({MERVICK_PEER, "lease"});
  ASSERT_THAT(peer.readLine(), testing::Optional(StartsWith("ready ")));
  for (const auto& [line, answer] : answers) {
    peer.write(line + "\n");
    EXPECT_EQ(peer.readLine(), "error " + answer) << line;
  }
  EXPECT_EQ(peer.wait(), 0);
}

}  // namespace
}  // namespace mervick::test
