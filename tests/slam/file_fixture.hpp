#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "slam/fixture.hpp"

namespace mervick::test {

namespace fs = std::filesystem;

inline const Reply kIllegal = failure(11, 12, "The directory is illegal.");
inline const Reply kInvalid =
    failure(11, 11, "The directory does not exist or extension is invalid.");

inline Reply fileFailure(const std::string& info) { return failure(11, 11, info); }

// Makes every write beyond `bytes` fail, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  sighandler_t handler_;
  rlimit old_{};
};

// The names in `directory`.
inline std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

class FileTest : public RigTest {
 protected:
  // Calls a handler with "address" and any further members.
  Reply on(const std::string& handler, const std::string& address, const std::string& more = {}) {
    return call(handler,
                request(R"("address":)" + jsonString(address) + (more.empty() ? "" : "," + more)));
  }

  // A file that opens and then fails to read.
  std::string unreadableFile(const std::string& name) {
    commands->fileProcess.roots.push_back("/proc");
    fs::create_symlink("/proc/self/mem", data / name);
    return data / name;
  }

  // A file of 2 GiB that takes no space.
  std::string hugeFile(const std::string& name) {
    writeFile(data / name, "");
    fs::resize_file(data / name, size_t{1} << 31);
    return data / name;
  }

  std::set<std::string> entries() const { return entriesOf(data.path()); }
};

}  // namespace mervick::test
