#include "slam/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "common/filesystem/tree_walk.hpp"

namespace brelvok::robot::slam {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReadChunkSize = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;

using common::Descriptor;
using common::OpenEntry;
using common::OpenThrough;

// `path` is absolute. Once one component has failed, so does every call on the result.
Descriptor openDirectory(const fs::path& path) {
  return OpenThrough(AT_FDCWD, path, O_PATH | O_DIRECTORY);
}

// Of a write's hidden file: ".mervick-PID-SERIAL.tmp".
constexpr char kHiddenPrefix[] = ".mervick-";
constexpr char kHiddenSuffix[] = ".tmp";

bool isHiddenName(const std::string& name) {
  const size_t prefix = sizeof kHiddenPrefix - 1, suffix = sizeof kHiddenSuffix - 1;
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kHiddenPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kHiddenSuffix) != 0) {
    return false;
  }
  const std::string middle = name.substr(prefix, name.size() - prefix - suffix);
  const size_t dash = middle.find('-');
  const auto isNumber = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dash != std::string::npos && isNumber(middle.substr(0, dash)) &&
         isNumber(middle.substr(dash + 1));
}

// A lock on the whole file that lasts while its open file description does, and so ends when a
// killed process's descriptors close. Such locks conflict between two descriptions of one process
// too. False where it is held elsewhere, with errno EAGAIN, or where the file system keeps no
// locks.
bool lockWhole(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool isSameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` of `directory` if no write holds it: a write holds its hidden file locked from
// before the file has its name until it is renamed or removed. False when no descriptor was free to
// tell.
bool removeIfAbandoned(int directory, const std::string& name) {
  const Descriptor file = OpenEntry(directory, name, O_RDONLY);
  if (!file) return errno != EMFILE && errno != ENFILE;
  struct stat opened, named;
  if (fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
      lockWhole(file.Get(), F_RDLCK) &&
      fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      isSameFile(opened, named)) {
    unlinkat(directory, name.c_str(), 0);
  }
  return true;
}

// The directories that this process has rid of abandoned hidden files, each once, so that a write
// does not list a large directory every time. A fork neither waits for it nor finds it held.
class SweptDirectories {
 public:
  static SweptDirectories& instance() {
    static SweptDirectories* const swept = new SweptDirectories;  // A write may run at exit.
    return *swept;
  }

  // Removes what a killed process left in `directory`, the first time that it is asked. A removal
  // that fails fails no write. Where the listing fails, or no descriptor is free to look at a file,
  // the next write tries again.
  void sweepOnce(int directory) {
    struct stat status;
    if (fstat(directory, &status) != 0 || !claim(status)) return;
    Descriptor listing = OpenEntry(directory, ".", O_RDONLY | O_DIRECTORY);
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(listing.Get()), closedir);
    if (!stream) return release(status);
    listing.Release();
    bool isComplete = true;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(stream.get());
      if (entry == nullptr) break;
      if (isHiddenName(entry->d_name)) {
        isComplete = removeIfAbandoned(dirfd(stream.get()), entry->d_name) && isComplete;
      }
    }
    if (errno != 0 || !isComplete) release(status);
  }

 private:
  using Key = std::pair<dev_t, ino_t>;

  SweptDirectories() { pthread_atfork(&lock, &unlock, &unlock); }
  static void lock() { instance().mutex_.lock(); }
  static void unlock() { instance().mutex_.unlock(); }

  bool claim(const struct stat& status) {
    const std::lock_guard lock(mutex_);
    return swept_.insert({status.st_dev, status.st_ino}).second;
  }
  void release(const struct stat& status) {
    const std::lock_guard lock(mutex_);
    swept_.erase({status.st_dev, status.st_ino});
  }

  std::mutex mutex_;
  std::set<Key> swept_;  // Guarded by mutex_.
};

// A new file that takes its target's place once it is complete. Until then it has no name where the
// system offers unnamed files, so that a killed process leaves nothing; elsewhere it has a hidden
// one. While it has that name it is locked, so that the next process to write into the directory
// can tell a hidden file that no write uses any more, and remove it.
class Replacement {
 public:
  explicit Replacement(const Place& place)
      : directory_(openDirectory(place.target.parent_path())), name_(place.target.filename()) {
    isSound_ = place.isReachable && mayReplace() && create();
  }

  ~Replacement() {
    if (!temporary_.empty()) unlinkat(directory_.Get(), temporary_.c_str(), 0);
  }

  void append(std::string_view bytes) {
    while (isSound_ && !bytes.empty()) {
      const ssize_t written = TEMP_FAILURE_RETRY(write(file_.Get(), bytes.data(), bytes.size()));
      isSound_ = written > 0;
      if (isSound_) bytes.remove_prefix(written);
    }
  }

  bool commit() {
    const int directory = directory_.Get();
    // A link cannot replace a file, so an unnamed file too goes by a hidden name for an instant.
    const auto link = [&](const std::string& name) {
      return linkat(AT_FDCWD, procPath().c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!isSound_ || (old_ && !inheritAttributes()) || fsync(file_.Get()) != 0 ||
        (temporary_.empty() && !takeHiddenName(link))) {
      return false;
    }
    // The lock lasts while a descriptor of the file is open, so this one keeps it past the close,
    // which must succeed before the rename. With no descriptor free, the file is unlocked for that
    // moment, as a write needs no more descriptors than that.
    Descriptor keepsLock(fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0));
    if (!file_.Close() || renameat(directory, temporary_.c_str(), directory, name_.c_str()) != 0) {
      return false;
    }
    temporary_.clear();
    keepsLock.Close();
    // The new content is in place whatever happens here; this only makes the name durable sooner.
    if (const Descriptor readable = OpenEntry(directory_.Get(), ".", O_RDONLY)) {
      fsync(readable.Get());
    }
    return true;
  }

 private:
  // A rename would replace even what a plain open for writing is refused, so the kernel is asked.
  bool mayReplace() {
    struct stat status;
    if (fstatat(directory_.Get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT;
    }
    old_ = status;
    return S_ISREG(status.st_mode) && OpenEntry(directory_.Get(), name_, O_WRONLY);
  }

  // Once the write may go on, so that a refused one changes nothing.
  bool create() {
    SweptDirectories::instance().sweepOnce(directory_.Get());
    const mode_t mode = old_ ? 0600 : 0666;
    file_ = useUnnamedFiles ? OpenEntry(directory_.Get(), ".", O_WRONLY | O_TMPFILE, mode)
                            : Descriptor();
    if (struct stat status; file_ && stat(procPath().c_str(), &status) == 0) {
      lockWhole(file_.Get(), F_WRLCK);
      return true;
    }

    // Not mkstemp, whose files ignore the process mask.
    file_.Close();
    return takeHiddenName([&](const std::string& name) {
      file_ = OpenEntry(directory_.Get(), name, O_WRONLY | O_CREAT | O_EXCL, mode);
      if (!file_) return false;
      // Until it is locked, another process may take it for abandoned, lock it and remove it. Then
      // the name is another's to remove, and the next one is tried.
      struct stat opened, named;
      const bool isLocked = lockWhole(file_.Get(), F_WRLCK);
      if ((isLocked || errno != EAGAIN) && fstat(file_.Get(), &opened) == 0 &&
          fstatat(directory_.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          isSameFile(opened, named)) {
        return true;
      }
      file_.Close();
      errno = EEXIST;
      return false;
    });
  }

  // Without privileges, only this path can give an unnamed file a name.
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(file_.Get()); }

  // Offers `claim` names until it gets one that is free. Clients may not touch their extension.
  bool takeHiddenName(const std::function<bool(const std::string&)>& claim) {
    static std::atomic<unsigned> serial{0};
    for (;;) {
      const std::string name =
          kHiddenPrefix + std::to_string(getpid()) + "-" + std::to_string(serial++) + kHiddenSuffix;
      if (claim(name)) {
        temporary_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
  }

  // A process that may not give the file away may still be allowed to keep its group.
  bool inheritAttributes() const {
    const int fd = file_.Get();
    [[maybe_unused]] const bool keptGroup =
        fchown(fd, old_->st_uid, old_->st_gid) == 0 || fchown(fd, -1, old_->st_gid) == 0;
    return fchmod(fd, old_->st_mode & kPermissionBits) == 0;
  }

  const Descriptor directory_;
  const std::string name_;
  std::string temporary_;
  std::optional<struct stat> old_;
  Descriptor file_;
  bool isSound_ = false;
};

}  // namespace

std::atomic<bool> useUnnamedFiles{true};

ReadResult readBlocks(const Place& place, size_t blockSize,
                      const std::function<void(std::string&)>& take) {
  const Descriptor file = OpenThrough(AT_FDCWD, place.target, O_RDONLY);
  struct stat status;
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return ReadResult::kFailed;
  const size_t expectedSize = status.st_size;
  if (expectedSize >= kFileSizeLimit) return ReadResult::kTooLarge;
  if (blockSize == 0) return ReadResult::kDone;

  // A log may grow while it is read, so only the end of the file ends the loop.
  std::vector<char> chunk(kReadChunkSize);
  std::string block;
  for (size_t total = 0;;) {
    const size_t wanted = std::min(chunk.size(), blockSize - block.size());
    const ssize_t count = TEMP_FAILURE_RETRY(read(file.Get(), chunk.data(), wanted));
    if (count < 0) return ReadResult::kFailed;
    if (count == 0) break;
    if (block.empty() && total < expectedSize) {
      block.reserve(std::min(blockSize, expectedSize - total));
    }
    block.append(chunk.data(), count);
    total += count;
    if (total >= kFileSizeLimit) return ReadResult::kTooLarge;
    if (block.size() == blockSize) {
      take(block);
      block.clear();
    }
  }
  if (!block.empty()) take(block);
  return ReadResult::kDone;
}

bool replaceFile(const Place& place, const std::function<bool(const Append&)>& produce) {
  Replacement replacement(place);
  return produce([&](std::string_view bytes) { replacement.append(bytes); }) &&
         replacement.commit();
}

bool renameEntry(const Place& from, const Place& to) {
  return renameat(openDirectory(from.entry.parent_path()).Get(), from.entry.filename().c_str(),
                  openDirectory(to.entry.parent_path()).Get(), to.entry.filename().c_str()) == 0;
}

bool removeEntry(const Place& place) {
  const Descriptor directory = openDirectory(place.entry.parent_path());
  return unlinkat(directory.Get(), place.entry.filename().c_str(), 0) == 0;
}

std::optional<std::vector<std::string>> listFiles(const Place& place) {
  Descriptor directory = OpenThrough(AT_FDCWD, place.target, O_RDONLY | O_DIRECTORY);
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(directory.Get()), closedir);
  if (!stream) return std::nullopt;
  const int fd = directory.Release();

  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (entry == nullptr) break;
    struct stat status;
    if (fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  if (errno != 0) return std::nullopt;
  return names;
}

}  // namespace brelvok::robot::slam
