/*
 * Resolves a path one name at a time with openat, holding the descriptor of the directory just
 * reached until the next one is open.
 */
#include "common/filesystem/tree_walk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "brelvok/common/string_tool.hpp"
#include "common/thread/no_cancel.hpp"

namespace brelvok::common {
namespace {

// Leaves out the set-user-ID, set-group-ID and sticky bits: a source mode of 04755 is applied as
// 0755.
constexpr mode_t kPermissionBits = 0777;

}  // namespace

bool Descriptor::Close() {
  const NoCancel noCancel;  // Destructors call this.
  // Release comes first, so the number is given up even if close fails, and a second call cannot
  // close a descriptor that has since reused it.
  return fd_ >= 0 && close(Release()) == 0;
}

Descriptor OpenEntry(int parent, const std::string& name, int flags, mode_t mode) {
  return Descriptor(TEMP_FAILURE_RETRY(
      openat(parent, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode)));
}

Descriptor OpenThrough(int directory, const std::string& path, int flags) {
  std::vector<std::string> names;
  // openat ignores its directory for an absolute name, so this first step starts the walk at the
  // root whatever `directory` is.
  if (!path.empty() && path.front() == '/') names.emplace_back("/");
  Split(path, names, "/");
  if (names.empty()) names.emplace_back(".");

  Descriptor current;
  int parent = directory;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    // O_PATH with O_NOFOLLOW would open a link itself; O_DIRECTORY makes that open fail instead.
    current = OpenEntry(parent, names[i], O_PATH | O_DIRECTORY);
    if (!current) return current;
    parent = current.Get();
  }
  return OpenEntry(parent, names.back(), flags);
}

const char* ApplyAttributesTo(int fd, const struct stat& st) {
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (fchmod(fd, st.st_mode & kPermissionBits) != 0) return "chmod";
  if (fchown(fd, st.st_uid, st.st_gid) != 0) return "chown";
  if (futimens(fd, times) != 0) return "utime";
  return nullptr;
}

}  // namespace brelvok::common
