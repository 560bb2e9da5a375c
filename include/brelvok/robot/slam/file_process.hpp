// The file service: whole files and block transfers inside the white-listed directory trees.
//
// Any number of threads may run the whole-file operations. The block operations share one transfer
// state, so only one of them may run at a time.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The one block transfer that is in progress, a read or a write.
struct fileDataInfo {
  // Ends the transfer and releases its memory.
  void initDataInfo();

  // As the request gave it. No white-listed path can equal the idle value.
  std::string fileName = "admin";
  int blockSum = 0;
  // Set by the host: 1 to 2,097,151. With any other value every new read fails.
  int blockSizeKB = 0;
  std::vector<std::string> blocks;
  std::map<int, std::string> received;
};

namespace brelvok::robot::slam {

struct Place;

// "/home/brelvok" and "/brelvok/data/brelvok_slam".
std::vector<std::string> defaultFileRoots();

// True when `path` is absolute, shorter than PATH_MAX and, with all its links resolved, lies in one
// of the roots.
bool dirWhiteListCheck(const std::string& path,
                       const std::vector<std::string>& roots = defaultFileRoots());

// The operations that take `out` replace it with their reply and return true on success. A write
// either replaces the whole file or leaves it untouched.
class FileProcess {
 public:
  bool flieGet(const std::string& path, std::string& out);
  bool flieWrite(const std::string& path, const std::string& content, std::string& out);
  bool flieRename(const std::string& oldPath, const std::string& newPath, std::string& out);
  bool flieQuery(const std::string& directory, const std::string& extension, std::string& out);
  bool fileDelete(const std::string& path, std::string& out);

  // Blocks count from 1. The first request loads the file, and the last block ends the read.
  bool bigFileGet(const std::string& path, std::string& out, int blockNum);
  bool pcdGet(const std::string& path, std::string& out, int blockNum);

  // The file is written when block `blockSum` arrives and none before it is missing.
  bool bigFileWrite(const std::string& path, std::string& out, int blockCur, int blockSum,
                    std::string content);
  bool pcdWrite(const std::string& path, std::string& out, int blockCur, int blockSum,
                std::string content);

  // True for a regular file, links followed.
  static bool fileExists(const std::string& path);

  // Replaces `out` with the base64 blocks of `buffer`. False when either size is 0.
  static bool splitBufferToStrings(const std::vector<char>& buffer, unsigned long blockSize,
                                   std::vector<std::string>& out);

  static std::string flieQueryFeedbackStr(bool succeed, int errorCode, const std::string& info,
                                          const std::vector<std::filesystem::path>& paths);
  static std::string getPcdFeedbackStr(bool succeed, int errorCode, const std::string& info,
                                       int blockSum, int blockCur, const std::string& data);

  fileDataInfo dataInfo;
  // Only tests and the example host change this.
  std::vector<std::string> roots = defaultFileRoots();

 private:
  struct BlockFormat;
  static const BlockFormat kLargeFile;
  static const BlockFormat kPointCloud;

  bool getBlock(const BlockFormat& format, const std::string& path, std::string& out, int blockNum);
  bool startRead(const BlockFormat& format, const Place& place, std::string& out);
  bool putBlock(const BlockFormat& format, const std::string& path, std::string& out, int blockCur,
                int blockSum, std::string content);
  bool assemble(const BlockFormat& format, const Place& place, std::string& out);
};

}  // namespace brelvok::robot::slam
