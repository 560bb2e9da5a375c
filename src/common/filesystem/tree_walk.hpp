// What the directory helpers share with the file functions to walk a tree by descriptors.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "brelvok/common/filesystem/filesystem.hpp"

namespace brelvok::common {

// Owns a descriptor, which may be -1.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { FileSystemHelper::Instance()->Close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  void Reset(int fd) {
    FileSystemHelper::Instance()->Close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Called with the path of each listed entry just before a helper removes or copies it. Tests set it
// to change the tree at that moment; it is empty otherwise, and only one thread may set it.
extern std::function<void(const std::string& path)> beforeTreeEntry;

// CopyFile's work once the source is open as `fd`, a regular file with the status `st`. `src` only
// tells whether `dst` has turned out to be the source.
bool CopyOpenFile(int32_t fd, const struct stat& st, const std::string& src, const std::string& dst,
                  bool copyAttr);

}  // namespace brelvok::common
