#include "brelvok/common/filesystem/directory.hpp"

#include <regex>

#include "brelvok/common/filesystem/file.hpp"
#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/checks.hpp"

namespace brelvok::common {
namespace {

constexpr uint32_t kCopiedDirectoryMode = 0755;

FileSystemHelper& Files() { return *FileSystemHelper::Instance(); }

// `error` is the start of the message for a name that cannot be resolved.
std::string RealName(const std::string& name, const char* error) {
  std::string real = Files().GetRealName(name);
  if (real.empty()) BV_THROW_ERRNO(FileException, error + name + ", errno:");
  return real;
}

// False for a name that rmdir refuses however empty the directory is: a link, the root, or one that
// ends in "." or "..".
bool CanBeRemoved(std::string name) {
  name.erase(name.find_last_not_of('/') + 1);
  const std::string last = name.substr(name.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") return false;
  struct stat st = {};
  return lstat(name.c_str(), &st) != 0 || !Files().IsSymlink(st);
}

// Copies the listed entries of one tree to their places in another.
class TreeCopier {
 public:
  TreeCopier(const std::string& srcReal, const std::string& dstReal, bool copyAttr)
      : hat_(srcReal + "/"), dstReal_(dstReal), copyAttr_(copyAttr) {}

  void CopyDir(const std::string& path) const {
    const std::string destination = Destination(path, "list dir name data error. name:");
    // Not CreateDirectory, which would normalise "x " into "x". The parent was listed earlier.
    Files().Makedir(destination, kCopiedDirectoryMode, /*ignoreExist=*/true);
    if (copyAttr_) Copyattr(destination, path);
  }

  void CopyRegularFile(const std::string& path) const {
    const std::string destination = Destination(path, "list file name data error. name:");
    if (!CopyFile(path, destination, copyAttr_)) {
      BV_THROW_ERRNO(FileException,
                     "copy file error. name:" + path + ", dest:" + destination + ", error:");
    }
    if (copyAttr_) Copyattr(destination, path);
  }

  void CopyLink(const std::string& path, const std::string& target) const {
    const std::string destination = Destination(path, "list symlink name data error. linkname:");
    const std::string newTarget = IsInside(target) ? Rebased(target) : target;
    RemoveFile(destination);
    if (!Files().Symlink(newTarget, destination)) {
      BV_THROW_ERRNO(FileException,
                     "symlink error. name:" + newTarget + ", linkname:" + destination + ", error:");
    }
    if (copyAttr_) Copyattr(destination, path);
  }

 private:
  bool IsInside(const std::string& path) const { return StartWith(path, hat_, true); }

  std::string Rebased(const std::string& path) const {
    return dstReal_ + "/" + path.substr(hat_.size());
  }

  std::string Destination(const std::string& path, const char* error) const {
    if (!IsInside(path)) BV_THROW(FileException, error + path + ", hat:" + hat_);
    return Rebased(path);
  }

  const std::string hat_;  // What every path inside the source begins with.
  const std::string dstReal_;
  const bool copyAttr_;
};

}  // namespace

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
  if (IsOpen()) Files().Closedir(dir_.release());
}

void Directory::ListFile(std::vector<std::string>& files, const std::string& regExpress) {
  CheckOpen();
  const std::regex pattern(regExpress);
  while (const std::optional<Entry> entry = Next()) {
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

void Directory::List(std::list<std::string>& files, std::list<std::string>& dirs,
                     std::list<std::pair<std::string, std::string>>& symlinks) {
  CheckOpen();
  const std::string base = RealName(dirName_, "get real path error. dirname:");
  while (const std::optional<Entry> entry = Next()) {
    const std::string path = base + "/" + entry->name;
    if (entry->type == DT_REG) {
      files.push_back(path);
    } else if (entry->type == DT_LNK) {
      const std::string target = Files().GetRealName(path);
      if (!target.empty()) symlinks.emplace_back(path, target);
    } else if (entry->type == DT_DIR) {
      dirs.push_back(path);
      Directory(path).List(files, dirs, symlinks);
    } else {
      BV_THROW(FileException, "unsafe delete operation. name:" + entry->name);
    }
  }
}

void Directory::Cleanup() {
  CheckOpen();
  while (const std::optional<Entry> entry = Next()) {
    if (entry->type == DT_REG || entry->type == DT_LNK) {
      RemoveFile(entry->path);
    } else if (entry->type == DT_DIR) {
      Directory(entry->path).Cleanup();
      Files().RemoveDirectory(entry->path, /*ignoreNotExist=*/true);
    } else {
      BV_THROW(FileException, "unsafe delete operation. name:" + entry->name);
    }
  }
}

void Directory::OpenInner() {
  if (dirName_.empty()) BV_THROW(FileException, "open dir check dirname empty error");
  dir_.reset(Files().Opendir(dirName_));
}

std::optional<Directory::Entry> Directory::Next() {
  while (const DIRENT* entry = Files().Readdir(dir_.get())) {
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
      Directory(entry->path).ListType(type, found, /*recurse=*/true, /*fullPath=*/true);
    }
  }
}

bool ExistDirectory(const std::string& name) { return Files().ExistDirectory(name); }

void CreateDirectory(const std::string& name, bool recurse, uint32_t mode) {
  const std::string path = NormalizePath(name, /*keepTrailingSlash=*/false);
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

void RemoveDirectory(const std::string& dirName, bool recurse) {
  try {
    Files().RemoveDirectory(dirName, /*ignoreNotExist=*/true);
    return;
  } catch (const Exception&) {
    // The second attempt reports whatever emptying the directory does not cure.
  }
  if (recurse && CanBeRemoved(dirName)) Directory(dirName).Cleanup();
  Files().RemoveDirectory(dirName, /*ignoreNotExist=*/true);
}

void CopyDirectory(const std::string& src, const std::string& dst, bool copyAttr) {
  const std::string srcReal = RealName(src, "get source real dirname error. dirName:");
  CreateDirectory(dst, /*recurse=*/true, kCopiedDirectoryMode);
  if (copyAttr) Copyattr(dst, srcReal);
  const std::string dstReal = RealName(dst, "get source real dest dirname error. destDirName:");
  if (srcReal == dstReal) {
    BV_THROW(FileException, "source and dest dir is same. dirName:" + src + ", destDirName:" + dst);
  }

  // Listed in full first, so that a copy into the source's own tree comes to an end.
  std::list<std::string> files;
  std::list<std::string> dirs;
  std::list<std::pair<std::string, std::string>> symlinks;
  Directory(srcReal).List(files, dirs, symlinks);

  const TreeCopier copier(srcReal, dstReal, copyAttr);
  for (const std::string& path : dirs) copier.CopyDir(path);
  for (const std::string& path : files) copier.CopyRegularFile(path);
  for (const auto& [path, target] : symlinks) copier.CopyLink(path, target);
}

}  // namespace brelvok::common
