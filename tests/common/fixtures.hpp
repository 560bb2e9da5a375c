// What the foundation's tests share.
#pragma once

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brelvok/common/exception.hpp"
#include "support/captured_output.hpp"
#include "support/child_process.hpp"
#include "support/matchers.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace mervick::test {

inline struct stat statusOf(const std::string& name) {
  struct stat st = {};
  EXPECT_EQ(lstat(name.c_str(), &st), 0) << name;
  return st;
}

inline mode_t modeOf(const std::string& name) { return statusOf(name).st_mode & 07777; }

// The descriptors of process `pid` open on the file `name` that a program it executes would
// inherit.
inline std::vector<int> inheritedDescriptorsOn(const std::string& name, pid_t pid = getpid()) {
  namespace fs = std::filesystem;
  const fs::path process = "/proc/" + std::to_string(pid);
  const fs::path file = fs::canonical(name);
  std::vector<int> inherited;
  for (const fs::directory_entry& fd : fs::directory_iterator(process / "fd")) {
    std::error_code error;
    if (fs::read_symlink(fd, error) != file) continue;
    std::ifstream info(process / "fdinfo" / fd.path().filename());
    std::string key;
    std::string flags;
    while (info >> key >> flags && key != "flags:") {
    }
    if ((std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0) {
      inherited.push_back(std::stoi(fd.path().filename()));
    }
  }
  return inherited;
}

// Runs each test in an empty working directory.
class InTempDir : public ::testing::Test {
 protected:
  InTempDir() { std::filesystem::current_path(dir_.path()); }
  ~InTempDir() override { std::filesystem::current_path(previous_); }

  // For programs that look for files beside their executable.
  std::string copyProgram(const std::string& program) const {
    std::filesystem::copy_file(program, dir_ / "program");
    return dir_ / "program";
  }

  const TempDir dir_;

 private:
  const std::filesystem::path previous_ = std::filesystem::current_path();
};

// Makes permissions count for a scope, also for root, and keeps the working directory writable.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (!wasRoot_) return;
    EXPECT_EQ(chown(".", kNobody, kNobody), 0);
    EXPECT_EQ(seteuid(kNobody), 0);
  }
  ~AsOrdinaryUser() {
    if (!wasRoot_) return;
    EXPECT_EQ(seteuid(0), 0);
  }

 private:
  static constexpr uid_t kNobody = 65534;
  const bool wasRoot_ = geteuid() == 0;
};

}  // namespace mervick::test

namespace brelvok::common {

using namespace ::mervick::test;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

}  // namespace brelvok::common
