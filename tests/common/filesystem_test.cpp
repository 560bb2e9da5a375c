/*
 * Exercises the path functions and the thin layer over the system calls that the file and folder
 * code relies on. Paths are handled as plain text, while everything else runs through the shared
 * FileSystemHelper on real files in a temporary folder. Failures must name the call, its subject
 * and errno, and the expected numbers are those of Linux. The last test drives Read, Write and
 * ReadAll through a pipe from two threads while signals interrupt them.
 */
#include "brelvok/common/filesystem/filesystem.hpp"

#include <csignal>
#include <thread>

#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

class FileSystem : public InTempDir {
 protected:
  FileSystemHelper& files_ = *FileSystemHelper::Instance();
  // Scratch space for the Stat and StatL calls.
  struct stat st_ = {};
};

TEST(Paths, AreNormalisedAsText) {
  // Dots are not resolved, and blanks around a name inside the path stay. fileName is empty after
  // a trailing slash, while lastName still gives the last part: " /a//b/ " yields "" and "b".
  const struct {
    std::string path, normal, withTrailingSlash, father, fileName, lastName;
  } cases[] = {
      {" /a//b/ ", "/a/b", "/a/b/", "/a/", "", "b"},
      {"/a/b/c", "/a/b/c", "/a/b/c", "/a/b/", "c", "c"},
      {"a/ /b", "a/b", "a/b", "a/", "b", "b"},
      {"a/ b /c", "a/ b /c", "a/ b /c", "a/ b /", "c", "c"},
      {"/ /a", "/ /a", "/ /a", "/ /", "a", "a"},
      {"./a/..", "./a/..", "./a/..", "./a/", "..", ".."},
      {"/a", "/a", "/a", "/", "a", "a"},
      {"a", "a", "a", "", "a", "a"},
      {"///", "/", "/", "/", "", ""},
      {" \t\r\n", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NormalizePath(c.path, false), c.normal);
    EXPECT_EQ(NormalizePath(c.path, true), c.withTrailingSlash);
    EXPECT_EQ(GetFatherDirectory(c.path, true), c.father);
    // Without the flag only the final slash is missing. For an empty father the size wraps to the
    // largest value, and substr still returns an empty string.
    EXPECT_EQ(GetFatherDirectory(c.path, false), c.father.substr(0, c.father.size() - 1));
    EXPECT_EQ(GetFileName(c.path), c.fileName);
    EXPECT_EQ(GetLastName(c.path), c.lastName);
  }
}

TEST_F(FileSystem, AModeTextIsThreeOctalDigits) {
  EXPECT_EQ(files_.ParseModeString("755"), 0755u);
  // A fourth digit is accepted only as a leading 0, so "1755" is refused.
  EXPECT_EQ(files_.ParseModeString("0604"), 0604u);
  EXPECT_EQ(files_.ParseModeString("000"), 0u);
  for (const std::string text : {"1755", "75", "07555", "758", " 755", "-75", ""}) {
    EXPECT_FAILURE(files_.ParseModeString(text), FileException,
                   "input mode str error. str:" + text);
  }
}

TEST_F(FileSystem, FailuresNameTheCallItsSubjectAndErrno) {
  writeFile("full/file", "x");
  char byte = 0;
  // Read and Write throw IOException, whereas the calls in the table below throw FileException.
  EXPECT_FAILURE(files_.Write(-1, "x"), IOException, "write error. fd:-1, errno:9");
  EXPECT_FAILURE(files_.Read(-1, &byte, 1), IOException, "read error. fd:-1, errno:9");

  // Some cases fix an order of checks. MmapRead refuses offset 1 before it uses the bad
  // descriptor. MakedirRecurse stops at the first level it cannot make: full/file is a file, so
  // full/file/a fails with ENOTDIR, 20. Copyattr reads its second argument before it changes the
  // first.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { files_.Open("no", O_RDONLY, 0); }, "open error. filename:no, error:2"},
      {[&] { files_.Seek(-1, 0, SEEK_SET); }, "lseek error. fd:-1, errno:9"},
      {[&] { files_.Stat(-1, st_); }, "fstat error. fd:-1, errno:9"},
      {[&] { files_.Truncate(-1, 0); }, "ftruncate error. fd:-1, errno:9"},
      {[&] { files_.Sync(-1); }, "fsync error. fd:-1, errno:9"},
      {[&] { files_.MmapRead(-1, 1, 1); }, "MmapRead offset is not aligned error. offset:1"},
      {[&] { files_.MmapRead(-1, 0, 1); }, "MmapRead mmap error. errno:9"},
      {[&] { files_.Munmap(nullptr, 0); }, "Munmap error. errno:22"},
      {[&] { files_.Makedir("full", 0755, false); }, "mkdir error. dirname:full, errno:17"},
      {[&] { files_.MakedirRecurse("full/file/a/b", 0755); },
       "mkdir error. dirname:full/file/a, errno:20"},
      {[&] { files_.Opendir("no"); }, "opendir error. dirname:no, errno:2"},
      {[&] { files_.ExistFile("full/file/x"); }, "stat error. name:full/file/x, errno:20"},
      {[&] { files_.StatL("full/file/x", st_); }, "lstat error. name:full/file/x, errno:20"},
      {[&] { files_.RemoveFile("no", false); }, "unlink error. filename:no, errno:2"},
      {[&] { files_.RemoveDirectory("no", false); }, "rmdir error. dirname:no, errno:2"},
      {[&] { Remove("full"); }, "remove error. name:full, errno:39"},
      {[&] { Rename("no", "b"); }, "rename error. oldname:no, newname:b, errno:2"},
      {[&] { Copyattr("full", "no"); }, "lstat error. name:no, errno:2"},
      {[&] { Copyattr("no", "full"); }, "chmod error. name:no, errno:2"},
  };
  for (const auto& [action, message] : cases) EXPECT_EQ(messageOf<FileException>(action), message);
}

TEST_F(FileSystem, WhatIsAlreadyAsWantedIsNoFailure) {
  writeFile("file", "");
  EXPECT_NO_THROW({
    files_.Makedir("file", 0755, true);
    files_.MakedirRecurse(" ", 0755);
    files_.RemoveFile("no", true);
    files_.RemoveDirectory("no", true);
    Remove("no");
  });
  // Nothing to write means no system call, as descriptor -1 would otherwise fail.
  EXPECT_EQ(files_.Write(-1, ""), 0);
  // A negative descriptor is handed back instead of being closed.
  EXPECT_EQ(files_.Close(-7), -7);
}

TEST_F(FileSystem, ModesApplyExactly) {
  // 0777 and 0666 have write bits that a umask of 022 would remove, so finding them shows that the
  // mode is set in full.
  files_.MakedirRecurse(" a//b/c ", 0777);
  files_.Close(files_.Open("a/open", O_CREAT | O_WRONLY, 0666));
  // Mode 0 stands for the default, 0644.
  files_.Close(files_.Open("a/default", O_CREAT | O_WRONLY, 0));
  EXPECT_EQ(modeOf("a"), 0777u);
  EXPECT_EQ(modeOf("a/b/c"), 0777u);
  EXPECT_EQ(modeOf("a/open"), 0666u);
  EXPECT_EQ(modeOf("a/default"), 0644u);
}

TEST_F(FileSystem, QueriesFollowLinks) {
  writeFile("dir/file", "abc");
  ASSERT_TRUE(files_.Symlink("dir/file", "link"));
  ASSERT_TRUE(files_.Symlink("no", "dangling"));
  // The name is taken, by a link whose target is different, and the result says so without an
  // exception.
  EXPECT_FALSE(files_.Symlink("no", "link"));

  EXPECT_TRUE(files_.ExistFile("link"));
  EXPECT_FALSE(files_.ExistFile("dir"));
  EXPECT_FALSE(files_.ExistDirectory("link"));
  // Exist asks about the target, which is missing; only StatL sees the link itself.
  EXPECT_FALSE(files_.Exist("dangling"));
  EXPECT_TRUE(files_.StatL("dangling", st_) && files_.IsSymlink(st_));
  EXPECT_EQ(files_.GetFileSize("link"), 3);
  // Folders and missing names share the result -2.
  EXPECT_EQ(files_.GetFileSize("dir"), -2);
  EXPECT_EQ(files_.GetFileSize("no"), -2);
  EXPECT_EQ(files_.GetSymlink("link"), "dir/file");
  EXPECT_EQ(files_.GetSymlink("dir"), "");
  EXPECT_EQ(files_.GetRealName("dir/../link"), dir_ / "dir/file");
  EXPECT_TRUE(files_.IsSame("link", "./dir/file"));
  // Equal text is enough even when nothing of that name exists. "./no" differs as text and cannot
  // be resolved, so it does not count as the same.
  EXPECT_TRUE(files_.IsSame("no", "no"));
  EXPECT_FALSE(files_.IsSame("no", "./no"));
}

TEST_F(FileSystem, AttributesAreCopiedToTheMicrosecond) {
  writeFile("source", "");
  writeFile("copy", "");
  // Times are carried over in microseconds: 123'456'789 ns becomes 123'456 µs, and the last 789 ns
  // are lost.
  const timespec times[2] = {{1'000, 1'999}, {2'000, 123'456'789}};
  ASSERT_EQ(utimensat(AT_FDCWD, "source", times, 0), 0);
  // The leading 4 is the set-user-ID bit, which is absent from the mode found on the copy.
  ASSERT_EQ(chmod("source", 04750), 0);

  Copyattr("copy", "source");
  EXPECT_EQ(modeOf("copy"), 0750u);
  EXPECT_EQ(statusOf("copy").st_atim.tv_sec, 1'000);
  EXPECT_EQ(statusOf("copy").st_mtim.tv_sec, 2'000);
  EXPECT_EQ(statusOf("copy").st_mtim.tv_nsec, 123'456'000);
  EXPECT_FALSE(files_.Chattr("no", statusOf("source")));

  ASSERT_TRUE(files_.Symlink("source", "link"));
  // When the attributes come from a link, lchown is the call that fails, not the chmod used for
  // other files.
  EXPECT_FAILURE(Copyattr("no", "link"), FileException, "lchown error. name:no, errno:2");

  // Giving a file to another owner needs privileges. Root would succeed, so the test drops them to
  // get errno 1, EPERM.
  const AsOrdinaryUser user;
  writeFile("mine", "");
  EXPECT_FAILURE(Copyattr("mine", "/"), FileException, "chown error. name:mine, errno:1");
}

TEST_F(FileSystem, TransfersGoOnThroughSignalsAndShortCounts) {
  struct sigaction interrupting = {};  // No SA_RESTART.
  // Does nothing, but has to be there: the default action of SIGUSR1 ends the process.
  interrupting.sa_handler = [](int) {};
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &previous), 0);
  // Sends 20 signals 500 µs apart, leaving the thread time to block again in between. The thread
  // must not have been joined yet, or its handle is no longer valid.
  const auto pester = [](std::thread& thread) {
    for (int i = 0; i < 20; ++i) {
      pthread_kill(thread.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  };
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string sent;
  // Over a million bytes, far more than a Linux pipe holds by default, so the writer has to block
  // and its counts come up short.
  for (int i = 0; sent.size() < 1'000'000; ++i) sent += std::to_string(i);

  // The reader is interrupted on an empty pipe, and then the writer on a full one.
  std::string received(200'000, '\0');
  std::thread reader([&] { EXPECT_EQ(files_.Read(ends[0], received.data(), 200'000), 200'000); });
  pester(reader);
  std::thread writer([&] {
    EXPECT_EQ(files_.Write(ends[1], sent), static_cast<int64_t>(sent.size()));
    // ReadAll below returns only at the end of the stream, which comes once this end is closed.
    files_.Close(ends[1]);
  });
  // Joined before anyone else touches received, which the reader fills. From here on nobody
  // empties the pipe, so the writer is blocked while it is pestered.
  reader.join();
  pester(writer);
  EXPECT_EQ(files_.Read(ends[0], received, 100'000), 100'000);
  // 200'000 bytes went to the reader thread and 100'000 to the call above, so the rest is the
  // total less 300'000.
  EXPECT_EQ(files_.ReadAll(ends[0], received), static_cast<int64_t>(sent.size()) - 300'000);
  writer.join();
  EXPECT_TRUE(received == sent);

  files_.Close(ends[0]);
  // The handler belongs to the whole process, so the earlier one is put back for later tests.
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace brelvok::common
