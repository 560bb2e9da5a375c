/*
 * Lists, creates, removes and copies real folders and checks the names, contents, modes and errors
 * that result. Every test starts from the tree that MakeTree builds with relative paths: a folder
 * d to work on, and a folder outside that d links to and that removal and copying must leave
 * alone. The swap tests also hook into the tree walk through the global beforeTreeEntry, replace a
 * folder by a link in the middle of an operation, then clean up and build the tree again for the
 * next round.
 */
#include "brelvok/common/filesystem/directory.hpp"

#include <fcntl.h>
#include <utime.h>

#include <functional>
#include <regex>

#include "common/filesystem/tree_walk.hpp"
#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using ::testing::Contains;
using ::testing::Not;

class Directories : public InTempDir {
 protected:
  Directories() { MakeTree(); }

  // Static and separate from the constructor so that a test can rebuild the tree. create_symlink
  // throws when the name is taken, so d must be gone before a second call.
  static void MakeTree() {
    writeFile("d/top", "top");
    writeFile("d/a/b/deep", "deep");
    writeFile("outside/kept", "kept");
    // Link targets are resolved from the folder that holds the link, so this one leads to
    // d/a/b/deep. The three links cover a target inside d, one outside it and one that does not
    // exist.
    fs::create_symlink("a/b/deep", "d/in");
    fs::create_symlink("../outside", "d/out");
    fs::create_symlink("no", "d/dangling");
    fs::permissions("d/a/b", fs::perms::owner_all);
  }

  // The extra arguments choose the overload: two flags, for recursion and for putting the folder
  // name in front, or a pattern.
  template <typename... Arguments>
  static Names FilesIn(const std::string& dirName, Arguments... arguments) {
    Names names;
    ListDirectory(dirName, names, arguments...);
    return names;
  }
};

TEST_F(Directories, ListingsFollowNoLinkAndGiveDeeperEntriesAsPaths) {
  EXPECT_THAT(FilesIn("d", false, false), ElementsAre("top"));
  // Deeper entries carry their path even though the last flag is false, since a bare "deep" would
  // not say where it lies.
  EXPECT_THAT(FilesIn("d", true, false), UnorderedElementsAre("top", "d/a/b/deep"));
  // The folder name is joined exactly as given, so "d/" plus a slash plus "top" has two slashes.
  EXPECT_THAT(FilesIn("d/", false, true), ElementsAre("d//top"));

  Names dirs;
  ListChildDirectory("d", dirs, false, false);
  // Listings append to the vector: "a" is from the first call, the other two from this one, each
  // parent before its child.
  ListChildDirectory("d", dirs, true, true);
  EXPECT_THAT(dirs, ElementsAre("a", "d/a", "d/a/b"));

  EXPECT_FAILURE(FilesIn("no", false, false), FileException, "opendir error. dirname:no, errno:2");
  EXPECT_FAILURE(FilesIn("", ".*"), FileException, "open dir check dirname empty error");
}

TEST_F(Directories, APatternMustMatchTheWholeNameOfARegularFile) {
  // The links "in" and "out" match the pattern too, but they are not regular files and are left
  // out.
  EXPECT_THAT(FilesIn("d", ".*"), ElementsAre("top"));
  EXPECT_THAT(FilesIn("d", "to"), IsEmpty());
  EXPECT_THROW(FilesIn("d", "("), std::regex_error);
}

TEST_F(Directories, AListingUsesTheStreamUp) {
  Directory directory("d");
  Names names;
  directory.ListFile(names, false, false);
  // The first listing has read the directory stream to its end, so this one adds nothing until
  // Open starts afresh.
  directory.ListFile(names, false, false);
  EXPECT_THAT(names, ElementsAre("top"));
  directory.Open();
  directory.ListFile(names, false, false);
  EXPECT_THAT(names, ElementsAre("top", "top"));
  directory.Close();
  EXPECT_FALSE(directory.IsOpen());
}

TEST_F(Directories, CreationRecursesOnlyWhenAsked) {
  // The error names the folder without its trailing slash. errno 2 is ENOENT, as x itself is
  // missing.
  EXPECT_FAILURE(CreateDirectory("x/y/", false, 0700), FileException,
                 "mkdir error. dirname:x/y, errno:2");
  // A blank name and a name already in use, here by a regular file, both pass without an error.
  CreateDirectory(" \t", false, 0700);
  CreateDirectory("d/top", false, 0700);
  CreateDirectory("x/y/", true, 0770);
  EXPECT_TRUE(ExistDirectory("x/y"));
  // The mode goes to the parent x as well, including the group write bit that a umask of 022 would
  // take away.
  EXPECT_EQ(modeOf("x"), 0770u);
}

TEST_F(Directories, RemovalTakesLinksButNotTheirTargets) {
  RemoveDirectory("no", false);
  // errno 39 is ENOTEMPTY on Linux; without recursion nothing inside is touched.
  EXPECT_FAILURE(RemoveDirectory("d", false), FileException, "rmdir error. dirname:d, errno:39");
  EXPECT_TRUE(fs::exists("d/top"));

  RemoveDirectory("d", true);
  EXPECT_FALSE(fs::exists("d"));
  EXPECT_TRUE(fs::exists("outside/kept"));
}

// Exchanges `folder` with a link to outside/a as the helpers are about to act on the entry `path`.
class SwapBefore {
 public:
  // The hook captures this, so the object has to stay in place for as long as the hook is
  // installed; the destructor takes it out.
  SwapBefore(const std::string& folder, const std::string& path) {
    writeFile("outside/a/b/deep", "outside");
    // Serves as a marker: a copied folder with mode 0750 must have taken it from here, since d/a/b
    // has 0700.
    fs::permissions("outside/a/b", fs::perms(0750));
    // An absolute target keeps the link valid after it has moved to another folder, such as d/a or
    // copy/a.
    fs::create_symlink(fs::absolute("outside/a"), "swap");
    beforeTreeEntry = [this, folder, path](const std::string& entry) {
      // Only the end is compared, so the entry may come with leading folders. The size is checked
      // first because the subtraction would wrap for a shorter entry.
      const bool isThere = entry.size() >= path.size() &&
                           entry.compare(entry.size() - path.size(), path.size(), path) == 0;
      // A second exchange would put the real folder back, so the swap happens once.
      if (isDone_ || !isThere) return;
      isDone_ = true;
      // RENAME_EXCHANGE trades the two names in one atomic step, so at no moment is the folder
      // missing. Afterwards "swap" names the real folder.
      EXPECT_EQ(renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, "swap", RENAME_EXCHANGE), 0);
    };
  }
  ~SwapBefore() { beforeTreeEntry = nullptr; }
  bool isDone() const { return isDone_; }

 private:
  bool isDone_ = false;
};

TEST_F(Directories, AFolderSwappedForALinkIsNotFollowed) {
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"remove", [] { RemoveDirectory("d", true); }},
      {"copy", [] { CopyDirectory("d", "copy", false); }},
      {"copy with attributes", [] { CopyDirectory("d", "copy", true); }}};
  // A folder of the source, then one of the copy, which exists once d/a has been copied.
  const std::pair<const char*, const char*> swaps[] = {{"d/a", "d/a"},
                                                       {"d/a", "d/a/b"},
                                                       {"d/a", "d/a/b/deep"},
                                                       {"copy/a", "d/a/b"},
                                                       {"copy/a", "d/a/b/deep"}};
  for (const auto& [name, operation] : operations) {
    for (const auto& [folder, path] : swaps) {
      // Removal makes no copy, so there would be nothing to swap. That leaves 13 of the 15
      // combinations.
      if (name == std::string("remove") && folder == std::string("copy/a")) continue;
      SCOPED_TRACE(std::string(name) + ": " + folder + " at " + path);
      {
        // Limited to this block, so the hook is gone before the checks and the clean-up.
        const SwapBefore swap(folder, path);
        EXPECT_THROW(operation(), FileException);
        // Without this, an error raised before the swap would pass for the expected one.
        EXPECT_TRUE(swap.isDone());
      }
      // Nothing outside is changed, and nothing of it copied, not even a folder's mode.
      EXPECT_THAT(FilesIn("outside", true, true),
                  UnorderedElementsAre("outside/kept", "outside/a/b/deep"));
      EXPECT_EQ(readFile("outside/a/b/deep"), "outside");
      EXPECT_EQ(modeOf("outside/a/b"), 0750u);
      if (fs::exists("copy")) {
        EXPECT_THAT(FilesIn("copy", true, true), Not(Contains(EndsWith("deep"))));
        Names copied;
        ListChildDirectory("copy", copied, true, true);
        for (const std::string& copy : copied) EXPECT_NE(modeOf(copy), 0750u) << copy;
      }
      // remove_all deletes a link without following it, so outside survives. All three names must
      // be free for the next round.
      for (const char* made : {"d", "swap", "copy"}) fs::remove_all(made);
      MakeTree();
    }
  }
}

TEST_F(Directories, ANameThatCannotBeRemovedIsNotEmptiedEither) {
  for (const std::string name :
       {"d/out", "d/out//", "d/out/.", "outside/.", "outside/.//", "d/a/.."}) {
    // The errno depends on the name, for instance EINVAL for a final dot and ENOTDIR for a link,
    // so it is left open.
    EXPECT_FAILURE(RemoveDirectory(name, true), FileException,
                   StartsWith("rmdir error. dirname:" + name + ", errno:"));
    // Looks through the link, so it proves both the link and its target intact.
    EXPECT_TRUE(fs::exists("d/out/kept")) << name;
  }
}

TEST_F(Directories, ASpecialFileStopsRemovalAndCopy) {
  ASSERT_EQ(mkfifo("d/a/pipe", 0600), 0);
  // Copying reports a special file with the same words as removal does.
  EXPECT_FAILURE(CopyDirectory("d", "copy", false), FileException,
                 "unsafe delete operation. name:pipe");
  EXPECT_FAILURE(RemoveDirectory("d", true), FileException, "unsafe delete operation. name:pipe");
  EXPECT_TRUE(fs::exists("d/a/pipe"));
}

TEST_F(Directories, ACopysLinksLeadIntoTheCopy) {
  // Resolves to d itself, not to something below it, so the copied link still leads to the source.
  fs::create_symlink(".", "d/self");
  // Lies where the link "in" has to go and must give way to it.
  writeFile("x/copy/in", "in the way");
  CopyDirectory("d", "x/copy", false);

  EXPECT_EQ(readFile("x/copy/top"), "top");
  EXPECT_EQ(readFile("x/copy/a/b/deep"), "deep");
  // Links come out absolute. A target below d is moved to its counterpart in the copy, while one
  // outside d stays where it was.
  EXPECT_EQ(fs::read_symlink("x/copy/in"), dir_ / "x/copy/a/b/deep");
  EXPECT_EQ(fs::read_symlink("x/copy/out"), dir_ / "outside");
  EXPECT_EQ(fs::read_symlink("x/copy/self"), dir_ / "d");
  EXPECT_FALSE(fs::is_symlink("x/copy/dangling"));
}

TEST_F(Directories, ACopyKeepsNamesApartThatDifferInBlanks) {
  // NormalizePath would turn "d/x " into "d/x" and "d/ /f" into "d/f". Each file holds its own
  // name, so a mix-up shows in the contents.
  const Names names = {"x", "x ", "y/f", "y /f", " /f"};
  for (const std::string& name : names) writeFile("d/" + name, name);
  CopyDirectory("d", "copy", false);
  for (const std::string& name : names) EXPECT_EQ(readFile("copy/" + name), name);
}

TEST_F(Directories, ACopyTakesAttributesOnlyWhenAsked) {
  // The access time comes first, then the modification time, which is the one checked below.
  const utimbuf times{1'000, 2'000};
  ASSERT_EQ(utime("d/top", &times), 0);
  ASSERT_EQ(chmod("d", 0710), 0);
  ASSERT_EQ(chmod("d/a", 0750), 0);

  CopyDirectory("d", "plain", false);
  EXPECT_EQ(modeOf("plain/a"), 0755u);
  EXPECT_NE(statusOf("plain/top").st_mtime, 2'000);

  CopyDirectory("d", "full", true);
  EXPECT_EQ(modeOf("full"), 0710u);
  EXPECT_EQ(modeOf("full/a"), 0750u);
  EXPECT_EQ(statusOf("full/top").st_mtime, 2'000);
}

TEST_F(Directories, ACopyNeedsASourceAndAnotherDestination) {
  EXPECT_FAILURE(CopyDirectory("no", "copy", false), FileException,
                 "get source real dirname error. dirName:no, errno:2");
  // The source is looked up before anything is created.
  EXPECT_FALSE(fs::exists("copy"));
  EXPECT_FAILURE(CopyDirectory("d", "", false), FileException,
                 "get source real dest dirname error. destDirName:, errno:2");
  EXPECT_FAILURE(CopyDirectory("d", "./d", false), FileException,
                 "source and dest dir is same. dirName:d, destDirName:./d");
  // A new folder in an existing one, whose creation leaves EEXIST behind.
  for (const bool copyAttr : {false, true}) {
    SCOPED_TRACE(copyAttr ? "with attributes" : "without attributes");
    // errno 20 is ENOTDIR, because d/top is a file; a stale EEXIST would show as 17.
    EXPECT_FAILURE(CopyDirectory("d/top", copyAttr ? "outside/full" : "outside/plain", copyAttr),
                   FileException, "opendir error. dirname:" + dir_ / "d/top" + ", errno:20");
  }

  fs::create_directory("copy");
  // The destination entry leads back to the source file, so copying top would mean writing it onto
  // itself.
  fs::create_symlink("../d/top", "copy/top");
  EXPECT_FAILURE(CopyDirectory("d", "copy", false), FileException,
                 StartsWith("copy file error. name:" + dir_ / "d/top" +
                            ", dest:" + dir_ / "copy/top" + ", error:"));
}

}  // namespace
}  // namespace brelvok::common
