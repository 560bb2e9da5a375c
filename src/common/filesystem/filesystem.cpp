/*
 * Wraps the POSIX file calls in one helper object for the whole process. Most failures become
 * exceptions that carry errno, while probes such as Exist and GetRealName, and the methods that
 * set attributes, report them through their result. Reads and writes loop until the length is
 * reached or nothing more comes. The normalising functions treat a path as text and do not look at
 * the disk. The free functions at the end forward to the shared instance.
 */
#include "brelvok/common/filesystem/filesystem.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/checks.hpp"
#include "common/thread/no_cancel.hpp"

namespace brelvok::common {
namespace {

// Chmod drops the set-user-ID, set-group-ID and sticky bits through this mask.
constexpr uint32_t kPermissionBits = 0777;
// Read keeps a buffer of this size on the stack, so the calling thread needs that much room.
constexpr int64_t kReadChunkSize = 65536;

// The text of a failure, up to the error number that BV_THROW_ERRNO adds.
std::string Failure(const std::string& call, int32_t fd) {
  return call + " error. fd:" + ToString(fd) + ", errno:";
}

// Failure("mkdir", "dirname", "a") gives "mkdir error. dirname:a, errno:".
std::string Failure(const std::string& call, const char* label, const std::string& name) {
  return call + " error. " + label + ":" + name + ", errno:";
}

// A single write, repeated only when a signal interrupts it before anything is written. It may
// take less than `len`, so the public Write loops over it.
int64_t __Write(int32_t fd, const char* data, int64_t len) {
  const int64_t count = TEMP_FAILURE_RETRY(write(fd, data, len));
  if (count < 0) BV_THROW_ERRNO(IOException, Failure("write", fd));
  return count;
}

int64_t __Read(int32_t fd, char* buf, int64_t len) {
  const int64_t count = TEMP_FAILURE_RETRY(read(fd, buf, len));
  if (count < 0) BV_THROW_ERRNO(IOException, Failure("read", fd));
  return count;
}

// Looks at errno, so it must come right after the call whose result it gets.
bool RemovalFailed(int result, bool ignoreNotExist) {
  return result != 0 && !(ignoreNotExist && errno == ENOENT);
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> components;
  Split(path, components, "/");
  return components;
}

std::string AfterLastSlash(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A path that ends in a slash gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the name of the step that failed, with errno set, or null.
const char* ApplyAttributes(FileSystemHelper& files, const std::string& name,
                            const struct stat& st) {
  if (files.IsFile(st) || files.IsDirectory(st)) {
    // utimes counts in microseconds, so the nanoseconds are cut: 1999 become 1.
    timeval times[2] = {{st.st_atim.tv_sec, st.st_atim.tv_nsec / 1000},
                        {st.st_mtim.tv_sec, st.st_mtim.tv_nsec / 1000}};
    // Stops at the first step that fails and leaves the earlier ones in effect.
    if (!files.Chmod(name, st.st_mode)) return "chmod";
    if (!files.Chown(name, st.st_uid, st.st_gid)) return "chown";
    if (!files.UTime(name, times)) return "utime";
  } else if (files.IsSymlink(st)) {
    // A link takes just its owner and group. For other types, such as devices, nothing is done and
    // the result is success.
    if (!files.ChownL(name, st.st_uid, st.st_gid)) return "lchown";
  }
  return nullptr;
}

}  // namespace

FileSystemHelper* FileSystemHelper::Instance() {
  // Never destroyed: the log system flushes through it at exit.
  static auto* const instance = new FileSystemHelper;
  return instance;
}

// With the umask at 0 the modes passed to Open and Makedir are used as they stand. The mask
// belongs to the whole process, so files made by other code are affected as well, until the old
// one is put back at exit.
FileSystemHelper::FileSystemHelper() : oldMask_(umask(0)) {
  std::atexit([] { umask(Instance()->oldMask_); });
}

int32_t FileSystemHelper::Open(const std::string& name, int32_t flags, uint32_t mode) {
  // A mode of 0 stands for the default, so a file cannot be created without permissions through
  // this method.
  const int32_t fd = open(name.c_str(), flags, mode != 0 ? mode : kDefaultFileMode);
  if (fd < 0) BV_THROW_ERRNO(FileException, "open error. filename:" + name + ", error:");
  return fd;
}

int32_t FileSystemHelper::Close(int32_t fd) {
  const NoCancel noCancel;  // Destructors call this.
  // A negative descriptor is handed back without a call. A failed close shows in the result and is
  // not thrown, so destructors can ignore it.
  return fd < 0 ? fd : close(fd);
}

int64_t FileSystemHelper::Write(int32_t fd, const char* data, int64_t len) {
  int64_t written = 0;
  Write(fd, data, len, written);
  return written;
}

int64_t FileSystemHelper::Write(int32_t fd, const std::string& s) {
  return Write(fd, s.data(), static_cast<int64_t>(s.size()));
}

// `written` is brought up to date after each step, so the caller can tell how much went out even
// when a later step throws.
void FileSystemHelper::Write(int32_t fd, const char* data, int64_t len, int64_t& written) {
  written = 0;
  while (written < len) {
    const int64_t count = __Write(fd, data + written, len - written);
    // Ends the loop instead of spinning when nothing is taken; `written` is then less than `len`.
    if (count == 0) break;
    written += count;
  }
}

// Less than `len` means that the end was reached. On a pipe this waits until `len` bytes have come
// or the other side closes.
int64_t FileSystemHelper::Read(int32_t fd, char* buf, int64_t len) {
  int64_t total = 0;
  while (total < len) {
    const int64_t count = __Read(fd, buf + total, len - total);
    if (count == 0) break;
    total += count;
  }
  return total;
}

// Appends to `s` without clearing it. What was read before an exception stays in the string.
int64_t FileSystemHelper::Read(int32_t fd, std::string& s, int64_t len) {
  char chunk[kReadChunkSize];
  int64_t total = 0;
  while (total < len) {
    const int64_t count = __Read(fd, chunk, std::min(len - total, kReadChunkSize));
    if (count == 0) break;
    s.append(chunk, count);
    total += count;
  }
  return total;
}

int64_t FileSystemHelper::ReadAll(int32_t fd, std::string& s) {
  // The huge length costs nothing, since the string grows by what each chunk brings.
  return Read(fd, s, std::numeric_limits<int64_t>::max());
}

int64_t FileSystemHelper::Seek(int32_t fd, int64_t offset, int64_t whence) {
  const int64_t position = lseek(fd, offset, static_cast<int>(whence));
  if (position < 0) BV_THROW_ERRNO(FileException, Failure("lseek", fd));
  return position;
}

// The result is true whenever it returns: an open descriptor has a status, so any failure throws.
// The overload for names gives false for a missing file.
bool FileSystemHelper::Stat(int32_t fd, struct stat& st) {
  if (fstat(fd, &st) != 0) BV_THROW_ERRNO(FileException, Failure("fstat", fd));
  return true;
}

void FileSystemHelper::Truncate(int32_t fd, int64_t length) {
  if (ftruncate(fd, length) != 0) BV_THROW_ERRNO(FileException, Failure("ftruncate", fd));
}

void FileSystemHelper::Sync(int32_t fd) {
  if (fsync(fd) != 0) BV_THROW_ERRNO(FileException, Failure("fsync", fd));
}

// The mapping is private and read-only, and outlives the descriptor. The caller ends it with
// Munmap and the same length, which mmap does not allow to be zero.
void* FileSystemHelper::MmapRead(int32_t fd, int64_t offset, int64_t len) {
  if (!OsHelper::Instance()->IsAligned(offset)) {
    BV_THROW(FileException, "MmapRead offset is not aligned error. offset:" + ToString(offset));
  }
  void* const address = mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, offset);
  if (address == MAP_FAILED) BV_THROW_ERRNO(FileException, "MmapRead mmap error. errno:");
  return address;
}

void FileSystemHelper::Munmap(void* addr, int64_t len) {
  if (munmap(addr, len) != 0) BV_THROW_ERRNO(FileException, "Munmap error. errno:");
}

void FileSystemHelper::Makedir(const std::string& name, uint32_t mode, bool ignoreExist) {
  // EEXIST says that the name is taken, by a directory or by something else.
  if (mkdir(name.c_str(), mode) != 0 && !(ignoreExist && errno == EEXIST)) {
    BV_THROW_ERRNO(FileException, Failure("mkdir", "dirname", name));
  }
}

// "a/b/c" makes "a", "a/b" and "a/b/c" in turn, all with the same mode. A blank name or a path
// that exists is left alone.
void FileSystemHelper::MakedirRecurse(const std::string& name, uint32_t mode) {
  std::string path = name;
  Trim(path, kWhiteSpace);
  if (path.empty() || Exist(path)) return;

  std::string prefix = path.front() == '/' ? "/" : "";
  for (const std::string& component : Components(path)) {
    prefix += component;
    // The first prefixes usually exist, and another process may make one meanwhile, so EEXIST is
    // no error here.
    Makedir(prefix, mode, /*ignoreExist=*/true);
    prefix += '/';
  }
}

// The caller owns the stream and ends it with Closedir.
DIR* FileSystemHelper::Opendir(const std::string& name) {
  DIR* const dir = opendir(name.c_str());
  if (dir == nullptr) BV_THROW_ERRNO(FileException, Failure("opendir", "dirname", name));
  return dir;
}

DIRENT* FileSystemHelper::Readdir(DIR* dir) {
  // readdir returns null both at the end and on failure, and sets errno only for the latter, so an
  // old value must be cleared first.
  errno = 0;
  DIRENT* const entry = readdir(dir);
  if (entry == nullptr && errno != 0) BV_THROW_ERRNO(FileException, "readdir error, errno:");
  return entry;
}

void FileSystemHelper::Closedir(DIR* dir) {
  if (closedir(dir) < 0) BV_THROW_ERRNO(FileException, "closedir error, errno:");
}

// Follows links, so a link that leads nowhere counts as missing. Errors other than ENOENT, such as
// a refused permission, throw.
bool FileSystemHelper::Stat(const std::string& name, struct stat& st) {
  if (stat(name.c_str(), &st) == 0) return true;
  if (errno != ENOENT) BV_THROW_ERRNO(FileException, Failure("stat", "name", name));
  return false;
}

// Describes a link itself rather than what it points to.
bool FileSystemHelper::StatL(const std::string& name, struct stat& st) {
  if (lstat(name.c_str(), &st) == 0) return true;
  if (errno != ENOENT) BV_THROW_ERRNO(FileException, Failure("lstat", "name", name));
  return false;
}

bool FileSystemHelper::ExistFile(const std::string& name) {
  struct stat st = {};
  return Stat(name, st) && IsFile(st);
}

bool FileSystemHelper::ExistDirectory(const std::string& name) {
  struct stat st = {};
  return Stat(name, st) && IsDirectory(st);
}

int64_t FileSystemHelper::GetFileSize(const std::string& name) {
  struct stat st = {};
  return Stat(name, st) && IsFile(st) ? st.st_size : kNoFileSize;
}

// Any failure gives false, a refused permission included, where Stat would throw.
bool FileSystemHelper::Exist(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

std::string FileSystemHelper::GetSymlink(const std::string& name) {
  char target[1023];
  const ssize_t length = readlink(name.c_str(), target, sizeof target);
  // readlink writes no terminating null, so the length bounds the string. Empty means that the
  // name is no link or cannot be read.
  return length > 0 ? std::string(target, length) : std::string();
}

// Gives the absolute path with links, "." and ".." resolved, or an empty string with errno left by
// realpath.
std::string FileSystemHelper::GetRealName(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// Equal texts count as the same even if nothing exists under them. Different ones must both
// resolve, and the test for empty keeps two unresolvable names from matching. Two hard links to
// one file are not the same here.
bool FileSystemHelper::IsSame(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::string realA = GetRealName(a);
  return !realA.empty() && realA == GetRealName(b);
}

// Takes away a link itself and leaves its target.
void FileSystemHelper::RemoveFile(const std::string& name, bool ignoreNotExist) {
  if (RemovalFailed(unlink(name.c_str()), ignoreNotExist)) {
    BV_THROW_ERRNO(FileException, Failure("unlink", "filename", name));
  }
}

void FileSystemHelper::RemoveDirectory(const std::string& name, bool ignoreNotExist) {
  if (RemovalFailed(rmdir(name.c_str()), ignoreNotExist)) {
    BV_THROW_ERRNO(FileException, Failure("rmdir", "dirname", name));
  }
}

// Takes a file, a link or an empty directory.
void FileSystemHelper::Remove(const std::string& name, bool ignoreNotExist) {
  if (RemovalFailed(std::remove(name.c_str()), ignoreNotExist)) {
    BV_THROW_ERRNO(FileException, Failure("remove", "name", name));
  }
}

// An existing file called `newName` is replaced. Both names go into the message through the one
// name that Failure takes.
void FileSystemHelper::Rename(const std::string& oldName, const std::string& newName) {
  if (std::rename(oldName.c_str(), newName.c_str()) < 0) {
    BV_THROW_ERRNO(FileException, Failure("rename", "oldname", oldName + ", newname:" + newName));
  }
}

bool FileSystemHelper::Symlink(const std::string& target, const std::string& linkName) {
  return symlink(target.c_str(), linkName.c_str()) == 0;
}

bool FileSystemHelper::Chmod(const std::string& name, uint32_t mode) {
  return chmod(name.c_str(), mode & kPermissionBits) == 0;
}

// A link has no permissions of its own on Linux.
bool FileSystemHelper::ChmodL(const std::string& name, uint32_t mode) { return Chmod(name, mode); }

bool FileSystemHelper::Chown(const std::string& name, uint32_t uid, uint32_t gid) {
  return chown(name.c_str(), uid, gid) == 0;
}

bool FileSystemHelper::ChownL(const std::string& name, uint32_t uid, uint32_t gid) {
  return lchown(name.c_str(), uid, gid) == 0;
}

// This overload sets whole seconds, the next one microseconds, with the access time first in the
// array and the modification time second.
bool FileSystemHelper::UTime(const std::string& name, utimbuf& times) {
  return utime(name.c_str(), &times) == 0;
}

bool FileSystemHelper::UTime(const std::string& name, timeval* times) {
  return utimes(name.c_str(), times) == 0;
}

// `st` usually describes another file: its type decides which attributes are set on `name`.
bool FileSystemHelper::Chattr(const std::string& name, const struct stat& st) {
  return ApplyAttributes(*this, name, st) == nullptr;
}

// "644" and "0644" both give octal 644, which is 420. "1755" is refused because a fourth digit
// must be a leading 0, and "888" because 8 is no octal digit. With the digits checked, std::stoul
// has nothing left to reject.
uint32_t FileSystemHelper::ParseModeString(const std::string& text) {
  const bool rightLength = text.size() == 3 || (text.size() == 4 && text.front() == '0');
  if (!rightLength || text.find_first_not_of("01234567") != std::string::npos) {
    BV_THROW(FileException, "input mode str error. str:" + text);
  }
  return static_cast<uint32_t>(std::stoul(text, nullptr, 8));
}

// Changes `path` in place and returns it. "a//b/" becomes "a/b", or "a/b/" when the trailing slash
// is kept, and "a/ /b" becomes "a/b". "." and ".." stay, as removing them could change the meaning
// of a path that goes through links.
std::string& FileSystemHelper::NormalizePath(std::string& path, bool keepTrailingSlash) {
  Trim(path, " \t\r\n");
  if (path.empty()) return path;

  // Noted now, because `path` is rebuilt from its parts below.
  const bool trailingSlash = path.back() == '/';
  const std::vector<std::string> components = Components(path);
  path = path.front() == '/' ? "/" : "";
  if (components.empty()) return path;

  path += components.front();
  for (size_t i = 1; i < components.size(); ++i) {
    const bool blank = components[i].find_first_not_of(kWhiteSpace) == std::string::npos;
    if (!blank) path += '/' + components[i];
  }
  if (trailingSlash && keepTrailingSlash) path += '/';
  return path;
}

// "a/b/c/" gives "a/b", or "a/b/" with `withSlash`. A single name such as "c" has no father here
// and gives an empty string.
std::string FileSystemHelper::GetFatherDirectory(const std::string& path, bool withSlash) {
  // The free function works on a copy; the member of that name would change its argument.
  const std::string normal = common::NormalizePath(path, /*keepTrailingSlash=*/false);
  const size_t slash = normal.rfind('/');
  if (slash == std::string::npos) return {};
  return normal.substr(0, withSlash ? slash + 1 : slash);
}

// "a/b/" gives an empty string, since a trailing slash names a directory. GetLastName gives "b"
// for it.
std::string FileSystemHelper::GetFileName(const std::string& path) {
  return AfterLastSlash(common::NormalizePath(path, /*keepTrailingSlash=*/true));
}

std::string FileSystemHelper::GetLastName(const std::string& path) {
  return AfterLastSlash(common::NormalizePath(path, /*keepTrailingSlash=*/false));
}

void Remove(const std::string& name) {
  FileSystemHelper::Instance()->Remove(name, /*ignoreNotExist=*/true);
}

void Rename(const std::string& oldName, const std::string& newName) {
  FileSystemHelper::Instance()->Rename(oldName, newName);
}

std::string NormalizePath(const std::string& path, bool keepTrailingSlash) {
  std::string copy = path;
  FileSystemHelper::Instance()->NormalizePath(copy, keepTrailingSlash);
  return copy;
}

std::string GetFatherDirectory(const std::string& path, bool withSlash) {
  return FileSystemHelper::Instance()->GetFatherDirectory(path, withSlash);
}

std::string GetFileName(const std::string& path) {
  return FileSystemHelper::Instance()->GetFileName(path);
}

std::string GetLastName(const std::string& path) {
  return FileSystemHelper::Instance()->GetLastName(path);
}

// The destination comes first. A link as source is not followed, so its own owner and group are
// given to `dst`, which is not followed either.
void Copyattr(const std::string& dst, const std::string& src) {
  FileSystemHelper& files = *FileSystemHelper::Instance();
  struct stat st = {};
  // StatL gives false just for ENOENT, which errno still holds, so here a missing source is an
  // error too.
  if (!files.StatL(src, st)) BV_THROW_ERRNO(FileException, Failure("lstat", "name", src));
  if (const char* failedStep = ApplyAttributes(files, dst, st)) {
    BV_THROW_ERRNO(FileException, Failure(failedStep, "name", dst));
  }
}

}  // namespace brelvok::common
