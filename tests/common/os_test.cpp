/*
 * Compares the answers of the process-wide OsHelper with what libc, /proc and the kernel report
 * for the same process. Tests that change CPU affinity or scheduling work in a short-lived thread,
 * so the main thread keeps its own settings. The last two tests start the probe program as a
 * child, because the single-instance lock and the behaviour at process exit only show from outside
 * that process.
 */
#include "brelvok/common/os.hpp"

#include <pthread.h>

#include <thread>

#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

OsHelper& Os() { return *OsHelper::Instance(); }

// Pid 0 means the calling thread, so inside a pinned thread this gives that thread's own mask. The
// ids come out in ascending order.
std::vector<int> AllowedCpus() {
  cpu_set_t cpus;
  EXPECT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  std::vector<int> ids;
  for (int id = 0; id < CPU_SETSIZE; ++id) {
    if (CPU_ISSET(id, &cpus)) ids.push_back(id);
  }
  return ids;
}

TEST(OsHelper, KeepsItsUserAcrossOtherLookups) {
  const std::string user = getpwuid(getuid())->pw_name;
  const std::string home = getpwuid(getuid())->pw_dir;
  ASSERT_EQ(Os().GetUser(), user);

  // getpwuid() returns a pointer to static storage that a later call may overwrite. Looking up a
  // different user here, 1 for root and 0 for anyone else, would spoil a name or home folder that
  // OsHelper kept only by pointer.
  ASSERT_NE(getpwuid(getuid() == 0 ? 1 : 0), nullptr);
  // Starts from 9 so that the zeros expected for root prove that both values were written.
  uint32_t uid = 9;
  uint32_t gid = 9;
  EXPECT_FALSE(Os().GetUIDAndGID("no such user", uid, gid));
  EXPECT_TRUE(Os().GetUIDAndGID("root", uid, gid));
  EXPECT_EQ(uid, 0u);
  EXPECT_EQ(gid, 0u);

  EXPECT_EQ(Os().GetUser(), user);
  EXPECT_EQ(Os().GetPasswd().pw_dir, home);
}

TEST(OsHelper, DescribesTheProcess) {
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(Os().GetProcessFileName(), executable);
  EXPECT_EQ(Os().GetProcessName(), "common_test");
  EXPECT_EQ(Os().GetProcessDirectory(false), executable.parent_path().string());
  EXPECT_EQ(Os().GetProcessDirectory(true), executable.parent_path().string() + "/");
  EXPECT_EQ(Os().GetHostname() + "\n", readFile("/proc/sys/kernel/hostname"));
  // On Linux the main thread's id equals the process id; every other thread has its own.
  EXPECT_EQ(Os().GetTid(), Os().GetProcessId());
  std::thread([] { EXPECT_NE(Os().GetTid(), Os().GetProcessId()); }).join();

  const int64_t page = Os().GetPageSize();
  // Rounds up to whole pages: with a page of 4096, 4096 stays and 4097 becomes 8192.
  EXPECT_EQ(Os().Align(0), 0);
  EXPECT_EQ(Os().Align(page), page);
  EXPECT_EQ(Os().Align(page + 1), 2 * page);
}

TEST(OsHelper, PinsTheCallingThread) {
  std::thread([] {
    const std::vector<int> allowed = AllowedCpus();
    // A set, so that a machine with a single allowed CPU expects one id and not the same id twice.
    const std::set<int> ends = {allowed.front(), allowed.back()};
    Os().CpuSet(0, allowed.back());
    EXPECT_THAT(AllowedCpus(), ElementsAre(allowed.back()));
    // With CPUs 0 to 7 allowed the text is "0,,2000,7" and the mask must be exactly 0 and 7. The
    // empty item and 2000, which is beyond CPU_SETSIZE, add nothing.
    Os().CpuSet(std::to_string(allowed.front()) + ",,2000," + std::to_string(allowed.back()));
    EXPECT_THAT(AllowedCpus(), ::testing::ElementsAreArray(ends));

    EXPECT_THROW(Os().CpuSet("x"), std::invalid_argument);
    // Without one usable CPU the kernel refuses the request with EINVAL, 22.
    EXPECT_FAILURE(Os().CpuSet("2000"), SystemException,
                   "invorke sched_setaffinity error. cpuid2000, errno:22");
    EXPECT_FAILURE(Os().CpuSet(0, 2000), SystemException,
                   "invorke pthread_setaffinity_np error. cpuid2000, errno:22");
  }).join();
}

TEST(OsHelper, ChecksTheSchedulingPolicy) {
  std::thread([] {
    Os().SetScheduler(SCHED_OTHER, 0);
    Os().SetScheduler(pthread_self(), SCHED_OTHER, 0);

    const std::string noPriority = "policy need to 0 when policy is not FIFO or RR";
    EXPECT_FAILURE(Os().SetScheduler(SCHED_OTHER, 10), SystemException, noPriority);
    EXPECT_FAILURE(Os().SetScheduler(pthread_self(), SCHED_OTHER, 10), SystemException, noPriority);
    // Linux real-time priorities end at 99, so 1000 gives EINVAL whether or not the test may use
    // real-time policies.
    EXPECT_FAILURE(Os().SetScheduler(SCHED_FIFO, 1000), SystemException,
                   "invorke sched_setscheduler error. errno:22");
    EXPECT_FAILURE(Os().SetScheduler(pthread_self(), SCHED_RR, 1000), SystemException,
                   "invorke pthread_setschedparam error. policy:2, errno:22");
  }).join();
}

TEST(OsHelper, AddsTheLoopbackAddressToWhatIsThere) {
  std::map<std::string, std::string> byInterface = {{"kept", "x"}};
  ASSERT_TRUE(Os().GetNetworkInterfaceIps(byInterface));
  EXPECT_EQ(byInterface["lo"], "127.0.0.1");
  EXPECT_EQ(byInterface["kept"], "x");

  std::set<std::string> addresses;
  ASSERT_TRUE(Os().GetIps(addresses));
  EXPECT_THAT(addresses, ::testing::Contains("127.0.0.1"));
  EXPECT_THAT(addresses, ::testing::Each(MatchesRegex("[0-9.]+")));
}

using Process = InTempDir;

TEST_F(Process, OnlyOneInstanceRunsAtATime) {
  const std::string program = copyProgram(COMMON_PROBE);
  // Longer than any pid, so the exact comparison at the end fails if old text is left behind the
  // new pid.
  writeFile("program.lock", "a stale and longer text");

  ChildProcess first({program, "instance"});
  ASSERT_EQ(first.readLine(), "running");
  EXPECT_THAT(inheritedDescriptorsOn("program.lock", first.pid()), IsEmpty());
  ChildProcess second({program, "instance"});
  EXPECT_EQ(second.wait(), 1);
  EXPECT_THAT(second.readAll(), EndsWith("\nan instance of process is already running. pid:" +
                                         std::to_string(first.pid()) + "\n"));

  EXPECT_EQ(first.wait(), 0);
  ChildProcess third({program, "instance"});
  ASSERT_EQ(third.readLine(), "running");
  EXPECT_EQ(readFile("program.lock"), std::to_string(third.pid()));
}

TEST_F(Process, MaskIsClearedFromFirstUseToExitAndTheHelpersOutliveIt) {
  // A child inherits the mask, so it is set just for the start and put back at once. The probe
  // prints it in octal: 27 when loaded, 0 once the helpers are in use, 27 again at exit.
  const mode_t previous = umask(027);
  ChildProcess child({COMMON_PROBE, "lifetime"});
  umask(previous);

  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.readAll(), "loaded 27\nused 0\nexit 27\n");
  EXPECT_THAT(readFile("late/file"), EndsWith("/common_probe"));
}

}  // namespace
}  // namespace brelvok::common
