// File objects and functions on whole files. An object belongs to one thread at a time; the free
// functions are safe on any thread. Failures throw as FileSystemHelper does.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "brelvok/common/filesystem/filesystem.hpp"

namespace brelvok::common {

// Open flags for writing. With O_SYNC a write returns only when the data is on the device. Files
// opened to append, such as the log files, may stay open for long, so no program that the process
// runs inherits them.
inline constexpr int32_t kOpenToReplace = O_RDWR | O_CREAT | O_TRUNC | O_SYNC;
inline constexpr int32_t kOpenToAppend = O_RDWR | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC;

// A file that opens itself when it is first used, and again after Close. With write access a
// missing file is created, under its normalised name and with its missing directories.
class File {
 public:
  File() = default;
  explicit File(const std::string& name, int32_t flags = O_RDONLY, uint32_t mode = 0);
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // -1 while closed.
  int32_t GetFd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // These close the file and open it at once. Every opening applies the flags anew, O_TRUNC too.
  void Open();
  void Open(int32_t flags, uint32_t mode);
  void Open(const std::string& name, int32_t flags, uint32_t mode);
  // Opens the file unless it is open.
  void CheckOpen();
  void Close();

  // The transfers return the number of bytes. Strings are appended to.
  int64_t Append(const char* data, int64_t len);
  int64_t Write(const char* data, int64_t len);
  int64_t Write(const std::string& s);
  int64_t Read(char* buf, int64_t len);
  int64_t Read(std::string& s, int64_t len);
  int64_t ReadAll(std::string& s);

  // These return the new offset.
  int64_t SeekBegin();
  int64_t SeekEnd();
  int64_t Seek(int64_t offset, int64_t whence);

  void Truncate(int64_t length);
  void Sync();

  // Does not open the file. -1 when it is missing.
  int64_t Size() const;

 private:
  void OpenInner();
  int32_t OpenedFd();

  std::string name_;
  int32_t fd_ = -1;
  int32_t flags_ = O_RDONLY;
  uint32_t mode_ = 0;
};

// A file that is read by mapping one window at a time. Every length and offset must be a multiple
// of the page size.
class MMReadFile {
 public:
  MMReadFile() = default;
  // Opens the file at once.
  explicit MMReadFile(const std::string& name);
  virtual ~MMReadFile();
  MMReadFile(const MMReadFile&) = delete;
  MMReadFile& operator=(const MMReadFile&) = delete;

  // -1 while closed.
  int32_t GetFd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Both keep the read position.
  void Open(const std::string& name);
  void Close();
  // Opens the named file unless it is open.
  void Init();

  // As it was when the file was opened.
  int64_t Size() const { return size_; }
  void Seek(int64_t offset);

  // These return the number of bytes, 0 at the end of the file. Strings are appended to.
  int64_t Read(char* buf, int64_t len);
  int64_t Read(std::string& s, int64_t len);
  int64_t ReadAll(std::string& s);

  // Maps the next window, of `got` bytes, for MMClose to release. Null at the end of the file.
  void* MMRead(int64_t len, int64_t& got);
  void MMClose(void* address, int64_t len);

 private:
  std::string name_;
  int32_t fd_ = -1;
  int64_t offset_ = 0;
  int64_t size_ = 0;
};

// Whether `name` is a regular file, or a link to one.
bool ExistFile(const std::string& name);
// kNoFileSize when it is not.
int64_t GetFileSize(const std::string& name);
// A missing file is no error.
void RemoveFile(const std::string& name);

std::string LoadFile(const std::string& name);
// Gives the empty text for a missing file, and refuses what is not a regular file.
std::string LoadFileEx(const std::string& name);
// Appends to `out` and returns the number of bytes.
int64_t MMLoadFile(const std::string& name, std::string& out);

// `mode` applies only to a file that the call creates.
void SaveFile(const std::string& name, const char* data, int64_t len, uint32_t mode);
void SaveFile(const std::string& name, const std::string& s, uint32_t mode);
void AppendFile(const std::string& name, const char* data, int64_t len, uint32_t mode);
void AppendFile(const std::string& name, const std::string& s, uint32_t mode);

// Replaces `dst`, which is not normalised, by a copy with the permissions of `src`, and with
// `copyAttr` its owner and times. False, with no file touched, when `src` is no regular file or is
// `dst` itself; false also when the copy came out incomplete or could not take the attributes.
bool CopyFile(const std::string& src, const std::string& dst, bool copyAttr);

}  // namespace brelvok::common
