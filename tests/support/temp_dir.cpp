/*
 * Gives tests a scratch directory of their own, and helpers that read or write a whole file at
 * once.
 */
#include "support/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace mervick::test {

namespace fs = std::filesystem;

TempDir::TempDir(const fs::path& parent) : path_(fs::canonical(parent) / "mervick-XXXXXX") {
  // mkdtemp replaces the X's inside path_ itself, so path_ then names the new directory.
  if (mkdtemp(path_.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), path_);
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, std::string_view content) {
  // A bare file name has an empty parent path, so it is made absolute first.
  fs::create_directories(fs::absolute(path).parent_path());
  std::ofstream file(path, std::ios::binary);
  // The flush makes a failed write show up in this check.
  if (!(file << content << std::flush)) throw std::runtime_error("cannot write " + path);
}

}  // namespace mervick::test
