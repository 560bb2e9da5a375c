#include "brelvok/robot/slam/json_parse.hpp"
#include "slam/file_fixture.hpp"

namespace mervick::test {
namespace {

const Reply kReceived = success("Successfully received data block.");
const Reply kBadNumber = fileFailure("Block num is invalid.");
const Reply kMissing = fileFailure("Missing data block content.");

// 2,500 bytes of every value, which make three blocks.
std::string binaryContent() {
  std::string bytes;
  for (int i = 0; i < 2500; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  return bytes;
}

// The name's extension chooses between the point-cloud and the large-file handlers.
class Blocks : public FileTest {
 protected:
  static bool isPcd(const std::string& name) { return fs::path(name).extension() == ".pcd"; }

  Reply get(const std::string& name, int number) {
    return on(isPcd(name) ? "pcdGetFun" : "bigFileGetFun", data / name,
              R"("blockNum":)" + std::to_string(number));
  }
  std::string block(const std::string& name, int number) {
    return JsonParse(get(name, number).text).getJsonBytes("data", "data");
  }
  Reply put(const std::string& name, int number, int count, const std::string& content) {
    return on(isPcd(name) ? "pcdWriteFun" : "bigFileWriteFun", data / name,
              R"("blockCur":)" + std::to_string(number) + R"(,"blockSum":)" +
                  std::to_string(count) + R"(,"content":)" + jsonString(content));
  }
};

TEST_F(Blocks, BinaryFilesSurviveBlocksOutOfOrderRepeatedAndLate) {
  for (const std::string extension : {".pcd", ".png"}) {
    SCOPED_TRACE(extension);
    const std::string source = "source" + extension, copy = "copy" + extension;
    writeFile(data / source, binaryContent());
    const std::string second = block(source, 2), first = block(source, 1), last = block(source, 3);
    EXPECT_EQ(first.size(), isPcd(source) ? 1368u : 1024u);

    EXPECT_EQ(put(copy, 2, 3, first), kReceived);
    EXPECT_EQ(put(copy, 2, 3, second), kReceived);
    EXPECT_EQ(put(copy, 7, 3, "never written"), kReceived);
    robot().startRecording();
    EXPECT_EQ(put(copy, 3, 3, last), kMissing);
    EXPECT_THAT(logLines(),
                ElementsAre("2 Map key not found!", "2 Missing data block content.blockNum: 1",
                            "1 Received file response (1): " + kMissing.text));
    EXPECT_FALSE(fs::exists(data / copy));

    EXPECT_EQ(put(copy, 1, 3, first), kReceived);
    EXPECT_EQ(put(copy, 3, 3, last), isPcd(copy) ? kReceived : success("File write successful."));
    EXPECT_EQ(logLines().back(), std::string("0 File response: success write ") +
                                     (isPcd(copy) ? "pcd" : "big") +
                                     " file data. address:" + data / copy + " blockNum:3");
    EXPECT_EQ(readFile(data / copy), binaryContent());
  }
  EXPECT_EQ(entries().size(), 4u);
}

TEST_F(Blocks, AServedBlockHasItsReplyAndLogLine) {
  writeFile(data / "a.pcd", "A");
  writeFile(data / "a.log", "A\n");
  EXPECT_EQ(get("a.pcd", 1).text,
            R"({"succeed":true,"errorCode":0,"info":"Successfully get pcd block data.",)"
            R"("data":{"blockSum":1,"blockCur":1,"data":"QQ=="}})");
  EXPECT_EQ(get("a.log", 1).text,
            R"({"succeed":true,"errorCode":0,"info":"Successfully get block data.",)"
            R"("data":{"blockSum":1,"blockCur":1,"data":"A\n"}})");
  EXPECT_THAT(
      logLines(),
      ElementsAre(
          "0 File response: success get pcd data. address:" + data / "a.pcd" + " blockNum:1",
          "0 File response: success get big file data. address:" + data / "a.log" + " blockNum:1"));
}

TEST_F(Blocks, AReadIsServedFromMemoryUntilItsLastBlock) {
  writeFile(data / "a.txt", std::string(2048, 'a'));
  for (const int number : {0, -1, 3}) EXPECT_EQ(get("a.txt", number), kBadNumber);
  fs::remove(data / "a.txt");
  EXPECT_EQ(get("a.txt", 1), fileFailure("File does not exist."));
  writeFile(data / "a.txt", "changed");
  EXPECT_EQ(block("a.txt", 2), std::string(1024, 'a'));
  EXPECT_EQ(block("a.txt", 1), "changed");
}

TEST_F(Blocks, ReadFailuresNameTheirCause) {
  const struct {
    std::string extension;
    Reply badSize, cannotRead;
  } kinds[] = {{".txt", fileFailure("Abnormal data size."), fileFailure("The file is occupied.")},
               {".pcd", fileFailure("Buffer size error."), fileFailure("Failed to open file.")}};
  for (const auto& kind : kinds) {
    commands->fileProcess.dataInfo.blockSizeKB = 2097151;
    writeFile(data / ("empty" + kind.extension), "");
    writeFile(data / ("small" + kind.extension), "x");
    hugeFile("huge" + kind.extension);
    unreadableFile("broken" + kind.extension);

    robot().startRecording();
    EXPECT_EQ(get("empty" + kind.extension, 1), kind.badSize);
    EXPECT_EQ(logLines().front(), "2 Buffer size error.");
    EXPECT_EQ(get("huge" + kind.extension, 1), kind.badSize);
    EXPECT_EQ(get("broken" + kind.extension, 1), kind.cannotRead);
    EXPECT_EQ(get("small" + kind.extension, 1).status, 0);
    for (const int blockSizeKB : {0, -1, 2097152}) {
      commands->fileProcess.dataInfo.blockSizeKB = blockSizeKB;
      EXPECT_EQ(get("small" + kind.extension, 1), kind.badSize);
    }
  }
  writeFile(data / "a.yml", "x");
  EXPECT_EQ(get("a.yml", 1), fileFailure("Extension is invalid."));
  EXPECT_EQ(get("missing.yml", 1), fileFailure("File does not exist."));
}

TEST_F(Blocks, AnotherFileOrCountStartsTheTransferOver) {
  writeFile(data / "a.txt", "old");
  put("a.txt", 1, 2, "x");
  EXPECT_EQ(get("a.txt", 1), kBadNumber);
  put("a.txt", 2, 3, "y");
  EXPECT_EQ(put("a.txt", 3, 3, "z"), kMissing);

  put("a.txt", 1, 2, "x");
  put("b.txt", 1, 2, "x");
  EXPECT_EQ(put("a.txt", 2, 2, "y"), kMissing);
  EXPECT_EQ(readFile(data / "a.txt"), "old");
}

TEST_F(Blocks, ANegativeCountChangesNothingAndZeroEmptiesTheFile) {
  for (const char* name : {"a.png", "a.pcd"}) {
    writeFile(data / name, "old");
    put("other.txt", 1, 2, "x");
    EXPECT_EQ(put(name, -1, -1, ""), kBadNumber);
    EXPECT_EQ(readFile(data / name), "old");
    EXPECT_EQ(put("other.txt", 2, 2, "y").status, 0);
    EXPECT_EQ(put(name, 0, 0, "ignored").status, 0);
    EXPECT_EQ(readFile(data / name), "");
  }
}

TEST_F(Blocks, AFailedWriteKeepsTheOldFileAndTheBlocks) {
  for (const std::string name : {"map.png", "map.pcd"}) {
    writeFile(data / name, "old");
    put(name, 1, 2, std::string(400, 'A'));
    {
      const FileSizeLimit fullDisk(100);
      EXPECT_EQ(put(name, 2, 2, ""), fileFailure("The file is occupied."));
    }
    EXPECT_EQ(readFile(data / name), "old");
    EXPECT_EQ(put(name, 2, 2, "").status, 0);
    EXPECT_EQ(fs::file_size(data / name), isPcd(name) ? 300u : 400u);
  }
  EXPECT_THAT(entries(), ElementsAre("map.pcd", "map.png"));
}

TEST_F(Blocks, WriteChecksComeInOrder) {
  EXPECT_EQ(put("missing/a.log", 1, 1, ""), fileFailure("The directory does not exist."));
  EXPECT_EQ(put("missing/a.pcd", 1, 1, ""), kInvalid);
  // The system cannot follow these links, which run through a missing folder, so every block is
  // refused as the missing folder is.
  fs::create_symlink("today/../a.png", data / "lost.png");
  fs::create_symlink("today/../a.pcd", data / "lost.pcd");
  EXPECT_EQ(put("lost.png", 1, 2, ""), fileFailure("The directory does not exist."));
  EXPECT_EQ(put("lost.pcd", 1, 2, ""), kInvalid);
  EXPECT_EQ(put("a.log", 1, 1, ""), fileFailure("Extension is invalid."));

  // The first bad block decides, even before a target that cannot be written.
  fs::create_directory(data / "a.pcd");
  put("a.pcd", 1, 3, "!");
  EXPECT_EQ(put("a.pcd", 3, 3, "QQ"), fileFailure("Invalid Base64 character"));
  put("a.pcd", 1, 3, "");
  EXPECT_EQ(put("a.pcd", 3, 3, "QQ"), kMissing);
  put("a.pcd", 2, 3, "");
  EXPECT_EQ(put("a.pcd", 3, 3, "QQ"), fileFailure("Invalid Base64 input length"));
  EXPECT_EQ(put("a.pcd", 3, 3, "QQ=="), fileFailure("The file is occupied."));
}

TEST_F(Blocks, PaddingIsSkippedWhereverItStands) {
  const std::pair<const char*, const char*> cases[] = {{"Q=Q=", "A"},
                                                       {"QUJD", "ABC"},
                                                       {"QUJDRA==", "ABCD"},
                                                       {"QU=JDREU", "ABCDE"},
                                                       {"+/+/", "\xfb\xff\xbf"}};
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(put("a.pcd", 1, 1, text), kReceived);
    EXPECT_EQ(readFile(data / "a.pcd"), bytes);
  }
  for (const std::string& text :
       Strings{"Q!==", "QUJ\xc3", "QUJD\n", std::string("QUJD\0AAA", 8)}) {
    EXPECT_EQ(put("a.pcd", 1, 1, text), fileFailure("Invalid Base64 character"));
  }
}

TEST(SplitBuffer, EncodesEachBlockWithItsOwnPadding) {
  Strings blocks{"old"};
  EXPECT_FALSE(FileProcess::splitBufferToStrings({}, 2, blocks));
  EXPECT_FALSE(FileProcess::splitBufferToStrings({'A'}, 0, blocks));
  EXPECT_THAT(blocks, ElementsAre("old"));
  EXPECT_TRUE(FileProcess::splitBufferToStrings({'A', 'B', '\xff'}, 2, blocks));
  EXPECT_THAT(blocks, ElementsAre("QUI=", "/w=="));
}

}  // namespace
}  // namespace mervick::test
