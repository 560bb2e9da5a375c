// Where a path really leads, and the checks that every file operation makes on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelvok::robot::slam {

// The absolute `path` without ".", ".." and links, also links whose target does not exist. Empty
// when the path is relative or the file system cannot tell.
std::optional<std::filesystem::path> resolvePath(const std::string& path);

// dirWhiteListCheck for an operation that acts on a link itself and not on its target.
bool entryWhiteListCheck(const std::string& path, const std::vector<std::string>& roots);

bool isDirectory(const std::filesystem::path& path);
bool hasParentDirectory(const std::string& path);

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
