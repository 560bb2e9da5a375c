#include "brelvok/common/log/log_keeper.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "brelvok/common/exception.hpp"
#include "brelvok/common/filesystem/directory.hpp"
#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/filesystem/tree_walk.hpp"
#include "common/print.hpp"

namespace brelvok::common {
namespace {

constexpr char kSuffix[] = ".LOG";
constexpr uint32_t kDirectoryMode = 0755;
constexpr uint32_t kFileMode = 0666;

// A relative name counts from the working directory of the moment, which a host may change or
// leave, as daemon() does: the files are those that it names now.
std::string Resolved(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  const std::unique_ptr<char, decltype(&free)> directory(getcwd(nullptr, 0), &free);
  if (!directory) return name;  // A working directory that is gone: the name may still open.
  const std::string_view prefix(directory.get());
  return std::string(prefix == "/" ? "" : prefix) + "/" + name;
}

std::string LiveFileName(const LogStorePolicy& policy) {
  if (EndWith(policy.fileName, kSuffix, /*caseSensitive=*/false)) return policy.fileName;
  if (!policy.fileName.empty()) return policy.fileName + kSuffix;
  if (policy.directory.empty()) return OsHelper::Instance()->GetProcessFileName() + kSuffix;
  return policy.directory + "/" + OsHelper::Instance()->GetProcessName() + kSuffix;
}

std::string DirectoryOf(const LogStorePolicy& policy, const std::string& liveFileName) {
  if (policy.fileName.empty() && !policy.directory.empty()) return Resolved(policy.directory);
  const std::string parent = GetFatherDirectory(liveFileName, /*withSlash=*/true);
  return parent.empty() ? "./" : parent;
}

std::string EscapeForRegex(const std::string& text) {
  constexpr std::string_view kSpecial = R"(\^$.*+?()[]{}|)";
  std::string escaped;
  for (const char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

LogKeeper::LogKeeper(LogStorePolicyPtr storePolicy)
    : storePolicy_(std::move(storePolicy)),
      fileName_(Resolved(LiveFileName(*storePolicy_))),
      directory_(DirectoryOf(*storePolicy_, fileName_)) {
  try {
    CreateDirectory(directory_, /*recurse=*/true, kDirectoryMode);
  } catch (const Exception&) {
    PrintLine(std::cout, "create directory error. directory:" + directory_);
  }
  CheckFileSize();
}

bool LogKeeper::Append(const std::string& text, bool rotate) {
  int64_t written = 0;
  return Append(text, rotate, written);
}

bool LogKeeper::Append(const std::string& text, bool rotate, int64_t& written) {
  written = 0;
  try {
    OpenFile();
    AppendFile(text, written);
  } catch (const Exception& e) {
    size_ += written;
    PrintLine(std::cout, "log append error. msg:" + e.GetMessage());
    return false;
  }
  size_ += written;
  if (size_ < storePolicy_->fileSize) return true;

  if (!rotate) {
    CloseFile();
    return true;
  }
  try {
    if (!Rotate()) {
      // Left to a later block, which may find no descriptor free to open the file again.
      CheckFileSize();
      return true;
    }
  } catch (const Exception& e) {
    PrintLine(std::cout, "log rotate error. msg:" + e.GetMessage());
  }
  CloseFile();
  CheckFileSize();
  return true;
}

void LogKeeper::OpenFile() {
  // Another process that writes these files may have rotated them, or someone moved the file away.
  if (file_.IsOpen() && !IsLiveFileOpen()) {
    CloseFile();
    CheckFileSize();
  }
  if (file_.IsOpen()) return;
  file_.Open(fileName_, kOpenToAppend, kFileMode);
  struct stat st = {};
  FileSystemHelper::Instance()->Stat(file_.GetFd(), st);
  openFile_ = {st.st_dev, st.st_ino};
}

bool LogKeeper::IsLiveFileOpen() const {
  struct stat st = {};
  try {
    if (!FileSystemHelper::Instance()->Stat(fileName_, st)) return false;
  } catch (const Exception&) {
    return true;  // Writing tells whether the file can still be used.
  }
  return std::make_pair(st.st_dev, st.st_ino) == openFile_;
}

void LogKeeper::AppendFile(const std::string& text, int64_t& written) {
  const auto length = static_cast<int64_t>(text.size());
  FileSystemHelper::Instance()->Write(file_.GetFd(), text.data(), length, written);
}

void LogKeeper::CloseFile() { file_.Close(); }

void LogKeeper::CheckFileSize() {
  try {
    size_ = std::max<int64_t>(GetFileSize(fileName_), 0);
  } catch (const Exception&) {
    size_ = 0;  // What cannot be measured cannot be opened either, and Append reports that.
  }
}

bool LogKeeper::IsOursToRotate(int lock) const {
  // A process out of descriptors, or one that may no longer write the file, cannot tell whether
  // another rotates it.
  if (lock < 0) return false;
  // The lock of an open file description: unlike a record lock, which closing any descriptor of
  // the file ends, it lasts until this description is closed, whatever the host opens and closes.
  struct flock wholeFile = {};
  wholeFile.l_type = F_WRLCK;
  wholeFile.l_whence = SEEK_SET;
  // Any other failure than another's lock is taken for a file system that keeps no locks.
  if (fcntl(lock, F_OFD_SETLK, &wholeFile) != 0 && (errno == EAGAIN || errno == EACCES)) {
    return false;
  }
  return IsLiveFileOpen();  // Another may have rotated it before this process took the lock.
}

bool LogKeeper::Rotate() {
  // Open only while the rotation runs, which a fork waits for (the writers' fork handlers), so no
  // forked child shares its description or the lock on it. Never waits, not even for a pipe put in
  // the file's place.
  const Descriptor lock(open(fileName_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!IsOursToRotate(lock.Get())) return false;
  // Someone else may have truncated or replaced the file.
  size_ = std::max<int64_t>(GetFileSize(fileName_), 0);
  if (size_ < storePolicy_->fileSize) return false;
  // The file is this process's to rotate, so the next block opens it again whatever follows. Its
  // descriptor serves the listing, which a process with one descriptor free could not open else.
  CloseFile();

  std::vector<std::string> names;
  ListDirectory(directory_, names, MakeRegexExpress());
  std::set<int32_t, std::greater<>> oldestFirst;
  for (const std::string& name : names) {
    oldestFirst.insert(StringTo<int32_t>(name.substr(name.rfind('.') + 1)));
  }

  const auto numbered = [this](int32_t number) { return fileName_ + "." + ToString(number); };
  const int32_t highestKept = storePolicy_->fileNumber - 1;
  for (const int32_t number : oldestFirst) {
    if (number < highestKept) {
      Rename(numbered(number), numbered(number + 1));
    } else {
      RemoveFile(numbered(number));
    }
  }
  Rename(fileName_, numbered(1));
  return true;
}

std::string LogKeeper::MakeRegexExpress() const {
  return "^" + EscapeForRegex(GetFileName(fileName_)) + "\\.[1-9]{1}[0-9]{0,3}$";
}

}  // namespace brelvok::common
