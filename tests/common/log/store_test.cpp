#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "brelvok/common/log/log_store.hpp"
#include "common/log/fixtures.hpp"

namespace brelvok::common {
namespace {

// While set, every rename and every opendir of the process calls it first, the keeper's too.
std::function<void()> beforeRename;
std::function<void()> beforeOpendir;

// The C library's own `Interposed`, called after `before` if it is set.
template <auto* Interposed>
auto& Calling(const std::function<void()>& before, const char* name) {
  static const auto next = reinterpret_cast<decltype(Interposed)>(dlsym(RTLD_NEXT, name));
  if (before) before();
  return *next;
}

}  // namespace
}  // namespace brelvok::common

extern "C" int rename(const char* oldName, const char* newName) noexcept {
  return brelvok::common::Calling<&rename>(brelvok::common::beforeRename, "rename")(oldName,
                                                                                    newName);
}

extern "C" DIR* opendir(const char* name) {
  return brelvok::common::Calling<&opendir>(brelvok::common::beforeOpendir, "opendir")(name);
}

namespace brelvok::common {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;

class LogFiles : public InTempDir {
 protected:
  LogFiles() {
    policy_.fileName = "log";
    policy_.fileWriteInter = 2'000;
  }

  LogKeeperPtr Keeper() const {
    return std::make_shared<LogKeeper>(std::make_shared<LogStorePolicy>(policy_));
  }

  // Named from the test's directory, wherever the working directory is.
  Contents AllFiles() const {
    Contents contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) {
        contents[entry.path().lexically_relative(dir_.path())] = readFile(entry.path());
      }
    }
    return contents;
  }

  // Of a store that keeps two older files, one of them there already.
  LogKeeperPtr KeeperOneByteShortOfItsLimit() {
    policy_.fileSize = 4;
    policy_.fileNumber = 3;
    writeFile("log.LOG.1", "older");
    const LogKeeperPtr keeper = Keeper();
    keeper->Append("abc", true);
    return keeper;
  }

  // What the keeper names the file `name` of the test's directory.
  std::string Named(const std::string& name) const { return dir_ / name; }

  bool AppendHasFailed() const { return out_.text().find("log append error") != std::string::npos; }

  LogStorePolicy policy_;
  const CapturedOutput out_{STDOUT_FILENO};
};

TEST_F(LogFiles, AreNamedByFileNameOrElseDirectory) {
  const std::pair<const char*, const char*> settings[] = {
      {"a/b/run", ""}, {"c/run.log", "ignored"}, {"", "d/e"}};
  for (const auto& [fileName, directory] : settings) {
    policy_.fileName = fileName;
    policy_.directory = directory;
    EXPECT_TRUE(Keeper()->Append("x", true));
  }
  EXPECT_EQ(AllFiles(),
            (Contents{{"a/b/run.LOG", "x"}, {"c/run.log", "x"}, {"d/e/log_test.LOG", "x"}}));
  EXPECT_FALSE(fs::exists("ignored"));
  EXPECT_EQ(modeOf("a/b"), 0755u);
  EXPECT_EQ(modeOf("a/b/run.LOG"), 0666u);
}

TEST_F(LogFiles, RotationShiftsItsOwnNumbersAndDropsTheOldest) {
  policy_.fileName = "c++(1).x";  // Bare, and full of what a pattern would misread.
  policy_.fileNumber = 12;
  policy_.fileSize = 5;
  const std::string live = "c++(1).x.LOG";
  for (const std::string number : {"1", "2", "9", "10", "11", "70", "01", "10000"}) {
    writeFile(live + "." + number, number);
  }
  writeFile("c++(1)_x.LOG.5", "foreign");
  writeFile(live, "old");

  const LogKeeperPtr keeper = Keeper();
  for (const char* text : {"a", "b", "c"}) EXPECT_TRUE(keeper->Append(text, true));
  EXPECT_EQ(AllFiles(), (Contents{{live, "c"},
                                  {live + ".1", "oldab"},
                                  {live + ".2", "1"},
                                  {live + ".3", "2"},
                                  {live + ".10", "9"},
                                  {live + ".11", "10"},
                                  {live + ".01", "01"},
                                  {live + ".10000", "10000"},
                                  {"c++(1)_x.LOG.5", "foreign"}}));
  EXPECT_EQ(out_.text(), "");
}

// Its file is the one that its name named when it was built, wherever the file or the working
// directory goes since.
TEST_F(LogFiles, AKeeperWritesToTheLiveFileThatItsNameNamedWhenItWasBuilt) {
  policy_.fileSize = 4;
  const LogKeeperPtr other = Keeper();          // As a second process has.
  fs::create_directories("elsewhere/log.LOG");  // Where no log file can be made.
  const std::pair<std::function<void()>, Contents> cases[] = {
      {[&] {
         other->Append("12345", true);
         other->Append("67890", true);  // Drops the first rotation's file, where "a" went.
       },
       {{"log.LOG", "b"}, {"log.LOG.1", "67890"}}},
      {[] { fs::rename("log.LOG", "moved"); }, {{"log.LOG", "b"}, {"moved", "a"}}},
      {[] { fs::remove("log.LOG"); }, {{"log.LOG", "b"}}},
      {[] { fs::current_path("elsewhere"); }, {{"log.LOG", "ab"}}},
  };
  for (const auto& [move, expected] : cases) {
    fs::current_path(dir_.path());
    for (const auto& [name, content] : AllFiles()) fs::remove(Named(name));
    const LogKeeperPtr keeper = Keeper();
    keeper->Append("a", true);
    move();
    EXPECT_TRUE(keeper->Append("b", true));
    EXPECT_EQ(AllFiles(), expected);
  }
  EXPECT_EQ(out_.text(), "");
}

// Takes the live file's lock, as another process that writes these files does to rotate them.
bool LockLiveFile() {
  struct flock wholeFile = {};
  wholeFile.l_type = F_WRLCK;
  wholeFile.l_whence = SEEK_SET;
  const int fd = open("log.LOG", O_RDWR);
  return fd >= 0 && fcntl(fd, F_SETLK, &wholeFile) == 0;
}

// Another process that writes these files, part of the way through a rotation of its own: it holds
// the lock of the live file and has moved ".1" on. It moves the live file when told to.
class RotationUnderWay {
 public:
  RotationUnderWay() {
    EXPECT_EQ(pipe(ready_), 0);
    EXPECT_EQ(pipe(go_), 0);
    child_ = fork();
    if (child_ == 0) {
      close(ready_[0]);
      close(go_[1]);
      char byte = 0;
      if (!LockLiveFile() || rename("log.LOG.1", "log.LOG.2") != 0 ||
          write(ready_[1], &byte, 1) != 1 || read(go_[0], &byte, 1) != 1) {
        _exit(1);
      }
      _exit(rename("log.LOG", "log.LOG.1") == 0 ? 0 : 2);
    }
    close(ready_[1]);
    close(go_[0]);
    char byte = 0;
    EXPECT_EQ(read(ready_[0], &byte, 1), 1);
  }
  ~RotationUnderWay() {
    close(ready_[0]);
    close(go_[1]);
  }

  // Its exit status, once the rotation is done.
  int Finish() const {
    const char byte = 0;
    EXPECT_EQ(write(go_[1], &byte, 1), 1);
    int status = -1;
    waitpid(child_, &status, 0);
    return status;
  }

 private:
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t child_ = -1;
};

// Lets the process open only `count` further descriptors, as a busy server near its limit finds,
// until lifted.
class DescriptorsFree {
 public:
  explicit DescriptorsFree(int count) {
    getrlimit(RLIMIT_NOFILE, &original_);
    // The limit is the lowest descriptor that stays closed: the count + 1st lowest free one.
    std::vector<int> lowestFree;
    for (int free = 0; free <= count; ++free) {
      lowestFree.push_back(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    }
    for (const int fd : lowestFree) close(fd);
    const rlimit limit{static_cast<rlim_t>(lowestFree.back()), original_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ~DescriptorsFree() { Lift(); }
  DescriptorsFree(const DescriptorsFree&) = delete;
  DescriptorsFree& operator=(const DescriptorsFree&) = delete;

  void Lift() const { setrlimit(RLIMIT_NOFILE, &original_); }

 private:
  rlimit original_ = {};
};

// Also one that cannot open a descriptor to claim the rotation leaves it alone, though it could
// list and rename the files, as it can once the host closes a descriptor of its own meanwhile.
TEST_F(LogFiles, ARotationLeavesAloneTheFilesOfOneThatAnotherProcessHasBegun) {
  for (const bool descriptorFree : {true, false}) {
    for (const auto& [name, content] : AllFiles()) fs::remove(Named(name));
    const LogKeeperPtr keeper = KeeperOneByteShortOfItsLimit();
    const RotationUnderWay other;
    {
      std::optional<DescriptorsFree> limit;
      if (!descriptorFree) limit.emplace(0);
      beforeOpendir = [&] {
        if (limit) limit->Lift();
      };
      EXPECT_TRUE(keeper->Append("d", true));  // Reaches the limit while the other rotates.
      beforeOpendir = nullptr;
    }
    EXPECT_EQ(other.Finish(), 0) << descriptorFree;
    EXPECT_TRUE(keeper->Append("e", true));
    EXPECT_EQ(AllFiles(),
              (Contents{{"log.LOG", "e"}, {"log.LOG.1", "abcd"}, {"log.LOG.2", "older"}}))
        << descriptorFree;
  }
  EXPECT_EQ(out_.text(), "");
}

// It leaves the rotation to a later block, and keeps the file open for it meanwhile: a busy host
// takes whatever descriptor it closed, and a file that it may no longer open would take its lines.
TEST_F(LogFiles, AKeeperThatCannotClaimTheRotationGoesOnInTheLiveFile) {
  policy_.fileSize = 4;
  const LogKeeperPtr keeper = Keeper();
  keeper->Append("abc", true);
  {
    const DescriptorsFree limit(0);
    EXPECT_EQ(open("/dev/null", O_RDONLY | O_CLOEXEC), -1);
    EXPECT_TRUE(keeper->Append("d", true));
    const int hostFile = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(keeper->Append("e", true));
    close(hostFile);
  }
  EXPECT_EQ(AllFiles(), (Contents{{"log.LOG", "abcde"}}));
  EXPECT_TRUE(keeper->Append("f", true));
  EXPECT_EQ(AllFiles(), (Contents{{"log.LOG.1", "abcdef"}}));
  EXPECT_EQ(out_.text(), "");
}

// The live file's descriptor is closed before the directory is listed, so that the one free
// descriptor serves the claim and then the listing. The file stores write whole blocks, the FILE
// store once a block has gathered, the ASYNC store at each pass.
TEST_F(LogFiles, OneDescriptorFreeIsEnoughToRotateTheFile) {
  constexpr size_t kBlock = 64'512;
  const std::string a(kBlock, 'a'), b(kBlock, 'b'), c(kBlock, 'c'), d(kBlock, 'd'), e(kBlock, 'e');
  policy_.fileSize = 2 * kBlock;
  policy_.fileNumber = 3;
  for (const bool async : {false, true}) {
    for (const auto& [name, content] : AllFiles()) fs::remove(Named(name));
    std::unique_ptr<LogStore> store;
    if (async) {
      store = std::make_unique<LogFileAsyncStore>(Keeper());
    } else {
      store = std::make_unique<LogFileStore>(Keeper());
    }
    const auto holds = [](const char* name, size_t size) {
      return eventually([&] { return SizeOf(name) == size; });
    };
    // A first rotation with descriptors free, as the undefined-behaviour sanitizer checks a type
    // through descriptors of its own the first time that it meets it.
    store->Append(a);
    store->Append(b);
    ASSERT_TRUE(holds("log.LOG.1", 2 * kBlock));
    store->Append(c);
    ASSERT_TRUE(holds("log.LOG", kBlock));
    {
      const DescriptorsFree limit(1);
      store->Append(d);  // Reaches the size.
      EXPECT_TRUE(holds("log.LOG.2", 2 * kBlock)) << async;
      store->Append(e);  // Into a new live file.
      EXPECT_TRUE(holds("log.LOG", kBlock)) << async;
    }
    store.reset();
    const Contents files = AllFiles();
    std::string sizes;  // What a failure shows, rather than the blocks.
    for (const auto& [name, content] : files)
      sizes += name + ":" + std::to_string(content.size()) + " ";
    EXPECT_TRUE(files == (Contents{{"log.LOG", e}, {"log.LOG.1", c + d}, {"log.LOG.2", a + b}}))
        << async << " " << sizes;
  }
  EXPECT_EQ(out_.text(), "");
}

// Whether another process that writes these files would now begin a rotation of its own.
bool AnotherProcessMayRotate() {
  const pid_t child = fork();
  if (child == 0) _exit(LockLiveFile() ? 0 : 1);
  int status = -1;
  waitpid(child, &status, 0);
  return status == 0;
}

// Whether a child with this process's `keeper` and its descriptors, once it reaches its limit,
// rotates the file.
bool AForkedChildRotates(LogKeeper& keeper) {
  const pid_t child = fork();
  if (child == 0) {
    beforeRename = nullptr;
    keeper.Append("x", true);
    _exit(access("log.LOG", F_OK) == 0 ? 1 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return status == 0;
}

// Whatever else of the process opens and closes the file, another store that shares it, and a child
// forked with the keeper's descriptors.
TEST_F(LogFiles, WhileOneRotatesTheFileNoOtherDoes) {
  const LogKeeperPtr keeper = KeeperOneByteShortOfItsLimit();
  const LogKeeperPtr otherStore = Keeper();
  std::vector<bool> anotherMayRotate;
  std::vector<bool> aChildRotates;
  bool once = false;
  beforeRename = [&] {
    close(open("log.LOG", O_RDONLY));  // As a host that reads its own log does.
    anotherMayRotate.push_back(AnotherProcessMayRotate());
    aChildRotates.push_back(AForkedChildRotates(*keeper));
    if (!std::exchange(once, true)) otherStore->Append("wxyz", true);  // Reaches its limit too.
  };
  EXPECT_TRUE(keeper->Append("d", true));
  beforeRename = nullptr;
  EXPECT_EQ(anotherMayRotate, std::vector<bool>({false, false}));
  EXPECT_EQ(aChildRotates, std::vector<bool>({false, false}));
  EXPECT_EQ(AllFiles(), (Contents{{"log.LOG.1", "abcdxwxyzx"}, {"log.LOG.2", "older"}}));
  EXPECT_EQ(out_.text(), "");
}

TEST_F(LogFiles, NoProgramThatTheProcessStartsInheritsTheFile) {
  const LogKeeperPtr keeper = Keeper();
  keeper->Append("a", true);
  EXPECT_THAT(inheritedDescriptorsOn("log.LOG"), IsEmpty());
}

TEST_F(LogFiles, AFileThatSomeoneEmptiedIsNotRotated) {
  policy_.fileSize = 5;
  const LogKeeperPtr keeper = Keeper();
  keeper->Append("1234", true);
  fs::resize_file("log.LOG", 0);
  keeper->Append("56", true);
  EXPECT_EQ(AllFiles(), (Contents{{"log.LOG", "56"}}));
}

TEST_F(LogFiles, AFailedRotationLosesNothingAndIsTriedAgain) {
  policy_.fileSize = 1;
  fs::create_directory("log.LOG.1");
  const LogKeeperPtr keeper = Keeper();
  EXPECT_TRUE(keeper->Append("a", true));
  EXPECT_EQ(out_.text(), "log rotate error. msg:rename error. oldname:" + Named("log.LOG") +
                             ", newname:" + Named("log.LOG.1") + ", errno:21\n");

  fs::remove("log.LOG.1");
  keeper->Append("b", true);
  EXPECT_EQ(AllFiles(), (Contents{{"log.LOG.1", "ab"}}));
}

TEST_F(LogFiles, ADirectoryThatCannotBeMadeYetIsReportedAndNotFatal) {
  policy_.fileName = "file/logs/log";
  writeFile("file", "");
  const LogKeeperPtr keeper = Keeper();
  EXPECT_FALSE(keeper->Append("a", true));
  EXPECT_EQ(out_.text(), "create directory error. directory:" + Named("file/logs/") +
                             "\nlog append error. msg:mkdir error. dirname:" + Named("file/logs") +
                             ", errno:20\n");

  fs::remove("file");
  EXPECT_TRUE(keeper->Append("b", true));
  EXPECT_EQ(AllFiles(), (Contents{{"file/logs/log.LOG", "b"}}));
}

TEST_F(LogFiles, TheFileStoreWritesWholeBlocks) {
  const CapturedOutput errors(STDERR_FILENO);
  LogFileStore store(Keeper());
  store.Append(std::string(64'511, 'x'));
  store.Append("");
  EXPECT_FALSE(fs::exists("log.LOG"));
  store.Append("y");
  EXPECT_EQ(SizeOf("log.LOG"), 64'512u);

  store.Append("held");
  store.Append(std::string(4'194'300, 'z'));
  EXPECT_THAT(readFile("log.LOG"), EndsWith("xyheld"));
  EXPECT_EQ(errors.text(), "log data cache reached max buffer size:4194303\n");
}

TEST(LogBuffer, FillsToItsLimitAndNoFurther) {
  LogBlockBuffer buffer;
  std::string block;
  EXPECT_FALSE(buffer.Get(block));
  buffer.Append(std::string(4'194'300, 'x'));
  buffer.Append("drop");
  buffer.Append("end");
  EXPECT_FALSE(buffer.Empty());
  EXPECT_TRUE(buffer.Get(block));
  EXPECT_EQ(block.substr(4'194'299), "xend");
  EXPECT_TRUE(buffer.Empty());
}

TEST_F(LogFiles, DestructionWritesTheRestWithoutRotating) {
  policy_.fileSize = 1;
  LogFileStore(Keeper()).Append("a");
  EXPECT_EQ(AllFiles(), (Contents{{"log.LOG", "a"}}));

  // Tried until the line is left to the destructor: a pass that gets to it first rightly rotates.
  policy_.fileWriteInter = 50'000;
  EXPECT_TRUE(eventually([&] {
    fs::remove("log.LOG.1");
    LogFileAsyncStore(Keeper()).Append("b");
    return !fs::exists("log.LOG.1");
  }));
  EXPECT_THAT(readFile("log.LOG"), EndsWith("b"));
}

TEST_F(LogFiles, TheAsyncStoreWritesFromItsOwnThread) {
  LogFileAsyncStore store(Keeper());
  store.Append("a");
  ASSERT_TRUE(eventually([] { return SizeOf("log.LOG") == 1; }));

  std::vector<std::string> threadNames;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
    threadNames.push_back(readFile(task.path() / "comm"));
  }
  EXPECT_THAT(threadNames, ::testing::Contains("logWriter\n"));
}

TEST_F(LogFiles, TheAsyncStoreEndsWithItsResidualAndThenItsBuffer) {
  policy_.fileWriteInter = 300'000;  // Long, so that no pass comes before the destruction.
  fs::create_directory("log.LOG");
  {
    LogFileAsyncStore store(Keeper());
    store.Append("residual\n");
    ASSERT_TRUE(eventually([&] { return AppendHasFailed(); }));
    store.Append("buffered\n");
    fs::remove("log.LOG");
  }
  EXPECT_EQ(readFile("log.LOG"), "residual\nbuffered\n");
}

// Lets no file of the process grow past a size, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &original_);
    Set(bytes);
  }
  ~FileSizeLimit() {
    Set(original_.rlim_cur);
    signal(SIGXFSZ, handler_);
  }
  void Set(rlim_t bytes) const {
    const rlimit limit{bytes, original_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }

 private:
  const sighandler_t handler_;
  rlimit original_ = {};
};

TEST_F(LogFiles, AWriteThatBrokeOffGoesOnWhereItStopped) {
  std::string block;
  for (int i = 0; i < 400'000; ++i) block += std::to_string(i) + "\n";
  const std::string expected = "earlier\n" + block + "later\n";
  writeFile("log.LOG", "earlier\n");
  {
    const FileSizeLimit limit(1'000'001);
    LogFileAsyncStore store(Keeper());
    store.Append(block);
    ASSERT_TRUE(eventually([&] { return AppendHasFailed(); }));
    store.Append("later\n");

    limit.Set(2'000'002);
    ASSERT_TRUE(eventually([] { return SizeOf("log.LOG") == 2'000'002; }));
    limit.Set(10'000'000);
    ASSERT_TRUE(eventually([&] { return SizeOf("log.LOG") >= expected.size(); }));
  }
  EXPECT_TRUE(readFile("log.LOG") == expected);
}

TEST(LogDirectWriter, PrintsAFailedWrite) {
  const CapturedOutput errors(STDERR_FILENO);
  LogDirectWriter(-1).Write("x");
  EXPECT_THAT(errors.text(),
              StartsWith("Catch IOException code:1009, message:write error. fd:-1, errno:9\n at "));
}

}  // namespace
}  // namespace brelvok::common
