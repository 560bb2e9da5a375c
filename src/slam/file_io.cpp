#include "slam/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "slam/white_list.hpp"

namespace brelvok::robot::slam {
namespace {

constexpr size_t kReadChunkSize = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool open(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    fd_ = TEMP_FAILURE_RETRY(::open(path.c_str(), flags | O_CLOEXEC, mode));
    return fd_ >= 0;
  }
  bool close() { return fd_ >= 0 && ::close(std::exchange(fd_, -1)) == 0; }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A temporary file beside its target, removed unless it has taken the target's place.
class Replacement {
 public:
  explicit Replacement(const std::string& path) {
    if (const auto resolved = resolvePath(path)) {
      target_ = *resolved;
      isSound_ = create();
    }
  }

  ~Replacement() {
    if (!temporary_.empty()) unlink(temporary_.c_str());
  }

  void append(std::string_view bytes) {
    while (isSound_ && !bytes.empty()) {
      const ssize_t written = TEMP_FAILURE_RETRY(write(file_.get(), bytes.data(), bytes.size()));
      isSound_ = written > 0;
      if (isSound_) bytes.remove_prefix(written);
    }
  }

  bool commit() {
    if (!isSound_ || (old_ && !inheritAttributes()) || fsync(file_.get()) != 0 || !file_.close() ||
        std::rename(temporary_.c_str(), target_.c_str()) != 0) {
      return false;
    }
    temporary_.clear();
    // The new content is in place whatever happens here; this only makes the name durable sooner.
    Descriptor directory;
    if (directory.open(target_.parent_path(), O_RDONLY | O_DIRECTORY)) fsync(directory.get());
    return true;
  }

 private:
  bool create() {
    if (struct stat status; stat(target_.c_str(), &status) == 0) {
      // A rename would replace even what a plain open for writing is refused.
      if (!S_ISREG(status.st_mode) || faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
      }
      old_ = status;
    } else if (errno != ENOENT) {
      return false;
    }

    // Not mkstemp, whose files ignore the process mask. Clients may not touch this extension.
    static std::atomic<unsigned> serial{0};
    for (;;) {
      const auto name = target_.parent_path() / (".mervick-" + std::to_string(getpid()) + "-" +
                                                 std::to_string(serial++) + ".tmp");
      if (file_.open(name, O_WRONLY | O_CREAT | O_EXCL, old_ ? 0600 : 0666)) {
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

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::optional<struct stat> old_;
  Descriptor file_;
  bool isSound_ = false;
};

}  // namespace

ReadResult readBlocks(const std::string& path, size_t blockSize,
                      const std::function<void(std::string&)>& take) {
  Descriptor file;
  struct stat status;
  if (!file.open(path, O_RDONLY) || fstat(file.get(), &status) != 0) return ReadResult::kFailed;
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

bool replaceFile(const std::string& path, const std::function<bool(const Append&)>& produce) {
  Replacement replacement(path);
  return produce([&](std::string_view bytes) { replacement.append(bytes); }) &&
         replacement.commit();
}

}  // namespace brelvok::robot::slam
