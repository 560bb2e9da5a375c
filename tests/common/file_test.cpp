/*
 * Reads, writes, maps and copies real files in a temporary folder and checks contents, modes,
 * times and error texts. A File opens itself on the first read or write and can go on after Close,
 * whereas a MMReadFile has to be open and reads whole pages from aligned offsets. The copy tests
 * turn on what becomes of the destination: it is replaced under exactly the given name, and left
 * alone when the copy cannot start.
 */
#include "brelvok/common/filesystem/file.hpp"

#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

namespace fs = std::filesystem;

using FileTest = InTempDir;

// Strings the integers together and cuts the end, so Numbers(12) is "012345678910". The text does
// not repeat from page to page, so a block read from the wrong offset is noticed.
std::string Numbers(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += std::to_string(i);
  return text.substr(0, size);
}

TEST_F(FileTest, AFileOpensItselfAndCreatesWhatIsMissing) {
  File file(" a/b//c.txt ", O_RDWR, 0640);
  EXPECT_EQ(file.Size(), -1);
  EXPECT_FALSE(file.IsOpen());

  // Opens the file, creating it and its folders although the flags lack O_CREAT. The name has lost
  // its outer blanks and the doubled slash.
  EXPECT_EQ(file.Write("0123456789"), 10);
  EXPECT_EQ(modeOf("a"), 0755u);
  EXPECT_EQ(modeOf("a/b/c.txt"), 0640u);

  file.SeekBegin();
  // Goes to the end in spite of SeekBegin. The size is now 12, so 4 back is offset 8 with 4 bytes
  // left to read.
  file.Append("ab", 2);
  EXPECT_EQ(file.Seek(-4, SEEK_CUR), 8);
  char tail[100];
  EXPECT_EQ(file.Read(tail, sizeof tail), 4);
  file.Truncate(11);
  file.Sync();
  file.Close();
  EXPECT_EQ(file.Size(), 11);

  std::string text = ">";
  // The closed file opens again at its start. Reads append to the string: 3 bytes here and 8 in
  // ReadAll make up the 11.
  EXPECT_EQ(file.Read(text, 3), 3);
  EXPECT_EQ(file.ReadAll(text), 8);
  EXPECT_EQ(text, ">0123456789a");

  file.Open(O_RDWR | O_TRUNC, 0);
  EXPECT_EQ(file.Size(), 0);
}

TEST_F(FileTest, BadNamesAreRefusedAndReadingCreatesNothing) {
  EXPECT_FAILURE(File(" ", O_WRONLY).Open(), FileException, "normalize filename empty error");
  EXPECT_FAILURE(File("logs//", O_RDWR).Open(), FileException,
                 "format not regular file. filename:logs/");
  EXPECT_FAILURE(File().Open(), FileException, "open error. filename:, error:2");
  EXPECT_FAILURE(LoadFile("a/no"), FileException, "open error. filename:a/no, error:2");
  EXPECT_FAILURE(LoadFileEx("."), FileException, "target name is not file or syslink:.");
  EXPECT_EQ(LoadFileEx("a/no"), "");
  // Not even the folder "a" was made for the failed reads.
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(FileTest, SaveReplacesAndAppendAdds) {
  SaveFile("file", "0123456789", 0600);
  // The length counts, not the terminator: 3 of the 4 letters are added.
  AppendFile("file", "abcd", 3, 0666);
  EXPECT_EQ(LoadFileEx("file"), "0123456789abc");
  // With an explicit length the zero byte is kept as data.
  SaveFile("file", "x\0yz", 3, 0666);
  AppendFile("file", "!", 0666);
  EXPECT_EQ(LoadFile("file"), std::string("x\0y!", 4));
  // The mode counts only when the file is created; the later 0666 changes nothing.
  EXPECT_EQ(modeOf("file"), 0600u);
}

TEST_F(FileTest, AMappedFileIsReadInWholePages) {
  const int64_t page = getpagesize();
  const std::string content = Numbers(2 * page + 100);
  writeFile("file", content);

  MMReadFile file("file");
  // Sized beforehand because the pointer form of Read fills existing memory, while the string
  // forms append.
  std::string text(page, '\0');
  EXPECT_EQ(file.Read(text.data(), page), page);
  EXPECT_EQ(file.ReadAll(text), page + 100);
  EXPECT_EQ(file.Read(text, page), 0);
  EXPECT_EQ(text, content);
  file.Seek(2 * page);
  // Opening the same file again keeps the position: 100 bytes remain after two pages, where a
  // start from 0 would give a full page.
  file.Open("file");
  EXPECT_EQ(file.Read(text, page), 100);

  EXPECT_FAILURE(file.Read(text, 100), FileException,
                 "read len must be an integer multiple of PAGE_SIZE.");
  EXPECT_FAILURE(file.Seek(-1), FileException, "offset must be an integer multiple of PAGE_SIZE.");
  // Both offsets are multiples of the page size, so it is the range check that refuses them.
  for (const int64_t offset : {-page, 3 * page}) {
    EXPECT_FAILURE(file.Seek(offset), FileException,
                   "seek error. size:" + std::to_string(content.size()) +
                       ", offset:" + std::to_string(offset));
  }
  file.Seek(0);
  file.Close();
  EXPECT_FAILURE(file.Read(text, page), FileException, "MmapRead mmap error. errno:9");
  EXPECT_FAILURE(MMReadFile(""), FileException, "filename empty error");

  writeFile("empty", "");
  text = ">";
  // An empty file needs its own path, as mmap refuses a length of 0.
  EXPECT_EQ(MMLoadFile("empty", text), 0);
  EXPECT_EQ(MMLoadFile("file", text), 2 * page + 100);
  EXPECT_EQ(text, ">" + content);
}

TEST_F(FileTest, CopyReplacesTheDestinationItself) {
  const std::string content = Numbers(600 * 1024);
  writeFile("source", content);
  utimbuf times{1'000, 2'000};
  ASSERT_EQ(utime("source", &times), 0);
  ASSERT_EQ(chmod("source", 0640), 0);
  writeFile("target", "untouched");
  // The link itself must be replaced; writing through it would change target.
  fs::create_symlink("target", "link");

  EXPECT_TRUE(CopyFile("source", "link", false));
  // Compared inside EXPECT_TRUE so that a failure does not print 600 KiB twice.
  EXPECT_TRUE(readFile("link") == content);
  EXPECT_EQ(readFile("target"), "untouched");
  // The mode is copied even without the flag, which decides only about the times here.
  EXPECT_EQ(modeOf("link"), 0640u);
  EXPECT_NE(statusOf("link").st_mtime, 2'000);

  EXPECT_TRUE(CopyFile("source", "new/copy", true));
  EXPECT_EQ(statusOf("new/copy").st_mtime, 2'000);
}

TEST_F(FileTest, ACopyGetsExactlyTheNameThatWasGiven) {
  writeFile("source", "source");
  writeFile("b", "b");
  writeFile("b ", "to be replaced");
  // Trimmed, "b " would hit the file b and "source " the source itself.
  for (const char* name : {"b ", " b", "source ", " d / /b"}) {
    EXPECT_TRUE(CopyFile("source", name, true)) << name;
    EXPECT_EQ(readFile(name), "source") << name;
  }
  EXPECT_EQ(readFile("b"), "b");
  EXPECT_EQ(readFile("source"), "source");
}

TEST_F(FileTest, ACopyThatCannotStartDestroysNothing) {
  // Root may read any file, so the permission failure below needs an ordinary user.
  const AsOrdinaryUser user;
  writeFile("source", "source");
  writeFile("destination", "destination");
  EXPECT_FALSE(CopyFile("source", "./source", false));
  // Recognised as the source itself although the folder "new" does not exist, and without creating
  // it.
  EXPECT_FALSE(CopyFile("source", "new/../source", false));
  EXPECT_FALSE(fs::exists("new"));
  EXPECT_FAILURE(CopyFile("source", "none/", false), FileException,
                 "format not regular file. filename:none/");
  EXPECT_FALSE(CopyFile("no", "destination", false));
  EXPECT_FALSE(CopyFile(".", "destination", false));
  EXPECT_EQ(readFile("source"), "source");

  ASSERT_EQ(chmod("source", 0200), 0);
  // The source is opened before the destination is touched, so errno 13, EACCES, leaves the old
  // contents in place.
  EXPECT_FAILURE(CopyFile("source", "destination", false), FileException,
                 "open error. filename:source, error:13");
  EXPECT_EQ(readFile("destination"), "destination");
}

TEST_F(FileTest, ACopyOfAnotherSizeThanAnnouncedFails) {
  EXPECT_FALSE(CopyFile("/proc/version", "copy", false));  // Its size is given as 0.
  // All the bytes arrive; the result is false only because their number differs from the size
  // announced.
  EXPECT_EQ(readFile("copy"), readFile("/proc/version"));
}

}  // namespace
}  // namespace brelvok::common
