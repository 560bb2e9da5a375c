/*
 * Turns the text of a path into the place where it leads and judges that place against the
 * permitted roots. A Walk resolves the names one by one; locate uses a single walk for the
 * directories and then the last name, so it knows both the entry and its target. The roots are
 * resolved in the same way before they are compared. What may be done with a file is a separate
 * question, answered from its extension alone.
 */
#include "slam/white_list.hpp"

#include <algorithm>
#include <climits>

#include "brelvok/robot/slam/file_process.hpp"

namespace brelvok::robot::slam {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxLinks = 40;  // The kernel's own limit.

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

// A walk through the file system, as the kernel would make it, except that it goes on past what
// does not exist. std::filesystem::weakly_canonical will not do: it leaves a dangling link
// unresolved.
class Walk {
 public:
  // Goes on from where it stands. False when the file system cannot tell.
  bool follow(const fs::path& path) {
    // An absolute link target starts again from the root; a relative one goes on from the
    // directory that holds the link.
    if (path.is_absolute()) position_ = "/";
    for (const fs::path& name : path.relative_path()) {
      if (!step(name)) return false;
    }
    return true;
  }

  // Without ".", ".." and links.
  const fs::path& position() const { return position_; }
  bool isLost() const { return isLost_; }
  bool isAt(fs::file_type type) const { return !isLost_ && type_ == type; }
  bool hasTouched(const fs::path& entry) const {
    return position_ == entry || std::find(links_.begin(), links_.end(), entry) != links_.end();
  }

 private:
  bool step(const fs::path& name) {
    // Once lost, a walk stays lost, since isAt is then false. In "/a/missing/../b" the ".." finds
    // no directory to leave, so even an existing "/a/b" counts as unreachable. A missing last name
    // alone does not make the walk lost.
    isLost_ = !isAt(fs::file_type::directory);
    if (name.empty() || name == ".") return true;
    if (name == "..") {
      position_ = position_.parent_path();
      return true;
    }

    std::error_code error;
    const fs::file_status status = fs::symlink_status(position_ /= name, error);
    if (!fs::is_symlink(status)) {
      type_ = status.type();
      // A missing name has a known status and passes; other errors, such as a denied search, give
      // none and end the walk.
      return fs::status_known(status);
    }
    links_.push_back(position_);
    // Relative targets count from the link's directory: "/a/b" leading to "../c" goes back to "/a"
    // and ends at "/c".
    position_ = position_.parent_path();
    const fs::path target = fs::read_symlink(links_.back(), error);
    return !error && links_.size() <= kMaxLinks && follow(target);
  }

  fs::path position_;
  fs::file_type type_ = fs::file_type::directory;
  bool isLost_ = false;  // It went on from something that is no directory.
  std::vector<fs::path> links_;
};

// Splitting a path costs a hundred times its size, so the length is judged first.
bool isWellFormed(const std::string& path) {
  // PATH_MAX includes the terminating null, hence the strict comparison. A null inside the text
  // would make system calls see a shorter path than the one judged here.
  return !path.empty() && path.size() < PATH_MAX && path.front() == '/' &&
         path.find('\0') == std::string::npos;
}

// Expects a resolved path. Whole names are compared, so "/home/brelvok2" is not inside
// "/home/brelvok", but a root is inside itself. A malformed root matches nothing.
bool isInside(const fs::path& path, const std::vector<std::string>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const std::string& given) {
    Walk walk;
    if (!isWellFormed(given) || !walk.follow(given)) return false;
    const fs::path& root = walk.position();
    return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
  });
}

}  // namespace

std::vector<std::string> defaultFileRoots() {
  return {"/home/brelvok", "/brelvok/data/brelvok_slam"};
}

std::optional<Place> locate(const std::string& path, const std::vector<std::string>& roots) {
  if (!isWellFormed(path)) return std::nullopt;
  const size_t nameAt = path.rfind('/') + 1;
  const std::string name = path.substr(nameAt);

  Walk walk;
  Place place;
  // The slash stays on the directory part and yields an empty last name, whose step notices when
  // the part before it is no directory.
  if (!walk.follow(path.substr(0, nameAt))) return std::nullopt;
  place.entry = walk.position() / name;
  place.hasParentDirectory = walk.isAt(fs::file_type::directory);

  if (!walk.follow(name) || !isInside(walk.position(), roots)) return std::nullopt;
  place.target = walk.position();
  place.isReachable = !walk.isLost();
  place.isDirectory = walk.isAt(fs::file_type::directory);
  place.isRegularFile = walk.isAt(fs::file_type::regular);
  return place;
}

// A root named without a final slash is refused by that root: the entry "/home/brelvok" has the
// parent "/home".
std::optional<Place> locateEntry(const std::string& path, const std::vector<std::string>& roots) {
  auto place = locate(path, roots);
  if (place && !isInside(place->entry.parent_path(), roots)) return std::nullopt;
  return place;
}

bool dirWhiteListCheck(const std::string& path, const std::vector<std::string>& roots) {
  return locate(path, roots).has_value();
}

// The link's text is tried from both directories, as a relative one changes its meaning when
// moved. If "/a/x" holds "y" and replaces "/b/y", it would lead to itself. A walk that fails still
// counts for what it touched.
bool wouldReplaceItsTarget(const Place& from, const Place& to) {
  std::error_code notALink;
  const fs::path text = fs::read_symlink(from.entry, notALink);
  if (notALink || from.entry == to.entry) return false;
  const auto leadsThere = [&](const Place& link) {
    Walk walk;
    walk.follow(link.entry.parent_path() / text);
    return walk.hasTouched(to.entry);
  };
  return leadsThere(from) || leadsThere(to);
}

std::string extensionOf(const fs::path& path) { return path.extension(); }

// The match is exact, with dot and case, so ".TXT" or no extension allows nothing. Ask for one
// flag at a time, as any shared bit is enough.
bool allows(std::string_view extension, Access access) {
  for (const auto& [known, allowed] : kAccessByExtension) {
    if (known == extension) return (allowed & access) != 0;
  }
  return false;
}

}  // namespace brelvok::robot::slam
