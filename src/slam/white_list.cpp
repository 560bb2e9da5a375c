#include "slam/white_list.hpp"

#include <algorithm>

#include "brelvok/robot/slam/file_process.hpp"

namespace brelvok::robot::slam {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // The kernel's own limit.

constexpr unsigned kText =
    kReadWhole | kWriteWhole | kRenameOrDelete | kList | kReadBlocks | kWriteBlocks;

constexpr std::pair<std::string_view, unsigned> kAccessByExtension[] = {
    {".txt", kText},
    {".yaml", kText},
    {".json", kText},
    {".log", kReadWhole | kList | kReadBlocks},
    {".pcd", kRenameOrDelete | kList | kTransferBase64},
    {".png", kRenameOrDelete | kList | kReadBlocks | kWriteBlocks},
};

// The components of `path`, last first.
void pushComponents(std::vector<std::string>& pending, const fs::path& path) {
  const fs::path relative = path.relative_path();
  const std::vector<std::string> components(relative.begin(), relative.end());
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

bool isInside(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

}  // namespace

// std::filesystem::weakly_canonical will not do: it leaves a dangling link unresolved.
std::optional<fs::path> resolvePath(const std::string& path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::vector<std::string> pending;
  pushComponents(pending, path);
  fs::path resolved = "/";
  for (int links = 0; !pending.empty();) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      resolved = resolved.parent_path();
      continue;
    }

    std::error_code error;
    const fs::file_status status = fs::symlink_status(resolved / name, error);
    if (!fs::status_known(status)) return std::nullopt;
    if (!fs::is_symlink(status)) {
      resolved /= name;
      continue;
    }
    const fs::path target = fs::read_symlink(resolved / name, error);
    if (error || ++links > kMaxLinks) return std::nullopt;
    if (target.is_absolute()) resolved = "/";
    pushComponents(pending, target);
  }
  return resolved;
}

std::vector<std::string> defaultFileRoots() {
  return {"/home/brelvok", "/brelvok/data/brelvok_slam"};
}

bool dirWhiteListCheck(const std::string& path, const std::vector<std::string>& roots) {
  const auto resolved = resolvePath(path);
  return resolved && std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
           const auto resolvedRoot = resolvePath(root);
           return resolvedRoot && isInside(*resolved, *resolvedRoot);
         });
}

bool entryWhiteListCheck(const std::string& path, const std::vector<std::string>& roots) {
  return dirWhiteListCheck(path, roots) && dirWhiteListCheck(fs::path(path).parent_path(), roots);
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool hasParentDirectory(const std::string& path) {
  return isDirectory(fs::path(path).parent_path());
}

std::string extensionOf(const fs::path& path) { return path.extension(); }

bool allows(std::string_view extension, Access access) {
  for (const auto& [known, allowed] : kAccessByExtension) {
    if (known == extension) return (allowed & access) != 0;
  }
  return false;
}

}  // namespace brelvok::robot::slam
