/*
 * Lists, empties, removes and copies directory trees. A Directory reads its open stream through
 * Next and goes down the tree by opening each child from the parent's descriptor, not by its full
 * path. CopyDirectory resolves both names, lists the whole source, then hands the entries to a
 * TreeCopier: directories, then files, then links. The position in the stream is shared by the
 * listing methods and Cleanup, and CheckOpen does not rewind it, so a second pass over the same
 * object needs Open first.
 */
#include "brelvok/common/filesystem/directory.hpp"

#include <unistd.h>

#include <regex>

#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/checks.hpp"
#include "common/filesystem/tree_walk.hpp"

namespace brelvok::common {
namespace {

// The helper sets the umask of the process to 0, so a directory made with this mode gets exactly
// these bits.
constexpr uint32_t kCopiedDirectoryMode = 0755;

FileSystemHelper& Files() { return *FileSystemHelper::Instance(); }

// `error` is the start of the message for a name that cannot be resolved.
std::string RealName(const std::string& name, const char* error) {
  std::string real = Files().GetRealName(name);
  // An empty result means that realpath failed, and errno still holds its reason for the message.
  if (real.empty()) BV_THROW_ERRNO(FileException, error + name + ", errno:");
  return real;
}

// The name without its trailing slashes, or empty when rmdir refuses it however empty the directory
// is: a link, the root, or a name that ends in "." or "..".
std::string RemovableName(std::string name) {
  // "a/b//" becomes "a/b". For "///" nothing but slashes is found, npos + 1 wraps to 0 and the
  // whole name goes, which the test for an empty last part then refuses. The slashes must go
  // before lstat, which would follow "link/" to the directory behind it.
  name.erase(name.find_last_not_of('/') + 1);
  const std::string last = name.substr(name.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") return {};
  struct stat st = {};
  // A name that lstat cannot read is passed on, so that opening it reports the error.
  return lstat(name.c_str(), &st) != 0 || !Files().IsSymlink(st) ? name : std::string();
}

// The status of what `fd`, named `name`, has opened.
struct stat StatusOf(const Descriptor& fd, const std::string& name) {
  struct stat st = {};
  // Callers pass the result of an open straight in, so a failed open is reported here, with the
  // errno it left.
  if (!fd || fstat(fd.Get(), &st) != 0) {
    BV_THROW_ERRNO(FileException, "open error. filename:" + name + ", error:");
  }
  return st;
}

// Gives the open file or directory `fd`, named `name`, the attributes `st`.
void ApplyAttributes(const Descriptor& fd, const std::string& name, const struct stat& st) {
  if (!fd) BV_THROW_ERRNO(FileException, "open error. filename:" + name + ", error:");
  // Works on the descriptor, so the attributes reach the very file that was opened, whatever its
  // name leads to by now.
  if (const char* failedStep = ApplyAttributesTo(fd.Get(), st)) {
    BV_THROW_ERRNO(FileException, std::string(failedStep) + " error. name:" + name + ", errno:");
  }
}

// Copies the listed entries of one tree to their places in another. Each side is reached from the
// descriptor of its top, name by name, so that a link swapped in on either makes the copy fail.
class TreeCopier {
 public:
  // Takes over the descriptor of the source. Both names must be resolved already, because paths
  // are matched against `srcReal` as plain text.
  TreeCopier(Descriptor source, const std::string& srcReal, const std::string& dstReal,
             bool copyAttr)
      : hat_(srcReal + "/"),
        dstReal_(dstReal),
        copyAttr_(copyAttr),
        source_(std::move(source)),
        destination_(OpenThrough(AT_FDCWD, dstReal, O_PATH | O_DIRECTORY)) {}

  // The parent must have been copied before. A directory that is already there is kept and filled
  // further.
  void CopyDir(const std::string& path) const {
    const Target target = Locate(path, "list dir name data error. name:");
    // Opened also when it was there already, so that a link in its place ends the copy.
    Descriptor made;
    // EEXIST may also mean a file or a link; the open that follows, with O_DIRECTORY, settles
    // that.
    if (target.parent &&
        (mkdirat(target.parent.Get(), target.name.c_str(), kCopiedDirectoryMode) == 0 ||
         errno == EEXIST)) {
      // O_PATH is enough to show that a directory is there, but attributes cannot be set through
      // such a descriptor, so copying them needs O_RDONLY.
      made = OpenEntry(target.parent.Get(), target.name,
                       (copyAttr_ ? O_RDONLY : O_PATH) | O_DIRECTORY);
    }
    if (!made) BV_THROW_ERRNO(FileException, "mkdir error. dirname:" + target.path + ", errno:");
    if (copyAttr_) {
      ApplyAttributes(made, target.path, StatusOf(OpenSource(path, O_PATH | O_DIRECTORY), path));
    }
  }

  void CopyRegularFile(const std::string& path) const {
    const Target target = Locate(path, "list file name data error. name:");
    const Descriptor file = OpenSource(path, O_RDONLY);
    struct stat st = {};
    // The order matters: Replace comes last because it unlinks the target, which must not happen
    // while the target may be the source itself or the source may be unreadable. The type is
    // checked again on the open file, as the entry may have changed since it was listed.
    if (!target.parent || Files().IsSame(path, target.path) || !file ||
        fstat(file.Get(), &st) != 0 || !Files().IsFile(st) || !Replace(target, file.Get(), st)) {
      BV_THROW_ERRNO(FileException,
                     "copy file error. name:" + path + ", dest:" + target.path + ", error:");
    }
  }

  // `linkTarget` is the resolved path, not the text of the link, so the new link is absolute. When
  // /a/src is copied to /b/dst, a link to /a/src/x/f becomes one to /b/dst/x/f, while a link to
  // /etc/hosts keeps its target.
  void CopyLink(const std::string& path, const std::string& linkTarget) const {
    const Target target = Locate(path, "list symlink name data error. linkname:");
    const std::string newTarget = IsInside(linkTarget) ? Rebased(linkTarget) : linkTarget;
    // symlinkat does not replace an existing name, so an older entry has to go first.
    if (target.parent) Unlink(target);
    if (!target.parent ||
        symlinkat(newTarget.c_str(), target.parent.Get(), target.name.c_str()) != 0) {
      BV_THROW_ERRNO(FileException,
                     "symlink error. name:" + newTarget + ", linkname:" + target.path + ", error:");
    }
    if (!copyAttr_) return;
    const struct stat st = StatusOf(OpenSource(path, O_PATH), path);
    // Changes the owner of the link itself, not of what it points to.
    if (fchownat(target.parent.Get(), target.name.c_str(), st.st_uid, st.st_gid,
                 AT_SYMLINK_NOFOLLOW) != 0) {
      BV_THROW_ERRNO(FileException, "lchown error. name:" + target.path + ", errno:");
    }
  }

 private:
  // Where an entry goes in the copy.
  struct Target {
    std::string path;
    std::string name;
    Descriptor parent;  // Of the directory that is to hold it.
  };

  // With the hat "/a/src/", the path "/a/src/x/y/f" gives the parent "x/y" and the name "f". For
  // "/a/src/f" there is no slash left: the parent is empty and npos + 1 wraps to 0, so the name is
  // the whole "f". The parent descriptor may come back unopened, and the callers test it before
  // use.
  Target Locate(const std::string& path, const char* error) const {
    if (!IsInside(path)) BV_THROW(FileException, error + path + ", hat:" + hat_);
    const std::string relative = path.substr(hat_.size());
    const size_t slash = relative.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
    return {Rebased(path), relative.substr(slash + 1),
            OpenThrough(destination_.Get(), parent, O_PATH | O_DIRECTORY)};
  }

  // Opens an entry of the source by its path.
  Descriptor OpenSource(const std::string& path, int flags) const {
    // Cuts off the hat without checking it, so Locate must have accepted the path first.
    return OpenThrough(source_.Get(), path.substr(hat_.size()), flags);
  }

  // A name that is not there is fine. With no flags unlinkat refuses a directory, so a file or
  // link does not replace one.
  void Unlink(const Target& target) const {
    if (unlinkat(target.parent.Get(), target.name.c_str(), 0) != 0 && errno != ENOENT) {
      BV_THROW_ERRNO(FileException, "unlink error. filename:" + target.path + ", errno:");
    }
  }

  // Replaces the target with a copy of `file`, which has the status `st`.
  bool Replace(const Target& target, int file, const struct stat& st) const {
    Unlink(target);
    // As CopyFile makes it, through the helper's Open.
    const mode_t mode = st.st_mode & ACCESSPERMS;
    // O_EXCL makes the open fail if the name has been taken again since the unlink. The copy is a
    // new file, so other hard links to the old one keep their content.
    const Descriptor copy =
        OpenEntry(target.parent.Get(), target.name, O_RDWR | O_CREAT | O_EXCL | O_SYNC,
                  mode != 0 ? mode : FileSystemHelper::kDefaultFileMode);
    return copy && CopyContent(file, st, copy.Get(), copyAttr_);
  }

  // The hat ends in a slash, so "/a/src2/f" does not count as inside "/a/src".
  bool IsInside(const std::string& path) const { return StartWith(path, hat_, true); }

  std::string Rebased(const std::string& path) const {
    return dstReal_ + "/" + path.substr(hat_.size());
  }

  const std::string hat_;  // What every path inside the source begins with.
  const std::string dstReal_;
  const bool copyAttr_;
  const Descriptor source_;
  const Descriptor destination_;
};

}  // namespace

// When set, it is called with the path of each entry before Cleanup deals with it, and of each
// directory and file before it is copied. Links being copied do not pass through it.
std::function<void(const std::string& path)> beforeTreeEntry;

// Starts again at the first entry, even when the directory was open.
void Directory::Open() {
  Close();
  OpenInner();
}

void Directory::Open(const std::string& dirName) {
  dirName_ = dirName;
  Open();
}

void Directory::CheckOpen() {
  if (!IsOpen()) OpenInner();
}

void Directory::Close() {
  // Released before the call, so that dir_ is already empty if Closedir throws and the stream is
  // not closed twice.
  if (IsOpen()) Files().Closedir(dir_.release());
}

void Directory::ListFile(std::vector<std::string>& files, const std::string& regExpress) {
  CheckOpen();
  const std::regex pattern(regExpress);
  while (const std::optional<Entry> entry = Next()) {
    // The pattern has to match the whole name: "log" does not find "a.log", but ".*log" does.
    if (entry->type == DT_REG && std::regex_match(entry->name, pattern)) {
      files.push_back(entry->name);
    }
  }
}

void Directory::ListFile(std::vector<std::string>& files, bool recurse, bool fullPath) {
  ListType(DT_REG, files, recurse, fullPath);
}

void Directory::ListDir(std::vector<std::string>& dirs, bool recurse, bool fullPath) {
  ListType(DT_DIR, dirs, recurse, fullPath);
}

// Adds to the three lists without clearing them. The paths start with the real name of the
// directory, even if it was opened through a link.
void Directory::List(std::list<std::string>& files, std::list<std::string>& dirs,
                     std::list<std::pair<std::string, std::string>>& symlinks) {
  CheckOpen();
  ListTree(RealName(dirName_, "get real path error. dirname:"), files, dirs, symlinks);
}

// Empties the directory but leaves it standing. Links are removed themselves and not followed. An
// entry of another type, such as a socket, ends the work with an exception, after earlier entries
// have gone.
void Directory::Cleanup() {
  CheckOpen();
  const int fd = dirfd(dir_.get());
  const auto removeEntry = [&](const Entry& entry, int flags, const char* failure) {
    // ENOENT is accepted, as someone else may have removed the entry since it was read.
    if (unlinkat(fd, entry.name.c_str(), flags) != 0 && errno != ENOENT) {
      BV_THROW_ERRNO(FileException, failure + entry.path + ", errno:");
    }
  };
  while (const std::optional<Entry> entry = Next()) {
    if (beforeTreeEntry) beforeTreeEntry(entry->path);
    if (entry->type == DT_REG || entry->type == DT_LNK) {
      removeEntry(*entry, 0, "unlink error. filename:");
    } else if (entry->type == DT_DIR) {
      // A directory must be empty before AT_REMOVEDIR can take it. Each level keeps its stream
      // open meanwhile, so a deep tree needs as many descriptors as it has levels.
      Child(*entry).Cleanup();
      removeEntry(*entry, AT_REMOVEDIR, "rmdir error. dirname:");
    } else {
      BV_THROW(FileException, "unsafe delete operation. name:" + entry->name);
    }
  }
}

void Directory::OpenInner() {
  if (dirName_.empty()) BV_THROW(FileException, "open dir check dirname empty error");
  dir_.reset(Files().Opendir(dirName_));
}

// `name` is what gets opened, relative to `parent`; `path` appears in messages and begins the
// paths of the entries.
void Directory::OpenFrom(int parent, const std::string& name, const std::string& path) {
  Close();
  dirName_ = path;
  Descriptor fd = OpenEntry(parent, name, O_RDONLY | O_DIRECTORY);
  // fdopendir takes over the descriptor only when it succeeds. On failure `fd` still owns and
  // closes it.
  dir_.reset(fd ? fdopendir(fd.Get()) : nullptr);
  if (!IsOpen()) BV_THROW_ERRNO(FileException, "opendir error. dirname:" + path + ", errno:");
  fd.Release();  // The stream owns it now.
}

Directory Directory::Child(const Entry& entry) {
  Directory child;
  child.OpenFrom(dirfd(dir_.get()), entry.name, entry.path);
  return child;
}

std::optional<Directory::Entry> Directory::Next() {
  while (const DIRENT* entry = Files().Readdir(dir_.get())) {
    // Copied, because the next read from the stream may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") return Entry{entry->d_type, name, dirName_ + "/" + name};
  }
  return std::nullopt;
}

void Directory::ListType(unsigned char type, std::vector<std::string>& found, bool recurse,
                         bool fullPath) {
  CheckOpen();
  while (const std::optional<Entry> entry = Next()) {
    if (entry->type == type) found.push_back(fullPath ? entry->path : entry->name);
    if (entry->type == DT_DIR && recurse) {
      // Below the first level the full path is used whatever the caller asked for. Listing "d"
      // with `fullPath` false gives "a" for d/a but "d/sub/b" for d/sub/b, which would be
      // ambiguous as a bare name.
      Child(*entry).ListType(type, found, /*recurse=*/true, /*fullPath=*/true);
    }
  }
}

void Directory::ListTree(const std::string& base, std::list<std::string>& files,
                         std::list<std::string>& dirs,
                         std::list<std::pair<std::string, std::string>>& symlinks) {
  while (const std::optional<Entry> entry = Next()) {
    const std::string path = base + "/" + entry->name;
    if (entry->type == DT_REG) {
      files.push_back(path);
    } else if (entry->type == DT_LNK) {
      const std::string target = Files().GetRealName(path);
      // A link whose target cannot be resolved is left out of the list, and so out of a copy.
      if (!target.empty()) symlinks.emplace_back(path, target);
    } else if (entry->type == DT_DIR) {
      // Added before its contents, so that whoever makes the directories in this order has the
      // parent first.
      dirs.push_back(path);
      Child(*entry).ListTree(path, files, dirs, symlinks);
    } else {
      BV_THROW(FileException, "unsafe delete operation. name:" + entry->name);
    }
  }
}

bool ExistDirectory(const std::string& name) { return Files().ExistDirectory(name); }

void CreateDirectory(const std::string& name, bool recurse, uint32_t mode) {
  const std::string path = NormalizePath(name, /*keepTrailingSlash=*/false);
  // A blank name is ignored without an error.
  if (path.empty()) return;
  if (recurse) {
    Files().MakedirRecurse(path, mode);
  } else {
    Files().Makedir(path, mode, /*ignoreExist=*/true);
  }
}

void ListDirectory(const std::string& dirName, std::vector<std::string>& files,
                   const std::string& regExpress) {
  Directory(dirName).ListFile(files, regExpress);
}

void ListDirectory(const std::string& dirName, std::vector<std::string>& files, bool recurse,
                   bool fullPath) {
  Directory(dirName).ListFile(files, recurse, fullPath);
}

void ListChildDirectory(const std::string& dirName, std::vector<std::string>& dirs, bool recurse,
                        bool fullPath) {
  Directory(dirName).ListDir(dirs, recurse, fullPath);
}

// Tries a plain removal first, for which a missing directory counts as done. If that fails and
// `recurse` is set, it empties the directory and tries again; without `recurse` the second try
// just throws the error.
void RemoveDirectory(const std::string& dirName, bool recurse) {
  try {
    Files().RemoveDirectory(dirName, /*ignoreNotExist=*/true);
    return;
  } catch (const Exception&) {
    // The second attempt reports whatever emptying the directory does not cure.
  }
  if (const std::string name = RemovableName(dirName); recurse && !name.empty()) {
    Directory directory;
    // Opened by the trimmed name, while messages show the name as the caller gave it.
    directory.OpenFrom(AT_FDCWD, name, dirName);
    directory.Cleanup();
  }
  Files().RemoveDirectory(dirName, /*ignoreNotExist=*/true);
}

void CopyDirectory(const std::string& src, const std::string& dst, bool copyAttr) {
  const std::string srcReal = RealName(src, "get source real dirname error. dirName:");
  Descriptor source = OpenThrough(AT_FDCWD, srcReal, O_PATH | O_DIRECTORY);
  // Must come before the destination is resolved below, since realpath fails for a name that does
  // not exist.
  CreateDirectory(dst, /*recurse=*/true, kCopiedDirectoryMode);
  // A source that is no directory is left to the listing below, which tells why.
  if (copyAttr && source) {
    const struct stat st = StatusOf(source, srcReal);
    // The destination's own name may lead through links, as its caller chose it.
    ApplyAttributes(Descriptor(open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), dst, st);
  }
  const std::string dstReal = RealName(dst, "get source real dest dirname error. destDirName:");
  if (srcReal == dstReal) {
    BV_THROW(FileException, "source and dest dir is same. dirName:" + src + ", destDirName:" + dst);
  }

  // Listed in full first, so that a copy into the source's own tree comes to an end.
  std::list<std::string> files;
  std::list<std::string> dirs;
  std::list<std::pair<std::string, std::string>> symlinks;
  Directory(srcReal).List(files, dirs, symlinks);

  // The copier owns `source` from here on.
  const TreeCopier copier(std::move(source), srcReal, dstReal, copyAttr);
  // Directories come first because Locate must be able to open the directory that is to hold an
  // entry.
  for (const std::string& path : dirs) {
    if (beforeTreeEntry) beforeTreeEntry(path);
    copier.CopyDir(path);
  }
  for (const std::string& path : files) {
    if (beforeTreeEntry) beforeTreeEntry(path);
    copier.CopyRegularFile(path);
  }
  for (const auto& [path, target] : symlinks) copier.CopyLink(path, target);
}

}  // namespace brelvok::common
