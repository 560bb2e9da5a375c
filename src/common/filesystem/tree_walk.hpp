// Walking the file system by descriptors, so that no link is followed: the directory helpers, the
// file functions, the file service and the log keeper share it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace brelvok::common {

// Owns a descriptor, which may be -1.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  explicit operator bool() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Whether it was open and closed cleanly.
  bool Close();

 private:
  int fd_;
};

// Opens `name` of the directory `parent`, unless it is a link. Does not wait for a pipe's other
// end.
Descriptor OpenEntry(int parent, const std::string& name, int flags, mode_t mode = 0);

// Opens `path` name by name, each directory from its parent's descriptor and none through a link,
// the last name with `flags`. A relative path starts at `directory`, and "" is `directory` itself.
// The first name that fails ends the walk, with errno set, and every call on the result fails.
Descriptor OpenThrough(int directory, const std::string& path, int flags);

// Gives the open file or directory `fd` the permissions, owner and times of `st`. Returns the name
// of the step that failed, with errno set, or null.
const char* ApplyAttributesTo(int fd, const struct stat& st);

// Called with the path of each listed entry just before a helper removes or copies it. Tests set it
// to change the tree at that moment; it is empty otherwise, and only one thread may set it.
extern std::function<void(const std::string& path)> beforeTreeEntry;

// Copies the regular file `in`, whose status is `st`, into the new file `out`, and with `copyAttr`
// gives `out` the attributes of `in`. False when the copy came out incomplete or could not take
// them.
bool CopyContent(int32_t in, const struct stat& st, int32_t out, bool copyAttr);

}  // namespace brelvok::common
