// Where a path really leads, and the checks that every file operation makes on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelvok::robot::slam {

// A path, resolved once. Neither of its two paths has a link among its directories, so an operation
// that refuses to follow any (see file_io.hpp) acts on just what the white list has judged.
struct Place {
  std::filesystem::path entry;      // What the path names, which may be a link.
  std::filesystem::path target;     // Where it leads, which need not exist.
  bool hasParentDirectory = false;  // The entry's.
  // Whether the system would get to the target at all: on the way there no name is missing or
  // other than a directory. Where it is not, `target` is only where the text points.
  bool isReachable = false;
  bool isDirectory = false;
  bool isRegularFile = false;
};

// Empty when `path` leads outside the roots, is relative or too long, or when the file system
// cannot tell.
std::optional<Place> locate(const std::string& path, const std::vector<std::string>& roots);

// The same for an operation that acts on a link itself, which must lie inside the roots too.
std::optional<Place> locateEntry(const std::string& path, const std::vector<std::string>& roots);

// Whether `from` is a link that leads through `to`, or would once it had replaced it.
bool wouldReplaceItsTarget(const Place& from, const Place& to);

// What clients may do with a file, by its extension.
enum Access : unsigned {
  kReadWhole = 1 << 0,
  kWriteWhole = 1 << 1,
  kRenameOrDelete = 1 << 2,
  kList = 1 << 3,
  kReadBlocks = 1 << 4,
  kWriteBlocks = 1 << 5,
  kTransferBase64 = 1 << 6,
};

std::string extensionOf(const std::filesystem::path& path);
bool allows(std::string_view extension, Access access);

}  // namespace brelvok::robot::slam
