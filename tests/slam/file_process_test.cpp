/*
 * Runs the file handlers on a temporary directory and compares the replies, the log and what is
 * left on disk. The rules under test are that no path leads out of the configured roots, that a
 * write replaces a file whole or not at all, and that a temporary file left by a killed process
 * goes away with the next write there. Two process-wide switches reach into the file service: a
 * hook in front of renameat and the flag for unnamed files. The hook is set only in child
 * processes, which are killed or held there, so the test process keeps running normally.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>

#include "slam/file_fixture.hpp"
#include "slam/file_io.hpp"

namespace mervick::test {
namespace {

// While set, every renameat of the process calls it first, the file service's too.
std::function<void()> beforeRenameat;

}  // namespace
}  // namespace mervick::test

// Defined in the test program, this takes the place of the C library's function for calls bound at
// run time, and then passes them on.
extern "C" int renameat(int fromDirectory, const char* from, int toDirectory,
                        const char* to) noexcept {
  // RTLD_NEXT finds the definition that comes after this one. A plain call by name would end up
  // here again, without end.
  static const auto next = reinterpret_cast<decltype(&renameat)>(dlsym(RTLD_NEXT, "renameat"));
  if (mervick::test::beforeRenameat) mervick::test::beforeRenameat();
  return next(fromDirectory, from, toDirectory, to);
}

namespace mervick::test {
namespace {

using namespace std::string_literals;

constexpr uid_t kNobody = 65534;

// Root passes every permission check, so under root this thread acts as nobody for a while.
class Unprivileged {
 public:
  // setfsuid changes the identity for file access of the calling thread alone and returns the
  // previous one, which the destructor restores. Without root it sets the id the thread already
  // has. The handler under test must therefore do its file work in this same thread.
  Unprivileged() : old_(setfsuid(geteuid() == 0 ? kNobody : geteuid())) {}
  ~Unprivileged() { setfsuid(old_); }

 private:
  uid_t old_;
};

// Lets writes begin with an unnamed file or not, for a scope.
class UnnamedFiles {
 public:
  // The destructor sets the flag to true, whatever it was before, so these scopes must not be
  // nested.
  explicit UnnamedFiles(bool isUsed) { useUnnamedFiles = isUsed; }
  ~UnnamedFiles() { useUnnamedFiles = true; }
};

class Files : public FileTest {
 protected:
  // Inside the tests of this fixture, the plain names write and rename mean these helpers, not the
  // system calls.
  Reply write(const std::string& address, const std::string& content = "new",
              const std::string& handler = "fileWriteFun") {
    return on(handler, address, R"("params":)" + jsonString(content));
  }
  Reply rename(const std::string& from, const std::string& to) {
    return on("fileRenameFun", from, R"("newAddress":)" + jsonString(to));
  }
  Reply list(const std::string& directory, const std::string& extension) {
    return on("fileQueryFun", directory, R"("extension":)" + jsonString(extension));
  }
};

// Takes the paths already quoted and, if there are several, separated by commas.
Reply listing(const std::string& paths) {
  return {0, R"({"succeed":true,"errorCode":0,"info":"File query successful.","data":{"paths":[)" +
                 paths + "]}}"};
}

// `directory`/`name`, with as many slashes between them as make it `size` bytes long.
std::string padded(const std::string& directory, const std::string& name, size_t size) {
  // Repeated slashes do not change which file a path names, only its length. With directory "/d"
  // and name "a.txt", size 10 gives three slashes. A size smaller than both names together would
  // wrap around to a huge count.
  return directory + std::string(size - directory.size() - name.size(), '/') + name;
}

TEST(WhiteList, DefaultsToTheTwoTrees) {
  // The check looks at the path after resolving its dots and double slashes: the second one
  // becomes /home/brelvok/a.yaml.
  for (const char* path :
       {"/home/brelvok", "/home//brelvok/./maps/../a.yaml", "/brelvok/data/brelvok_slam/a/"}) {
    EXPECT_TRUE(dirWhiteListCheck(path)) << path;
  }
  // A root matches only up to a whole component, so brelvokx is outside. The last path climbs two
  // levels and becomes /brelvok/etc/a.txt.
  for (const char* path : {"", "/home/brelvokx/a.yaml", "home/brelvok/a.yaml", "/home",
                           "/brelvok/data/brelvok_slam/../../etc/a.txt"}) {
    EXPECT_FALSE(dirWhiteListCheck(path)) << path;
  }
}

TEST_F(Files, NoOperationLeavesTheRoot) {
  // The outside directory begins with the same text as the root, so a comparison of plain prefixes
  // would let it in.
  const std::string root = data / "root", outside = data / "root2";
  commands->fileProcess.roots = {root};
  writeFile(root + "/own.txt", "own");
  writeFile(outside + "/a.txt", "secret");
  fs::create_symlink("../root2/a.txt", root + "/link.txt");
  fs::create_symlink(outside + "/new.txt", root + "/dangling.txt");
  fs::create_symlink("dangling.txt", root + "/chain.txt");
  fs::create_symlink("loop.txt", root + "/loop.txt");
  fs::create_directory_symlink(outside, root + "/out");

  // Holds the members of all the handlers at once, so that a refusal can only come from the path
  // and not from a missing member.
  const std::string everyKey = R"("params":"x","content":"eA==","extension":".txt","blockNum":1,)"
                               R"("blockCur":1,"blockSum":1,"newAddress":)" +
                               jsonString(root + "/b.txt");
  // Covers a way out through dots, through links to files, to missing files and to a directory, a
  // chain of links, a loop and a relative path. The last one names an allowed file but is one byte
  // too long for the system.
  for (const std::string& path :
       {root + "/../root2/a.txt", outside + "/a.txt", root + "/link.txt", root + "/dangling.txt",
        root + "/chain.txt", root + "/loop.txt", root + "/out/a.txt", root + "/out/../root2/a.txt",
        root + "/missing/../out/a.txt", root.substr(1) + "/own.txt",
        padded(root, "own.txt", PATH_MAX)}) {
    for (const char* handler :
         {"fileGetFun", "fileWriteFun", "fileRenameFun", "fileQueryFun", "fileDeleteFun",
          "bigFileGetFun", "bigFileWriteFun", "pcdGetFun", "pcdWriteFun"}) {
      EXPECT_EQ(on(handler, path, everyKey), kIllegal) << handler << " " << path;
    }
    // The same refusal comes back from this handler under its own status.
    EXPECT_EQ(on("parameterSetFun", path, everyKey), (Reply{10, kIllegal.text})) << path;
    EXPECT_EQ(rename(root + "/own.txt", path), kIllegal) << path;
  }

  // Deleting and renaming act on a link itself, wherever it points.
  fs::create_symlink(root + "/own.txt", outside + "/inward.txt");
  EXPECT_EQ(on("fileDeleteFun", outside + "/inward.txt"), kIllegal);
  EXPECT_EQ(rename(outside + "/inward.txt", root + "/b.txt"), kIllegal);
  EXPECT_EQ(rename(root + "/own.txt", outside + "/inward.txt"), kIllegal);

  // PATH_MAX counts the closing null byte, so this is the longest path that still works.
  EXPECT_EQ(on("fileGetFun", padded(root, "own.txt", PATH_MAX - 1)).status, 0);
  EXPECT_TRUE(fs::is_symlink(outside + "/inward.txt"));
  EXPECT_EQ(readFile(outside + "/a.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside + "/new.txt"));
}

TEST_F(Files, ALinkThatAppearsAfterTheCheckIsNotFollowed) {
  const std::string root = data / "root", outside = data / "outside";
  commands->fileProcess.roots = {root};
  writeFile(outside + "/a.txt", "secret");
  // Only the name matters here: if a listing followed the swapped directory, this entry would
  // bring the word into the reply.
  writeFile(outside + "/secret.txt", "");

  // A link to the outside keeps changing places with the file, or with its directory.
  for (const auto& [name, target] : {std::pair{"/d/a.txt", "/a.txt"}, {"/d", ""}}) {
    const std::string swapped = root + name, link = root + "/link", path = root + "/d/a.txt";
    for (int round = 0; round < 100; ++round) {
      // The round before may have left the link in the file's place, or deleted or renamed either
      // of them, so each one starts from a fresh tree.
      fs::remove_all(root);
      writeFile(path, "own");
      fs::create_symlink(outside + target, link);
      std::atomic<bool> isOver{false};
      std::thread swapper([&] {
        while (!isOver)
          renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      });
      // The statuses are not checked, since a request may meet either state and be served or
      // refused. What counts is that the outside file is neither shown nor changed.
      const std::string seen = on("fileGetFun", path).text + list(root + "/d", ".txt").text +
                               on("bigFileGetFun", path, R"("blockNum":1)").text;
      write(path);
      on("bigFileWriteFun", path, R"("blockCur":1,"blockSum":1,"content":"new")");
      round % 2 == 0 ? on("fileDeleteFun", path) : rename(path, root + "/b.txt");
      isOver = true;
      // Joined before the assertions, because they leave the test on failure, and destroying a
      // thread that can still be joined ends the process.
      swapper.join();
      ASSERT_THAT(seen, Not(HasSubstr("secret"))) << name;
      ASSERT_EQ(readFile(outside + "/a.txt"), "secret") << name;
    }
  }
}

TEST_F(Files, ALinkIsNotRenamedOntoWhatItLeadsTo) {
  writeFile(data / "a.txt", "a");
  writeFile(data / "sub/a.txt", "sub");
  fs::create_symlink("a.txt", data / "link.txt");
  fs::create_symlink("link.txt", data / "chain.txt");
  fs::create_symlink("../a.txt", data / "sub/up.txt");
  // In each pair the link would replace the file or link it depends on and so lead to itself, and
  // the old content would be lost. The last pair works through the move: link.txt holds the
  // relative text "a.txt", which means sub/a.txt once the link lies in sub.
  const std::pair<const char*, const char*> refused[] = {
      {"link.txt", "a.txt"},   {"chain.txt", "sub/../a.txt"}, {"chain.txt", "link.txt"},
      {"sub/up.txt", "a.txt"}, {"link.txt", "sub/a.txt"},  // There it would lead to itself.
  };
  for (const auto& [from, to] : refused) {
    EXPECT_EQ(rename(data / from, data / to), kInvalid) << from << " " << to;
    // The last line is the logged reply, so the reason stands just before it.
    EXPECT_EQ(logLines().end()[-2], "2 File rename failed.");
    // Reading through chain.txt still gives "a", and sub/a.txt still holds "sub".
    ASSERT_EQ(readFile(data / "chain.txt") + readFile(data / "sub/a.txt"), "asub");
  }
  // A link renamed to its own name stays as it is, and this counts as success.
  EXPECT_EQ(rename(data / "link.txt", data / "link.txt").status, 0);
  EXPECT_EQ(rename(data / "link.txt", data / "b.txt").status, 0);
  // The link itself has moved, with its text unchanged. The file it leads to stays where it was.
  EXPECT_EQ(fs::read_symlink(data / "b.txt"), "a.txt");
}

TEST_F(Files, AnUnreadableRequestIsAnsweredAndLogged) {
  const Reply unreadable = failure(2, 2, "Json data parsing error.");
  for (const char* handler :
       {"fileGetFun", "fileWriteFun", "fileRenameFun", "fileQueryFun", "fileDeleteFun",
        "bigFileGetFun", "bigFileWriteFun", "pcdGetFun", "pcdWriteFun"}) {
    // The address is a number instead of a string. The log gives such a response as 1, although
    // the reply carries code 2.
    EXPECT_EQ(call(handler, request(R"("address":5)")), unreadable) << handler;
    EXPECT_EQ(logLines().back(), "1 Received file response (1): " + unreadable.text);
  }
  EXPECT_EQ(on("parameterSetFun", data / "a.yaml", R"("params":5)"),
            failure(2, 2, "Json data parsing error. Parameter file write failed."));
}

TEST_F(Files, EachOperationAcceptsItsOwnExtensions) {
  // Get, Write, Rename, Query, Delete, big read, big write, point-cloud read and write.
  const std::pair<std::string, std::string> cases[] = {
      {"a.txt", "GWRQDbB--"}, {"a.yaml", "GWRQDbB--"},    {"a.json", "GWRQDbB--"},
      {"a.log", "G--Q-b---"}, {"a.tar.pcd", "--RQD--pP"}, {"a.png", "--RQDbB--"},
      {"a.TXT", "---------"}, {"a.yml", "---------"}};
  // One set of members that serves all four block handlers.
  const std::string block = R"("blockNum":1,"blockCur":1,"blockSum":1,"content":"eA==")";
  for (const auto& [name, expected] : cases) {
    const std::string path = data / name;
    std::string accepted;
    // The operation has already run when its reply gets here. The file is then written again,
    // since the operation may have deleted, renamed or overwritten it.
    const auto note = [&](char letter, const Reply& reply) {
      accepted += reply.status == 0 ? letter : '-';
      writeFile(path, "x");
    };
    writeFile(path, "x");
    note('G', on("fileGetFun", path));
    note('W', write(path));
    // The new name keeps the extension, because a rename that changes it is refused whatever the
    // type.
    note('R', rename(path, data / ("b" + name)));
    note('Q', list(data.path(), fs::path(name).extension()));
    note('D', on("fileDeleteFun", path));
    note('b', on("bigFileGetFun", path, block));
    note('B', on("bigFileWriteFun", path, block));
    note('p', on("pcdGetFun", path, block));
    note('P', on("pcdWriteFun", path, block));
    EXPECT_EQ(accepted, expected) << name;
  }
  // A name that consists of a dot and letters has no extension, so this is not a .txt file.
  EXPECT_EQ(write(data / ".txt"), kInvalid);
}

TEST_F(Files, ContentKeepsAllItsBytesFromWriteToDelete) {
  // Four bytes: a letter, a null byte, a quote and a byte that is not valid UTF-8. The s suffix
  // keeps the string from ending at the null byte.
  const std::string content = "a\0\"\xff"s;
  writeFile(data / "a.txt", "a much longer old content");
  writeFile(data / "b.txt", "to be replaced");
  // The path ends at its null byte, so the name is a.txt and the extension .txt. Judged by its
  // last letters it would be a .log file, which cannot be written.
  EXPECT_EQ(write(data / "a.txt\0.log"s, content), success("File write successful."));
  EXPECT_THAT(logLines(), ElementsAre("0 Received file response (0): " +
                                      success("File write successful.").text));
  EXPECT_EQ(rename(data / "a.txt", data / "b.txt"), success("File rename successful."));
  // In the reply the null byte and the quote are escaped, while the byte 0xff passes through as it
  // is.
  EXPECT_EQ(on("fileGetFun", data / "b.txt").text,
            R"({"succeed":true,"errorCode":0,"info":"File get successful.",)"
            "\"data\":{\"content\":\"a\\u0000\\\"\xff\"}}");
  EXPECT_EQ(write(data / "b.txt", "").status, 0);
  EXPECT_THAT(on("fileGetFun", data / "b.txt").text, HasSubstr(R"({"content":""})"));
  EXPECT_EQ(on("fileDeleteFun", data / "b.txt"), success("File delete successful."));
  EXPECT_THAT(entries(), IsEmpty());
}

TEST_F(Files, OnlyRegularFilesInExistingDirectoriesAreTouched) {
  fs::create_directory(data / "directory.txt");
  // A fifo without a writer would block a plain open for reading, so the handlers must refuse it
  // without waiting.
  ASSERT_EQ(mkfifo((data / "fifo.txt").c_str(), 0666), 0);
  writeFile(data / "a.txt", "a");
  // The system cannot open what these lead to, though their text spells a.txt.
  const std::pair<const char*, const char*> lost[] = {{"gone.txt", "gone/../a.txt"},
                                                      {"slash.txt", "a.txt/"},
                                                      {"dot.txt", "a.txt/."},
                                                      {"through.txt", "a.txt/../a.txt"}};
  for (const auto& [name, target] : lost) {
    fs::create_symlink(target, data / name);
    // Refused from the first block on, so that no client sends a whole file for nothing.
    for (const char* blocks : {R"("blockCur":1,"blockSum":2)", R"("blockCur":2,"blockSum":2)"}) {
      EXPECT_EQ(on("bigFileWriteFun", data / name, blocks + R"(,"content":"new")"s),
                fileFailure("The directory does not exist."))
          << name << " " << blocks;
    }
  }
  for (const char* name : {"directory.txt", "fifo.txt", "missing/a.txt", "missing/../a.txt",
                           "a.txt/../a.txt", "gone.txt", "slash.txt", "dot.txt", "through.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(on("fileGetFun", data / name), kInvalid);
    EXPECT_EQ(write(data / name), kInvalid);
    // Writing parameters refuses the same paths, and the check at the end of the test shows that
    // no reload followed.
    EXPECT_EQ(write(data / name, "new", "parameterSetFun"), (Reply{10, kInvalid.text}));
    EXPECT_EQ(rename(data / name, data / "b.txt"), kInvalid);
    EXPECT_EQ(on("fileDeleteFun", data / name), kInvalid);
  }
  // A rename may not change the extension, even from one accepted type to another.
  EXPECT_EQ(rename(data / "a.txt", data / "a.yaml"), kInvalid);
  // Refusals up to here came with no error line. The rename below passes the checks on the source
  // and fails at the missing target directory, which is logged as an error.
  EXPECT_THAT(logLines(), Not(Contains(StartsWith("2 "))));
  EXPECT_EQ(rename(data / "a.txt", data / "missing/a.txt"), kInvalid);
  EXPECT_THAT(logLines(), Contains("2 File rename failed."));
  EXPECT_THAT(entries(), ElementsAre("a.txt", "directory.txt", "dot.txt", "fifo.txt", "gone.txt",
                                     "slash.txt", "through.txt"));
  EXPECT_EQ(readFile(data / "a.txt"), "a");
  EXPECT_THAT(operations(), IsEmpty());
}

TEST_F(Files, AListingHoldsRegularFilesUnderTheDirectoryAsGiven) {
  writeFile(data / "directory.txt/a.yaml", "");
  fs::create_symlink("directory.txt/a.yaml", data / "link.txt");
  fs::create_symlink("missing", data / "dangling.txt");
  // A link to a regular file is listed under its own name. The directory with a matching name and
  // the dangling link are left out.
  EXPECT_EQ(list(data.path(), ".txt"), listing(jsonString(data / "link.txt")));
  // The paths repeat the directory as the client wrote it, including its "./".
  EXPECT_EQ(list(data / "./", ".txt"), listing(jsonString(data / "./link.txt")));
  // The extension is that of the link's name, not of the .yaml file it leads to.
  EXPECT_EQ(list(data.path(), ".yaml"), listing(""));
  EXPECT_EQ(list(data.path(), "txt"), kInvalid);
  EXPECT_EQ(list(data / "link.txt", ".txt"), kInvalid);
  for (const std::string name : {"link.txt", "dangling.txt", "directory.txt"}) {
    EXPECT_EQ(FileProcess::fileExists(data / name), name == "link.txt");
  }
}

TEST_F(Files, AReadThatFailsIsNeverAShorterSuccess) {
  // Opening succeeds here and only the read fails, so an answer based on the opening alone would
  // pass off empty content as the file.
  EXPECT_EQ(on("fileGetFun", unreadableFile("a.txt")), fileFailure("The file does not exist."));
  EXPECT_EQ(logLines().front(), "2 The file does not exist.");
  EXPECT_EQ(on("fileGetFun", hugeFile("huge.log")), fileFailure("Abnormal data size."));
}

TEST_F(Files, AFailedWriteLeavesTheOldFileAndReloadsNothing) {
  writeFile(data / "map.yaml", "old");
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    const UnnamedFiles way(unnamed);
    // Ten of the hundred bytes fit and the rest fail, so each write breaks off in the middle. The
    // old content and the missing new.yaml show that no partial file was put in place.
    const FileSizeLimit fullDisk(10);
    EXPECT_EQ(write(data / "map.yaml", std::string(100, 'x')), kInvalid);
    EXPECT_EQ(write(data / "new.yaml", std::string(100, 'x'), "parameterSetFun"),
              (Reply{10, kInvalid.text}));
  }
  EXPECT_EQ(readFile(data / "map.yaml"), "old");
  EXPECT_THAT(entries(), ElementsAre("map.yaml"));
  EXPECT_THAT(operations(), IsEmpty());
}

void dieWhileWriting(const TempDir& data) {
  FileProcess files;
  files.roots = {data.path()};
  const FileSizeLimit tenBytes(10);
  // Set after the limit, whose constructor makes the process ignore this signal. The write that
  // crosses ten bytes now kills the process at once, with no destructor to clean up.
  std::signal(SIGXFSZ, [](int) { raise(SIGKILL); });
  std::string reply;
  files.flieWrite(data / "map.yaml", std::string(100, 'x'), reply);
}

TEST(FilesDeathTest, AProcessKilledDuringAWriteLeavesNothingBehind) {
  const TempDir data;
  // Tries out whether this file system supports unnamed files. Such a file has no directory entry,
  // so it vanishes with the process that held it open.
  const int unnamed = open(data.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (unnamed < 0) GTEST_SKIP() << "this file system has no unnamed files";
  close(unnamed);

  writeFile(data / "map.yaml", "old");
  // The statement runs in a child process, so its limit, signal handler and death do not touch
  // this one.
  EXPECT_EXIT(dieWhileWriting(data), testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), {}), 1);
  EXPECT_EQ(readFile(data / "map.yaml"), "old");
}

// A write of a file service of its own, as another host's.
bool writeAlone(const TempDir& data, const std::string& name, const std::string& content) {
  FileProcess files;
  files.roots = {data.path()};
  std::string reply;
  return files.flieWrite(data / name, content, reply);
}

// The names that writes give their files for a while.
std::set<std::string> hiddenFilesIn(const TempDir& data) {
  std::set<std::string> names = entriesOf(data.path());
  // Erasing from a set returns the next position, so the loop steps forward itself only when it
  // keeps a name.
  for (auto name = names.begin(); name != names.end();) {
    name = name->rfind(".mervick-", 0) == 0 ? std::next(name) : names.erase(name);
  }
  return names;
}

TEST(FilesDeathTest, WhatAKilledWriteLeftIsRemovedByTheNextProcessThatWritesThere) {
  const TempDir data;
  writeFile(data / "map.yaml", "old");
  // As though left before a reboot by a process whose id this one has now.
  std::set<std::string> left = {".mervick-" + std::to_string(getpid()) + "-7.tmp"};
  writeFile(data / *left.begin(), "left");
  // Each killed process writes there after the one before, and leaves a file of its own.
  const std::function<void()> kills[] = {
      [&] {
        // Dies with the content complete but not yet under its final name. Even a file that began
        // unnamed has a hidden name by then, and it stays behind.
        beforeRenameat = [] { raise(SIGKILL); };
        writeAlone(data, "map.yaml", "whole");
      },
      [&] {
        // Here the file has its hidden name from the start, so dying in the middle of the content
        // leaves it behind too.
        const UnnamedFiles named(false);
        dieWhileWriting(data);
      },
  };
  for (const auto& kill : kills) {
    // The hook and the flag change only in the child. In this process they stay as they were for
    // the next round.
    EXPECT_EXIT(kill(), testing::KilledBySignal(SIGKILL), "");
    const std::set<std::string> now = hiddenFilesIn(data);
    // One file, and not the one from before: the killed writer first removed what it found and
    // then left its own.
    EXPECT_EQ(now.size(), 1);
    EXPECT_NE(now, left);
    left = now;
  }
  // This write runs to its end and leaves neither the old remains nor a hidden file of its own.
  EXPECT_EXIT(std::exit(writeAlone(data, "map.yaml", "last") ? 0 : 1), testing::ExitedWithCode(0),
              "");
  EXPECT_THAT(entriesOf(data.path()), ElementsAre("map.yaml"));
  EXPECT_EQ(readFile(data / "map.yaml"), "last");
}

TEST(FileWrites, AWriteHeldAtItsRenameIsLeftAloneByAnotherProcessThatWritesThere) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    const TempDir data;
    // The child reports on the first pipe that it has reached its rename, and waits on the second
    // until it may go on.
    int atRename[2], goOn[2];
    ASSERT_EQ(pipe(atRename), 0);
    ASSERT_EQ(pipe(goOn), 0);
    const pid_t held = fork();
    if (held == 0) {
      const UnnamedFiles way(unnamed);
      // Set after the fork, so only the child stops at its rename.
      beforeRenameat = [&] {
        char signal = 0;
        if (write(atRename[1], &signal, 1) != 1 || read(goOn[0], &signal, 1) != 1) _exit(2);
      };
      // _exit skips the exit handlers and buffered output that the child has inherited from the
      // test process.
      _exit(writeAlone(data, "held.yaml", "held") ? 0 : 1);
    }
    char signal = 0;
    ASSERT_EQ(read(atRename[0], &signal, 1), 1);
    // The held writer is alive, so its hidden file must not be taken for a leftover. If it were
    // removed, the rename that follows in the child would fail.
    EXPECT_TRUE(writeAlone(data, "other.yaml", "other"));
    ASSERT_EQ(write(goOn[1], &signal, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(held, &status, 0), held);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(entriesOf(data.path()), ElementsAre("held.yaml", "other.yaml"));
    EXPECT_EQ(readFile(data / "held.yaml"), "held");
    EXPECT_EQ(readFile(data / "other.yaml"), "other");
    for (const int fd : {atRename[0], atRename[1], goOn[0], goOn[1]}) close(fd);
  }
}

TEST_F(Files, AWriteKeepsLinksPermissionsAndOwner) {
  const std::string old = data / "old.txt";
  // Only root can give a file away, so without root the owner remains the user who runs the test.
  const uid_t owner = geteuid() == 0 ? kNobody : geteuid();
  fs::create_symlink("old.txt", data / "link.txt");
  fs::create_symlink("new.txt", data / "dangling.txt");
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    const UnnamedFiles way(unnamed);
    // Makes the link dangle again, so that each round creates the file anew.
    fs::remove(data / "new.txt");
    writeFile(old, "old");
    // An unusual mode, which a freshly created file would not get by chance.
    fs::permissions(old, fs::perms(0604));
    ASSERT_EQ(chown(old.c_str(), owner, -1), 0);

    // A new file gets 0666 without the bits of 027, which is 0640. The existing file must keep
    // 0604, whatever the mask says. The mask belongs to the whole process and is put back right
    // after the writes.
    const mode_t mask = umask(027);
    EXPECT_EQ(write(data / "link.txt").status, 0);
    EXPECT_EQ(write(data / "dangling.txt").status, 0);
    umask(mask);

    EXPECT_TRUE(fs::is_symlink(data / "link.txt") && fs::is_symlink(data / "dangling.txt"));
    EXPECT_EQ(readFile(old), "new");
    struct stat status;
    ASSERT_EQ(stat(old.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(fs::status(data / "new.txt").permissions(), fs::perms(0640));
    EXPECT_THAT(entries(), ElementsAre("dangling.txt", "link.txt", "new.txt", "old.txt"));
  }
}

TEST_F(Files, AWriteProtectedFileIsNotReplaced) {
  // Lets the unprivileged user create files in the directory, so that the refusal below can only
  // come from the file's own mode.
  fs::permissions(data.path(), fs::perms::all);
  const Unprivileged user;
  ASSERT_EQ(write(data / "a.txt", "old").status, 0);
  fs::permissions(data / "a.txt", fs::perms(0444));
  // Replacing a file by a rename needs rights on the directory alone, so the system would permit
  // it. The write has to respect the file's own protection itself.
  EXPECT_EQ(write(data / "a.txt"), kInvalid);
  EXPECT_EQ(readFile(data / "a.txt"), "old");
}

TEST_F(Files, ParametersAreWrittenBeforeTheControllerReloads) {
  const std::string path = data / "param.yaml";
  std::string seenByController;
  // Reads the file at the moment the controller reloads, which shows the order of the two steps.
  // The empty return value leaves the answer to the simulation.
  robot().script("init", [&](const std::string&) {
    seenByController = readFile(path);
    return std::nullopt;
  });
  const Reply written = success("Parameter file write success.");
  EXPECT_EQ(write(path, "first", "parameterSetFun"), written);
  EXPECT_EQ(seenByController, "first");
  EXPECT_EQ(logLines().back(), "0 Received file response (0): " + written.text);

  throwFrom("init");
  const Reply notReloaded = failure(1, 10, "Reload controller parameter failed.");
  // The parameters are on disk before the reload fails, and they stay there. The reply therefore
  // reports a failure although the file has changed.
  EXPECT_EQ(write(path, "second", "parameterSetFun"), notReloaded);
  EXPECT_EQ(readFile(path), "second");
  EXPECT_EQ(logLines().back(), "1 Received file response (1): " + notReloaded.text);
}

}  // namespace
}  // namespace mervick::test
