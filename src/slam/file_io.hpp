// All reading and writing of the file service.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brelvok::robot::slam {

// Files of this size or more are not read.
constexpr size_t kFileSizeLimit = size_t{1} << 31;

enum class ReadResult { kDone, kFailed, kTooLarge };

// Hands the file to `take` in blocks of `blockSize` bytes, the last one shorter. An empty file has
// no blocks, and with a `blockSize` of 0 the file is only opened. `take` may move from the block.
ReadResult readBlocks(const std::string& path, size_t blockSize,
                      const std::function<void(std::string&)>& take);

// Takes the next piece of a file's content.
using Append = std::function<void(std::string_view)>;

// Replaces the file that `path` leads to with what `produce` appends, or creates it. Whatever
// fails, the old file stays whole and nothing else is left behind. `produce` runs to its end also
// when the file cannot be written, and calls the write off by returning false.
bool replaceFile(const std::string& path, const std::function<bool(const Append&)>& produce);

}  // namespace brelvok::robot::slam
