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

// A new file that takes its target's place once it is complete. Until then it has no name, so that
// not even a killed process leaves it behind; where the system cannot do that, it has a hidden one.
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
        (temporary_.empty() && !takeHiddenName(link)) || !file_.Close() ||
        renameat(directory, temporary_.c_str(), directory, name_.c_str()) != 0) {
      return false;
    }
    temporary_.clear();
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

  bool create() {
    const mode_t mode = old_ ? 0600 : 0666;
    file_ = useUnnamedFiles ? OpenEntry(directory_.Get(), ".", O_WRONLY | O_TMPFILE, mode)
                            : Descriptor();
    if (struct stat status; file_ && stat(procPath().c_str(), &status) == 0) return true;

    // Not mkstemp, whose files ignore the process mask.
    file_.Close();
    return takeHiddenName([&](const std::string& name) {
      return static_cast<bool>(
          file_ = OpenEntry(directory_.Get(), name, O_WRONLY | O_CREAT | O_EXCL, mode));
    });
  }

  // Without privileges, only this path can give an unnamed file a name.
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(file_.Get()); }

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
