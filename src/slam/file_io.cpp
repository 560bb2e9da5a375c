#include "slam/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace brelvok::robot::slam {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReadChunkSize = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor other) {
    std::swap(fd_, other.fd_);
    return *this;
  }

  // Opens an entry of this directory, unless it is a link. Does not wait for a pipe's other end.
  Descriptor open(const fs::path& name, int flags, mode_t mode = 0) const {
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    return Descriptor(TEMP_FAILURE_RETRY(openat(fd_, name.c_str(), flags, mode)));
  }

  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  bool close() { return fd_ >= 0 && ::close(release()) == 0; }

 private:
  int fd_;
};

// `path` is absolute. Once one component has failed, so does every call on the result.
Descriptor openDirectory(const fs::path& path) {
  Descriptor directory;
  for (const fs::path& name : path) directory = directory.open(name, O_PATH | O_DIRECTORY);
  return directory;
}

// A new file that takes its target's place once it is complete. Until then it has no name, so that
// not even a killed process leaves it behind; where the system cannot do that, it has a hidden one.
class Replacement {
 public:
  explicit Replacement(const Place& place)
      : directory_(openDirectory(place.target.parent_path())), name_(place.target.filename()) {
    isSound_ = place.isReachable && mayReplace() && create();
  }

  ~Replacement() {
    if (!temporary_.empty()) unlinkat(directory_.get(), temporary_.c_str(), 0);
  }

  void append(std::string_view bytes) {
    while (isSound_ && !bytes.empty()) {
      const ssize_t written = TEMP_FAILURE_RETRY(write(file_.get(), bytes.data(), bytes.size()));
      isSound_ = written > 0;
      if (isSound_) bytes.remove_prefix(written);
    }
  }

  bool commit() {
    const int directory = directory_.get();
    // A link cannot replace a file, so an unnamed file too goes by a hidden name for an instant.
    const auto link = [&](const std::string& name) {
      return linkat(AT_FDCWD, procPath().c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!isSound_ || (old_ && !inheritAttributes()) || fsync(file_.get()) != 0 ||
        (temporary_.empty() && !takeHiddenName(link)) || !file_.close() ||
        renameat(directory, temporary_.c_str(), directory, name_.c_str()) != 0) {
      return false;
    }
    temporary_.clear();
    // The new content is in place whatever happens here; this only makes the name durable sooner.
    if (const Descriptor readable = directory_.open(".", O_RDONLY)) fsync(readable.get());
    return true;
  }

 private:
  // A rename would replace even what a plain open for writing is refused, so the kernel is asked.
  bool mayReplace() {
    struct stat status;
    if (fstatat(directory_.get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT;
    }
    old_ = status;
    return S_ISREG(status.st_mode) && directory_.open(name_, O_WRONLY);
  }

  bool create() {
    const mode_t mode = old_ ? 0600 : 0666;
    file_ = useUnnamedFiles ? directory_.open(".", O_WRONLY | O_TMPFILE, mode) : Descriptor();
    if (struct stat status; file_ && stat(procPath().c_str(), &status) == 0) return true;

    // Not mkstemp, whose files ignore the process mask.
    file_.close();
    return takeHiddenName([&](const std::string& name) {
      return static_cast<bool>(file_ = directory_.open(name, O_WRONLY | O_CREAT | O_EXCL, mode));
    });
  }

  // Without privileges, only this path can give an unnamed file a name.
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(file_.get()); }

  // Offers `claim` names until it gets one that is free. Clients may not touch their extension.
  bool takeHiddenName(const std::function<bool(const std::string&)>& claim) {
    static std::atomic<unsigned> serial{0};
    for (;;) {
      const std::string name =
          ".mervick-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
      if (claim(name)) {
        temporary_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
  }

  // A process that may not give the file away may still be allowed to keep its group.
  bool inheritAttributes() const {
    const int fd = file_.get();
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
  const Descriptor file =
      openDirectory(place.target.parent_path()).open(place.target.filename(), O_RDONLY);
  struct stat status;
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return ReadResult::kFailed;
  const size_t expectedSize = status.st_size;
  if (expectedSize >= kFileSizeLimit) return ReadResult::kTooLarge;
  if (blockSize == 0) return ReadResult::kDone;

  // A log may grow while it is read, so only the end of the file ends the loop.
  std::vector<char> chunk(kReadChunkSize);
  std::string block;
  for (size_t total = 0;;) {
    const size_t wanted = std::min(chunk.size(), blockSize - block.size());
    const ssize_t count = TEMP_FAILURE_RETRY(read(file.get(), chunk.data(), wanted));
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
  return renameat(openDirectory(from.entry.parent_path()).get(), from.entry.filename().c_str(),
                  openDirectory(to.entry.parent_path()).get(), to.entry.filename().c_str()) == 0;
}

bool removeEntry(const Place& place) {
  const Descriptor directory = openDirectory(place.entry.parent_path());
  return unlinkat(directory.get(), place.entry.filename().c_str(), 0) == 0;
}

std::optional<std::vector<std::string>> listFiles(const Place& place) {
  Descriptor directory = openDirectory(place.target).open(".", O_RDONLY);
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(directory.get()), closedir);
  if (!stream) return std::nullopt;
  const int fd = directory.release();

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
