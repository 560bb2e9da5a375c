// Whole-file operations.
#include "brelvok/robot/slam/file_process.hpp"

#include <unistd.h>

#include <cstdio>

#include "slam/file_io.hpp"
#include "slam/file_replies.hpp"
#include "slam/json_text.hpp"
#include "slam/white_list.hpp"

namespace brelvok::robot::slam {

namespace fs = std::filesystem;

bool FileProcess::fileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool FileProcess::flieGet(const std::string& path, std::string& out) {
  if (!dirWhiteListCheck(path, roots)) return refuseIllegalPath(out);
  if (!fileExists(path) || !allows(extensionOf(path), kReadWhole)) return refuse(out);

  std::string content;
  const ReadResult result =
      readBlocks(path, kFileSizeLimit, [&](std::string& whole) { content = std::move(whole); });
  if (result == ReadResult::kTooLarge) {
    logError(kBufferSizeText);
    return refuse(out, kBadSizeText);
  }
  if (result == ReadResult::kFailed) {
    logError("The file does not exist.");
    return refuse(out, "The file does not exist.");
  }
  out = replyText(true, error::kNone, "File get successful.",
                  [&](JsonWriter& data) { putBytes(data, "content", content); });
  return true;
}

bool FileProcess::flieWrite(const std::string& path, const std::string& content, std::string& out) {
  if (!dirWhiteListCheck(path, roots)) return refuseIllegalPath(out);
  if (!hasParentDirectory(path) || !allows(extensionOf(path), kWriteWhole)) return refuse(out);
  const bool isWritten = replaceFile(path, [&](const Append& append) {
    append(content);
    return true;
  });
  return isWritten ? accept(out, kFileWrittenText) : refuse(out);
}

bool FileProcess::flieRename(const std::string& oldPath, const std::string& newPath,
                             std::string& out) {
  if (!entryWhiteListCheck(oldPath, roots) || !entryWhiteListCheck(newPath, roots)) {
    return refuseIllegalPath(out);
  }
  const std::string extension = extensionOf(oldPath);
  if (!fileExists(oldPath) || extension != extensionOf(newPath) ||
      !allows(extension, kRenameOrDelete)) {
    return refuse(out);
  }
  if (std::rename(oldPath.c_str(), newPath.c_str()) != 0) {
    logError("File rename failed.");
    return refuse(out);
  }
  return accept(out, "File rename successful.");
}

bool FileProcess::fileDelete(const std::string& path, std::string& out) {
  if (!entryWhiteListCheck(path, roots)) return refuseIllegalPath(out);
  if (!fileExists(path) || !allows(extensionOf(path), kRenameOrDelete)) return refuse(out);
  return unlink(path.c_str()) == 0 ? accept(out, "File delete successful.") : refuse(out);
}

bool FileProcess::flieQuery(const std::string& directory, const std::string& extension,
                            std::string& out) {
  if (!dirWhiteListCheck(directory, roots)) return refuseIllegalPath(out);
  if (!isDirectory(directory) || !allows(extension, kList)) return refuse(out);

  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    const fs::path& path = entry->path();
    if (extensionOf(path) == extension && fileExists(path)) paths.push_back(path);
  }
  if (error) return refuse(out);
  out = flieQueryFeedbackStr(true, error::kNone, "File query successful.", paths);
  return true;
}

std::string FileProcess::flieQueryFeedbackStr(bool succeed, int errorCode, const std::string& info,
                                              const std::vector<fs::path>& paths) {
  return replyText(succeed, errorCode, info, [&](JsonWriter& data) {
    data.Key("paths");
    data.StartArray();
    for (const fs::path& path : paths) data.String(path.c_str());
    data.EndArray();
  });
}

}  // namespace brelvok::robot::slam
