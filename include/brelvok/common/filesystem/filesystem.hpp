// The foundation's one way to the POSIX file system, and operations on the text of paths. Safe on
// any thread. A failing read or write throws IOException and any other failing call FileException,
// unless the function reports it by its result.
//
// The first use sets the file-creation mask of the WHOLE PROCESS to 0, until the process exits, so
// that every mode given here applies exactly.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <cstdint>
#include <string>

namespace brelvok::common {

using DIRENT = struct dirent;

// What GetFileSize gives for a name that is missing or not a regular file.
inline constexpr int64_t kNoFileSize = -2;

class FileSystemHelper {
 public:
  // The helper stays usable from destructors that run at process exit.
  static FileSystemHelper* Instance();

  FileSystemHelper(const FileSystemHelper&) = delete;
  FileSystemHelper& operator=(const FileSystemHelper&) = delete;

  // Descriptors.

  // A file created with `mode` 0 gets kDefaultFileMode.
  static constexpr uint32_t kDefaultFileMode = 0644;
  int32_t Open(const std::string& name, int32_t flags, uint32_t mode);
  // Never throws. A negative descriptor is returned as it is.
  int32_t Close(int32_t fd);

  // The transfers go on after a signal or a partial transfer, and return the number of bytes. A
  // short read means the end of the file. Strings are appended to.
  int64_t Write(int32_t fd, const char* data, int64_t len);
  int64_t Write(int32_t fd, const std::string& s);
  // `written` counts the bytes that went out, also when the call throws.
  void Write(int32_t fd, const char* data, int64_t len, int64_t& written);
  int64_t Read(int32_t fd, char* buf, int64_t len);
  int64_t Read(int32_t fd, std::string& s, int64_t len);
  int64_t ReadAll(int32_t fd, std::string& s);

  int64_t Seek(int32_t fd, int64_t offset, int64_t whence);
  bool Stat(int32_t fd, struct stat& st);
  void Truncate(int32_t fd, int64_t length);
  void Sync(int32_t fd);

  // `offset` must be a multiple of the page size. Release the mapping with Munmap.
  void* MmapRead(int32_t fd, int64_t offset, int64_t len);
  void Munmap(void* addr, int64_t len);

  // Directories.

  void Makedir(const std::string& name, uint32_t mode, bool ignoreExist);
  // Creates the missing ancestors too, all with `mode`.
  void MakedirRecurse(const std::string& name, uint32_t mode);
  DIR* Opendir(const std::string& name);
  // Null at the end of the directory.
  DIRENT* Readdir(DIR* dir);
  void Closedir(DIR* dir);

  // Names. The functions ending in L do not follow a final link, except for ChmodL.

  // False when the name is missing (ENOENT). Other failures throw, here and in the next three.
  bool Stat(const std::string& name, struct stat& st);
  bool StatL(const std::string& name, struct stat& st);
  bool ExistFile(const std::string& name);
  bool ExistDirectory(const std::string& name);
  int64_t GetFileSize(const std::string& name);
  // False on any failure, and for a dangling link.
  bool Exist(const std::string& name);

  bool IsFile(const struct stat& st) { return S_ISREG(st.st_mode); }
  bool IsDirectory(const struct stat& st) { return S_ISDIR(st.st_mode); }
  bool IsSymlink(const struct stat& st) { return S_ISLNK(st.st_mode); }

  // At most 1023 bytes of the link's text; empty on failure.
  std::string GetSymlink(const std::string& name);
  // The canonical absolute path; empty on failure.
  std::string GetRealName(const std::string& path);
  // Whether the names are equal or resolve to the same path.
  bool IsSame(const std::string& a, const std::string& b);

  void RemoveFile(const std::string& name, bool ignoreNotExist);
  void RemoveDirectory(const std::string& name, bool ignoreNotExist);
  // A file or an empty directory.
  void Remove(const std::string& name, bool ignoreNotExist);
  void Rename(const std::string& oldName, const std::string& newName);

  // These return false on failure and leave errno set. Only the 0777 bits of a mode apply.
  bool Symlink(const std::string& target, const std::string& linkName);
  bool Chmod(const std::string& name, uint32_t mode);
  bool ChmodL(const std::string& name, uint32_t mode);
  bool Chown(const std::string& name, uint32_t uid, uint32_t gid);
  bool ChownL(const std::string& name, uint32_t uid, uint32_t gid);
  bool UTime(const std::string& name, utimbuf& times);
  bool UTime(const std::string& name, timeval* times);  // Access time, then modification time.
  // Applies the permissions, owner and times of a file or directory, or the owner of a link.
  bool Chattr(const std::string& name, const struct stat& st);

  // Texts. These do not touch the file system, and "." and ".." are ordinary components.

  // Three octal digits, with or without a "0" before them.
  uint32_t ParseModeString(const std::string& text);
  // Drops the blanks around the path, repeated slashes, and blank components after the first.
  std::string& NormalizePath(std::string& path, bool keepTrailingSlash);
  // Empty when the path has no slash; without `withSlash` also for a child of the root.
  std::string GetFatherDirectory(const std::string& path, bool withSlash);
  // The last component. For "a/b/" GetFileName gives nothing and GetLastName "b".
  std::string GetFileName(const std::string& path);
  std::string GetLastName(const std::string& path);

 private:
  FileSystemHelper();

  const uint32_t oldMask_;
};

// A missing name is no error.
void Remove(const std::string& name);
void Rename(const std::string& oldName, const std::string& newName);

std::string NormalizePath(const std::string& path, bool keepTrailingSlash);
std::string GetFatherDirectory(const std::string& path, bool withSlash);
std::string GetFileName(const std::string& path);
std::string GetLastName(const std::string& path);

// Gives `dst` the attributes of `src` as Chattr does, but throws on every failure.
void Copyattr(const std::string& dst, const std::string& src);

}  // namespace brelvok::common
