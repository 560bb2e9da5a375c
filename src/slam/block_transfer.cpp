// Large files and point clouds in numbered blocks. A transfer holds its blocks and never a second
// copy of the file.
#include "brelvok/robot/slam/file_process.hpp"
#include "slam/base64.hpp"
#include "slam/file_io.hpp"
#include "slam/file_replies.hpp"
#include "slam/json_text.hpp"
#include "slam/white_list.hpp"

// Ends or abandons a transfer. Every field returns to its default except the block size, which is
// a setting that outlives single transfers. Because a whole fresh object is assigned, a field
// added later is reset too.
void fileDataInfo::initDataInfo() {
  fileDataInfo idle;
  idle.blockSizeKB = blockSizeKB;
  *this = std::move(idle);
}

namespace brelvok::robot::slam {
namespace {

constexpr int kMaxBlockSizeKB = 2'097'151;

constexpr char kBadExtension[] = "Extension is invalid.";
constexpr char kBadBlockNumber[] = "Block num is invalid.";
constexpr char kMissingBlock[] = "Missing data block content.";
constexpr char kOccupied[] = "The file is occupied.";
constexpr char kBlockReceived[] = "Successfully received data block.";

// Gives 0 for a size out of range: 512 becomes 524288, while -1, 0 and 2097152 all become 0.
size_t blockSizeInBytes(int blockSizeKB) {
  return blockSizeKB > 0 && blockSizeKB <= kMaxBlockSizeKB ? size_t{1024} * blockSizeKB : 0;
}

}  // namespace

// All that tells the two kinds of transfer apart.
struct FileProcess::BlockFormat {
  // When set, blocks are Base64 text on the client's side: startRead encodes them and assemble
  // decodes them. Otherwise they pass through unchanged.
  bool isBase64;
  Access readAccess;
  Access writeAccess;
  const char* cannotRead;
  const char* badSize;
  const char* blockServed;
  const char* noDirectory;
  const char* fileWritten;
};

const FileProcess::BlockFormat FileProcess::kLargeFile = {
    /*isBase64=*/false,
    kReadBlocks,
    kWriteBlocks,
    /*cannotRead=*/kOccupied,
    /*badSize=*/kBadSizeText,
    /*blockServed=*/"Successfully get block data.",
    /*noDirectory=*/"The directory does not exist.",
    /*fileWritten=*/kFileWrittenText,
};

// The last block is acknowledged with the same text as the others, so the text alone does not tell
// a client that the file is complete.
const FileProcess::BlockFormat FileProcess::kPointCloud = {
    /*isBase64=*/true,
    kTransferBase64,
    kTransferBase64,
    /*cannotRead=*/"Failed to open file.",
    /*badSize=*/kBufferSizeText,
    /*blockServed=*/"Successfully get pcd block data.",
    /*noDirectory=*/kNoSuchPlaceText,
    /*fileWritten=*/kBlockReceived,
};

bool FileProcess::bigFileGet(const std::string& path, std::string& out, int blockNum) {
  return getBlock(kLargeFile, path, out, blockNum);
}

bool FileProcess::pcdGet(const std::string& path, std::string& out, int blockNum) {
  return getBlock(kPointCloud, path, out, blockNum);
}

bool FileProcess::bigFileWrite(const std::string& path, std::string& out, int blockCur,
                               int blockSum, std::string content) {
  return putBlock(kLargeFile, path, out, blockCur, blockSum, std::move(content));
}

bool FileProcess::pcdWrite(const std::string& path, std::string& out, int blockCur, int blockSum,
                           std::string content) {
  return putBlock(kPointCloud, path, out, blockCur, blockSum, std::move(content));
}

bool FileProcess::getBlock(const BlockFormat& format, const std::string& path, std::string& out,
                           int blockNum) {
  // The path is checked for every block, even when the blocks are already in memory.
  const auto place = locate(path, roots);
  if (!place) return refuseIllegalPath(out);
  if (!place->isRegularFile) return refuse(out, "File does not exist.");
  if (!allows(extensionOf(path), format.readAccess)) return refuse(out, kBadExtension);
  // The first request for a path reads and splits the whole file, and later ones are served from
  // memory, so changes on disk in between are not seen. There is one dataInfo, so a request for
  // another path drops the transfer in progress.
  if (path != dataInfo.fileName) {
    if (!startRead(format, *place, out)) return false;
    // Set only after a successful read, or the next request would take the failed one for a file
    // already held.
    dataInfo.fileName = path;
  }
  // Blocks count from 1: of three blocks, 1 to 3 are served, 0 and 4 refused. A refusal keeps the
  // transfer.
  if (blockNum < 1 || static_cast<size_t>(blockNum) > dataInfo.blocks.size()) {
    return refuse(out, kBadBlockNumber);
  }

  out = getPcdFeedbackStr(true, error::kNone, format.blockServed, dataInfo.blockSum, blockNum,
                          dataInfo.blocks[blockNum - 1]);
  // Serving the last block frees them all, whether or not the earlier ones were fetched. Asking
  // for one again reads the file anew.
  if (blockNum == dataInfo.blockSum) dataInfo.initDataInfo();
  return true;
}

bool FileProcess::startRead(const BlockFormat& format, const Place& place, std::string& out) {
  dataInfo.initDataInfo();
  std::vector<std::string> blocks;
  const ReadResult result =
      readBlocks(place, blockSizeInBytes(dataInfo.blockSizeKB), [&](std::string& block) {
        // Each block is encoded alone: 1024 bytes become 1368 characters, the last two of them
        // padding.
        blocks.push_back(format.isBase64 ? encodeBase64(block) : std::move(block));
      });
  if (result == ReadResult::kFailed) return refuse(out, format.cannotRead);
  // With no blocks, blockSum would be 0 and no block number could ever be served.
  if (result == ReadResult::kTooLarge || blocks.empty()) {
    logError(kBufferSizeText);
    return refuse(out, format.badSize);
  }
  dataInfo.blockSum = static_cast<int>(blocks.size());
  dataInfo.blocks = std::move(blocks);
  return true;
}

bool FileProcess::putBlock(const BlockFormat& format, const std::string& path, std::string& out,
                           int blockCur, int blockSum, std::string content) {
  const auto place = locate(path, roots);
  if (!place) return refuseIllegalPath(out);
  // A place that the system cannot get to would be refused only at the last block.
  if (!place->hasParentDirectory || !place->isReachable) return refuse(out, format.noDirectory);
  if (!allows(extensionOf(path), format.writeAccess)) return refuse(out, kBadExtension);
  // The block numbered blockSum starts the assembly, so it must come last, while the others may
  // come in any order. If 3 of 3 arrives before 2, the answer is a missing block. After 2 is sent,
  // 3 has to be sent again.
  const bool isLast = blockCur == blockSum;
  // With a negative sum, the loop in assemble would not run and the file would be replaced by an
  // empty one. Block 0 of 0 does pass, and writes an empty file.
  if (isLast && blockSum < 0) return refuse(out, kBadBlockNumber);

  // Path and sum together identify a transfer. A change in either discards the blocks collected so
  // far.
  if (path != dataInfo.fileName || blockSum != dataInfo.blockSum) {
    dataInfo.initDataInfo();
    dataInfo.fileName = path;
    dataInfo.blockSum = blockSum;
  }
  // A repeated number replaces the earlier content, so a block can be sent again.
  dataInfo.received[blockCur] = std::move(content);
  return isLast ? assemble(format, *place, out) : accept(out, kBlockReceived);
}

// A failure keeps the blocks, so that the client need only repeat what was wrong and the last one.
bool FileProcess::assemble(const BlockFormat& format, const Place& place, std::string& out) {
  // Tells two failures apart: if it is still null after a failed write, the file was at fault and
  // not a block.
  const char* badBlock = nullptr;
  const bool isWritten = replaceFile(place, [&](const Append& append) {
    std::string decoded;
    for (int index = 0; index < dataInfo.blockSum; ++index) {
      const auto block = dataInfo.received.find(index + 1);
      if (block == dataInfo.received.end()) {
        logError("Map key not found!");
        logError(kMissingBlock, "blockNum: ", index + 1);
        badBlock = kMissingBlock;
      } else if (format.isBase64) {
        badBlock = decodeBase64(block->second, decoded);
      }
      if (badBlock != nullptr) return false;
      append(format.isBase64 ? decoded : block->second);
    }
    return true;
  });
  if (!isWritten) return refuse(out, badBlock != nullptr ? badBlock : kOccupied);
  dataInfo.initDataInfo();
  return accept(out, format.fileWritten);
}

bool FileProcess::splitBufferToStrings(const std::vector<char>& buffer, unsigned long blockSize,
                                       std::vector<std::string>& out) {
  // A block size of 0 would never shorten `rest`, and the loop below would not end. `out` is
  // untouched on this path.
  if (blockSize == 0 || buffer.empty()) {
    logError(kBufferSizeText);
    return false;
  }
  out.clear();
  for (std::string_view rest(buffer.data(), buffer.size()); !rest.empty();) {
    // substr stops at the end, so 2500 bytes in blocks of 1000 give 1000, 1000 and 500, each
    // encoded with its own padding.
    const std::string_view block = rest.substr(0, blockSize);
    out.push_back(encodeBase64(block));
    rest.remove_prefix(block.size());
  }
  return true;
}

// Serves large files as well as point clouds, so `data` may be raw file bytes and is written
// through putBytes.
std::string FileProcess::getPcdFeedbackStr(bool succeed, int errorCode, const std::string& info,
                                           int blockSum, int blockCur, const std::string& data) {
  return replyText(succeed, errorCode, info, [&](JsonWriter& writer) {
    put(writer, "blockSum", blockSum);
    put(writer, "blockCur", blockCur);
    putBytes(writer, "data", data);
  });
}

}  // namespace brelvok::robot::slam
