/*
 * Reads, writes and copies files on top of FileSystemHelper. A File opens itself on first use: its
 * reads, writes and seeks get the descriptor from OpenedFd, so calling Open is optional.
 * MMReadFile maps a window of whole pages, copies it out and unmaps it again, moving its own
 * offset along. Most free functions work through a temporary object whose destructor closes the
 * file, also when an exception passes. CopyFile shares CopyContent with the copying of
 * directories.
 */
#include "brelvok/common/filesystem/file.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "brelvok/common/exception.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/filesystem/tree_walk.hpp"

namespace brelvok::common {
namespace {

constexpr uint32_t kParentDirectoryMode = 0755;
constexpr int64_t kCopyBlockSize = 256 * 1024;

FileSystemHelper& Files() { return *FileSystemHelper::Instance(); }

bool AsksForWriteAccess(int32_t flags) {
  // The access mode is a small number and not a set of flags, O_RDONLY being 0, so it has to be
  // masked out and compared.
  const int32_t access = flags & O_ACCMODE;
  return access == O_WRONLY || access == O_RDWR;
}

// Makes the missing directories of a file that is about to be created under exactly this name, and
// returns them.
std::vector<std::string> MakeRoomFor(const std::string& name) {
  if (name.empty()) BV_THROW(FileException, "normalize filename empty error");
  if (name.back() == '/') BV_THROW(FileException, "format not regular file. filename:" + name);
  std::vector<std::string> made;
  // For "/a/b/c.txt" this tries "/a" and then "/a/b". The search starts at the second character,
  // so the root is not taken for a parent. The result lists outer directories before inner ones.
  for (size_t slash = 0; (slash = name.find('/', slash + 1)) != std::string::npos;) {
    std::string parent = name.substr(0, slash);
    if (Files().Exist(parent)) continue;
    Files().Makedir(parent, kParentDirectoryMode, /*ignoreExist=*/true);
    made.push_back(std::move(parent));
  }
  return made;
}

}  // namespace

File::File(const std::string& name, int32_t flags, uint32_t mode)
    : name_(name), flags_(flags), mode_(mode) {}

File::~File() { Close(); }

void File::Open() {
  Close();
  OpenInner();
}

void File::Open(int32_t flags, uint32_t mode) {
  flags_ = flags;
  mode_ = mode;
  Open();
}

void File::Open(const std::string& name, int32_t flags, uint32_t mode) {
  name_ = name;
  Open(flags, mode);
}

void File::CheckOpen() {
  if (!IsOpen()) OpenInner();
}

void File::Close() {
  if (IsOpen()) Files().Close(fd_);
  // Marks the file as closed, so that a second Close, or the destructor after it, does nothing.
  fd_ = -1;
}

int64_t File::Append(const char* data, int64_t len) {
  // With O_APPEND the kernel itself goes to the end at each write. Otherwise the position is moved
  // there and stays behind the new data.
  if ((flags_ & O_APPEND) == 0) SeekEnd();
  return Write(data, len);
}

int64_t File::Write(const char* data, int64_t len) { return Files().Write(OpenedFd(), data, len); }
int64_t File::Write(const std::string& s) { return Files().Write(OpenedFd(), s); }
int64_t File::Read(char* buf, int64_t len) { return Files().Read(OpenedFd(), buf, len); }
int64_t File::Read(std::string& s, int64_t len) { return Files().Read(OpenedFd(), s, len); }
int64_t File::ReadAll(std::string& s) { return Files().ReadAll(OpenedFd(), s); }

int64_t File::SeekBegin() { return Seek(0, SEEK_SET); }
int64_t File::SeekEnd() { return Seek(0, SEEK_END); }

int64_t File::Seek(int64_t offset, int64_t whence) {
  return Files().Seek(OpenedFd(), offset, whence);
}

void File::Truncate(int64_t length) { Files().Truncate(OpenedFd(), length); }
void File::Sync() { Files().Sync(OpenedFd()); }

// Does not open the file: an open one is measured by descriptor, a closed one by name. A name that
// does not exist gives -1.
int64_t File::Size() const {
  struct stat st = {};
  const bool exists = IsOpen() ? Files().Stat(fd_, st) : Files().Stat(name_, st);
  return exists ? st.st_size : -1;
}

void File::OpenInner() {
  if (AsksForWriteAccess(flags_) && !Files().Exist(name_)) {
    // The helper changes name_ in place, so the file is also opened under the normalised name:
    // "a//b.txt" becomes "a/b.txt". The trailing slash is kept so that MakeRoomFor can refuse
    // "a/b/" as no file name.
    MakeRoomFor(Files().NormalizePath(name_, /*keepTrailingSlash=*/true));
    flags_ |= O_CREAT;
  }
  fd_ = Files().Open(name_, flags_, mode_);
}

int32_t File::OpenedFd() {
  CheckOpen();
  return fd_;
}

// Delegates, so that the destructor closes the file if Init throws after opening it.
MMReadFile::MMReadFile(const std::string& name) : MMReadFile() { Open(name); }

MMReadFile::~MMReadFile() { Close(); }

void MMReadFile::Open(const std::string& name) {
  name_ = name;
  Close();
  Init();
}

void MMReadFile::Close() {
  if (IsOpen()) Files().Close(fd_);
  fd_ = -1;
}

void MMReadFile::Init() {
  if (name_.empty()) BV_THROW(FileException, "filename empty error");
  if (IsOpen()) return;

  fd_ = Files().Open(name_, O_RDONLY, 0);
  struct stat st = {};
  Files().Stat(fd_, st);
  // Taken once at opening; data added to the file later is not read.
  size_ = st.st_size;
}

// Mappings must start on a page boundary. With pages of 4096 bytes and a file of 10000, the offset
// 8192 is accepted, 5000 is not aligned and 12288 lies past the end.
void MMReadFile::Seek(int64_t offset) {
  if (!OsHelper::Instance()->IsAligned(offset)) {
    BV_THROW(FileException, "offset must be an integer multiple of PAGE_SIZE.");
  }
  if (offset < 0 || offset > size_) {
    BV_THROW(FileException, "seek error. size:" + ToString(size_) + ", offset:" + ToString(offset));
  }
  offset_ = offset;
}

// `buf` must have room for `len` bytes, though fewer are filled at the end of the file.
int64_t MMReadFile::Read(char* buf, int64_t len) {
  int64_t got = 0;
  void* const window = MMRead(len, got);
  if (window == nullptr) return 0;
  std::memcpy(buf, window, got);
  MMClose(window, got);
  return got;
}

int64_t MMReadFile::Read(std::string& s, int64_t len) {
  int64_t got = 0;
  void* const window = MMRead(len, got);
  if (window == nullptr) return 0;
  try {
    s.append(static_cast<const char*>(window), got);
  } catch (const std::exception&) {
    // Growing the string may throw, and nothing else would unmap the window.
    MMClose(window, got);
    throw;
  }
  MMClose(window, got);
  return got;
}

// Reads from the current position. The size is rounded up to whole pages because MMRead demands
// it: 10000 becomes 12288 with pages of 4096 bytes, and MMRead cuts it back to what the file has.
int64_t MMReadFile::ReadAll(std::string& s) { return Read(s, OsHelper::Instance()->Align(size_)); }

// Returns null at the end of the file and leaves `got` alone, so the result has to be tested
// first. The caller must unmap the window with `got`. For 10000 bytes read 8192 at a time, the
// calls give 8192, then 1808, then null.
void* MMReadFile::MMRead(int64_t len, int64_t& got) {
  if (!OsHelper::Instance()->IsAligned(len)) {
    BV_THROW(FileException, "read len must be an integer multiple of PAGE_SIZE.");
  }
  if (offset_ >= size_) return nullptr;

  got = std::min(len, size_ - offset_);
  void* const window = Files().MmapRead(fd_, offset_, got);
  offset_ += len;  // Not `got`: the position stays on a page boundary.
  return window;
}

void MMReadFile::MMClose(void* address, int64_t len) {
  if (address != nullptr) Files().Munmap(address, len);
}

bool ExistFile(const std::string& name) { return Files().ExistFile(name); }
int64_t GetFileSize(const std::string& name) { return Files().GetFileSize(name); }
void RemoveFile(const std::string& name) { Files().RemoveFile(name, /*ignoreNotExist=*/true); }

std::string LoadFile(const std::string& name) {
  std::string content;
  File(name).ReadAll(content);
  return content;
}

std::string LoadFileEx(const std::string& name) {
  struct stat st = {};
  // A missing file gives an empty string, while anything that is not a regular file is an error.
  // Links are followed.
  if (!Files().Stat(name, st)) return {};
  if (!Files().IsFile(st)) BV_THROW(FileException, "target name is not file or syslink:" + name);
  return LoadFile(name);
}

int64_t MMLoadFile(const std::string& name, std::string& out) {
  return MMReadFile(name).ReadAll(out);
}

void SaveFile(const std::string& name, const char* data, int64_t len, uint32_t mode) {
  File(name, kOpenToReplace, mode).Write(data, len);
}

void SaveFile(const std::string& name, const std::string& s, uint32_t mode) {
  File(name, kOpenToReplace, mode).Write(s);
}

void AppendFile(const std::string& name, const char* data, int64_t len, uint32_t mode) {
  File(name, kOpenToAppend, mode).Write(data, len);
}

void AppendFile(const std::string& name, const std::string& s, uint32_t mode) {
  File(name, kOpenToAppend, mode).Write(s);
}

// Gives false, with the destination untouched, when both names lead to the same file or the source
// is missing or not a regular file.
bool CopyFile(const std::string& src, const std::string& dst, bool copyAttr) {
  if (Files().IsSame(src, dst)) return false;
  struct stat st = {};
  if (!Files().Stat(src, st) || !Files().IsFile(st)) return false;

  File in(src);
  in.Open();  // Before the removal: an unreadable source must not cost the destination.
  if (!Files().Exist(dst)) {
    const std::vector<std::string> made = MakeRoomFor(dst);
    if (Files().IsSame(src, dst)) {  // As "new/../a" now is.
      // Innermost first, as a directory can be removed only once it is empty.
      for (auto dir = made.rbegin(); dir != made.rend(); ++dir) {
        Files().RemoveDirectory(*dir, /*ignoreNotExist=*/true);
      }
      return false;
    }
  }
  // Removed rather than overwritten, so that a link at `dst` is replaced and not written through,
  // and O_EXCL below can succeed.
  RemoveFile(dst);
  // Not opened through File, which would normalise the name into that of another file.
  const Descriptor out(
      Files().Open(dst, O_RDWR | O_CREAT | O_EXCL | O_SYNC, st.st_mode & ACCESSPERMS));
  return CopyContent(in.GetFd(), st, out.Get(), copyAttr);
}

// Copies from the current position of `in`, which must be the start, since the total is compared
// with the size in `st`. A source that grew or shrank meanwhile gives false.
bool CopyContent(int32_t in, const struct stat& st, int32_t out, bool copyAttr) {
  std::vector<char> block(kCopyBlockSize);
  int64_t total = 0;
  while (const int64_t count = Files().Read(in, block.data(), kCopyBlockSize)) {
    if (Files().Write(out, block.data(), count) != count) return false;
    total += count;
  }
  // The attributes come after the content, because each write would set the modification time
  // anew.
  return total == st.st_size && (!copyAttr || ApplyAttributesTo(out, st) == nullptr);
}

}  // namespace brelvok::common
