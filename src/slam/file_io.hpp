// All reading and writing of the file service. Nothing here follows a link, in any component: one
// that has appeared since the place was judged makes the operation fail.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slam/white_list.hpp"

namespace brelvok::robot::slam {

// Files of this size or more are not read.
constexpr size_t kFileSizeLimit = size_t{1} << 31;

enum class ReadResult { kDone, kFailed, kTooLarge };

// Hands the file to `take` in blocks of `blockSize` bytes, the last one shorter. An empty file has
// no blocks, and with a `blockSize` of 0 the file is only opened. `take` may move from the block.
ReadResult readBlocks(const Place& place, size_t blockSize,
                      const std::function<void(std::string&)>& take);

// Takes the next piece of a file's content.
using Append = std::function<void(std::string_view)>;

// Whether writes begin with an unnamed file where the system offers them. Tests clear it to take
// the way of systems that do not.
extern std::atomic<bool> useUnnamedFiles;

// Replaces the place's target with what `produce` appends, or creates it, unless the system could
// not get there by the path. Whatever fails, the old file stays whole and nothing else is left
// behind, unless the process is killed: then its hidden file stays until the first write of a later
// process into that directory. `produce` runs to its end also when the file cannot be written, and
// calls the write off by returning false.
bool replaceFile(const Place& place, const std::function<bool(const Append&)>& produce);

// Both act on a link itself.
bool renameEntry(const Place& from, const Place& to);
bool removeEntry(const Place& place);

// The names of the directory's regular files and of its links to one. Empty on failure.
std::optional<std::vector<std::string>> listFiles(const Place& place);

}  // namespace brelvok::robot::slam
