// Whole-file operations.
#include "brelvok/robot/slam/file_process.hpp"

#include "slam/file_io.hpp"
#include "slam/file_replies.hpp"
#include "slam/json_text.hpp"
#include "slam/white_list.hpp"

namespace brelvok::robot::slam {

namespace fs = std::filesystem;

// The error_code overload does not throw: a path that is missing or cannot be examined gives
// false, just as a directory does. Links are followed, so a link to a regular file counts as one.
bool FileProcess::fileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool FileProcess::flieGet(const std::string& path, std::string& out) {
  const auto place = locate(path, roots);
  if (!place) return refuseIllegalPath(out);
  if (!place->isRegularFile || !allows(extensionOf(path), kReadWhole)) return refuse(out);

  // The block size equals the size limit, and files that large are not read, so whatever is read
  // fits in one block: the callback runs once and can move the string out. For an empty file it
  // does not run, and the reply carries an empty "content".
  std::string content;
  const ReadResult result =
      readBlocks(*place, kFileSizeLimit, [&](std::string& whole) { content = std::move(whole); });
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
  const auto place = locate(path, roots);
  if (!place) return refuseIllegalPath(out);
  // Asks for a parent directory and not for a regular file, because the target may not exist yet
  // and replaceFile can create it.
  if (!place->hasParentDirectory || !allows(extensionOf(path), kWriteWhole)) return refuse(out);
  const bool isWritten = replaceFile(*place, [&](const Append& append) {
    append(content);
    return true;
  });
  return isWritten ? accept(out, kFileWrittenText) : refuse(out);
}

bool FileProcess::flieRename(const std::string& oldPath, const std::string& newPath,
                             std::string& out) {
  const auto from = locateEntry(oldPath, roots);
  const auto to = locateEntry(newPath, roots);
  if (!from || !to) return refuseIllegalPath(out);
  // The extensions must be equal, so one allows() check covers both names: a.txt to b.txt goes on
  // to that check, a.txt to b.json is refused.
  const std::string extension = extensionOf(oldPath);
  if (!from->isRegularFile || extension != extensionOf(newPath) ||
      !allows(extension, kRenameOrDelete)) {
    return refuse(out);
  }
  // Evaluated from left to right, so the rename is attempted only after both checks of the target
  // have passed.
  if (!to->hasParentDirectory || wouldReplaceItsTarget(*from, *to) || !renameEntry(*from, *to)) {
    logError("File rename failed.");
    return refuse(out);
  }
  return accept(out, "File rename successful.");
}

bool FileProcess::fileDelete(const std::string& path, std::string& out) {
  const auto place = locateEntry(path, roots);
  if (!place) return refuseIllegalPath(out);
  if (!place->isRegularFile || !allows(extensionOf(path), kRenameOrDelete)) return refuse(out);
  return removeEntry(*place) ? accept(out, "File delete successful.") : refuse(out);
}

bool FileProcess::flieQuery(const std::string& directory, const std::string& extension,
                            std::string& out) {
  const auto place = locate(directory, roots);
  if (!place) return refuseIllegalPath(out);
  if (!place->isDirectory || !allows(extension, kList)) return refuse(out);
  // An empty optional is a failure, while an empty list is a valid answer and gives a successful
  // reply without paths.
  const auto names = listFiles(*place);
  if (!names) return refuse(out);

  std::vector<fs::path> paths;
  for (const std::string& name : *names) {
    // listFiles gives bare names, so the directory is put back as the caller spelled it: "maps"
    // and "a.txt" give "maps/a.txt".
    if (extensionOf(name) == extension) paths.push_back(fs::path(directory) / name);
  }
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
