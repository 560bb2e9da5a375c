#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mervick::test {

// A fresh directory that is removed, with all that it holds, on destruction.
class TempDir {
 public:
  explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute and free of links.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Both throw when the file cannot be opened. writeFile creates missing directories.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);

}  // namespace mervick::test
