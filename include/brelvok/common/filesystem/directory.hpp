// Listing, creating, removing and copying directories. A Directory belongs to one thread at a time;
// the free functions are safe on any thread. Failures throw as FileSystemHelper does.
//
// Entries are told apart by the type that the directory reports, and links are never followed: a
// tree is walked by descriptors, each directory opened from its parent's, so that a link swapped in
// for a directory while they run makes them fail instead.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brelvok::common {

// A directory stream that opens itself when it is first used. Listings append to their containers,
// in no particular order, and use the stream up: Open starts it again.
class Directory {
 public:
  Directory() = default;
  explicit Directory(const std::string& dirName) : dirName_(dirName) {}

  void Open();
  void Open(const std::string& dirName);
  // Opens the directory unless it is open.
  void CheckOpen();
  bool IsOpen() const { return dir_ != nullptr; }
  void Close();

  // The regular files whose whole name matches the ECMAScript expression, by bare name.
  void ListFile(std::vector<std::string>& files, const std::string& regExpress);

  // `fullPath` decides only for the first level: what lies deeper always comes as a path. A
  // directory comes before the directories inside it.
  void ListFile(std::vector<std::string>& files, bool recurse, bool fullPath);
  void ListDir(std::vector<std::string>& dirs, bool recurse, bool fullPath);

  // The whole tree by real paths, each link with its resolved target; dangling links are left out.
  // Throws at a device, pipe or socket.
  void List(std::list<std::string>& files, std::list<std::string>& dirs,
            std::list<std::pair<std::string, std::string>>& symlinks);

  // Removes everything inside. Throws at a device, pipe or socket, and leaves the rest.
  void Cleanup();

 private:
  friend void RemoveDirectory(const std::string& dirName, bool recurse);

  struct Entry {
    unsigned char type;
    std::string name;
    std::string path;
  };
  struct Closer {
    void operator()(DIR* dir) const { closedir(dir); }
  };

  void OpenInner();
  // Opens `name` of the directory `parent` unless it is a link, and calls it `path`.
  void OpenFrom(int parent, const std::string& name, const std::string& path);
  // The next entry other than "." and "..".
  std::optional<Entry> Next();
  // A directory listed here, opened from this one's descriptor.
  Directory Child(const Entry& entry);
  void ListType(unsigned char type, std::vector<std::string>& found, bool recurse, bool fullPath);
  void ListTree(const std::string& base, std::list<std::string>& files,
                std::list<std::string>& dirs,
                std::list<std::pair<std::string, std::string>>& symlinks);

  std::unique_ptr<DIR, Closer> dir_;
  std::string dirName_;
};

// Whether `name` is a directory, or a link to one.
bool ExistDirectory(const std::string& name);

// An empty name, or one that exists as anything, is no error.
void CreateDirectory(const std::string& name, bool recurse, uint32_t mode);

// Directory's ListFile and ListDir.
void ListDirectory(const std::string& dirName, std::vector<std::string>& files,
                   const std::string& regExpress);
void ListDirectory(const std::string& dirName, std::vector<std::string>& files, bool recurse,
                   bool fullPath);
void ListChildDirectory(const std::string& dirName, std::vector<std::string>& dirs, bool recurse,
                        bool fullPath);

// A missing directory is no error. A link to a directory is one, as is a name that ends in "." or
// "..", and nothing is removed then.
void RemoveDirectory(const std::string& dirName, bool recurse);

// Copies the tree below `src` into `dst`, with `copyAttr` also permissions, owners and times. Links
// get absolute targets, and those that led into the tree lead into the copy. The first failure ends
// the copy and leaves what was copied.
void CopyDirectory(const std::string& src, const std::string& dst, bool copyAttr);

}  // namespace brelvok::common
