// The handlers of the file service. Each reads its keys and leaves the work to FileProcess.
#include "brelvok/robot/slam/command_fun.hpp"
#include "slam/command_frame.hpp"

namespace brelvok::robot::slam {
namespace {

// Each handler uses the fields that its keys name.
struct FileRequest {
  std::string address;
  std::string argument;  // "params", "content", "newAddress" or "extension".
  int blockNum = 0;      // "blockNum" or "blockCur".
  int blockSum = 0;
};

using ReadKeys = void (*)(const JsonParse&, FileRequest&);

void noMoreKeys(const JsonParse&, FileRequest&) {}

void readParams(const JsonParse& json, FileRequest& request) {
  request.argument = json.getJsonBytes("data", "params");
}

void readNewAddress(const JsonParse& json, FileRequest& request) {
  request.argument = json.getJsonValue<std::string>("data", "newAddress");
}

void readExtension(const JsonParse& json, FileRequest& request) {
  request.argument = json.getJsonValue<std::string>("data", "extension");
}

void readBlockNum(const JsonParse& json, FileRequest& request) {
  request.blockNum = json.getJsonValue<int>("data", "blockNum");
}

void readBlock(const JsonParse& json, FileRequest& request) {
  request.blockNum = json.getJsonValue<int>("data", "blockCur");
  request.blockSum = json.getJsonValue<int>("data", "blockSum");
  request.argument = json.getJsonBytes("data", "content");
}

bool read(const std::string& in, ReadKeys readKeys, FileRequest& request) {
  return readRequest(in, [&](const JsonParse& json) {
    request.address = json.getJsonValue<std::string>("data", "address");
    readKeys(json, request);
  });
}

int logged(int status, const std::string& reply) {
  recordResponseLog("file", status == error::kNone ? 0 : 1, reply);
  return status;
}

// A block's reply is too large for the log, so those handlers log `successLine` in its place.
template <typename Work>
int serve(const std::string& in, std::string& out, ReadKeys readKeys, Work work,
          const char* successLine = nullptr) {
  FileRequest request;
  if (!read(in, readKeys, request)) {
    return logged(replyFailure(out, error::kBadRequest, kUnreadableText), out);
  }
  if (!work(request)) return logged(error::kFile, out);
  if (successLine == nullptr) return logged(error::kNone, out);
  logInfo(successLine, " address:", request.address, " blockNum:", request.blockNum);
  return error::kNone;
}

}  // namespace

int CommandFun::fileGetFun(const std::string& in, std::string& out, int) {
  return serve(in, out, noMoreKeys,
               [&](FileRequest& file) { return fileProcess.flieGet(file.address, out); });
}

int CommandFun::fileWriteFun(const std::string& in, std::string& out, int) {
  return serve(in, out, readParams, [&](FileRequest& file) {
    return fileProcess.flieWrite(file.address, file.argument, out);
  });
}

int CommandFun::fileRenameFun(const std::string& in, std::string& out, int) {
  return serve(in, out, readNewAddress, [&](FileRequest& file) {
    return fileProcess.flieRename(file.address, file.argument, out);
  });
}

int CommandFun::fileQueryFun(const std::string& in, std::string& out, int) {
  return serve(in, out, readExtension, [&](FileRequest& directory) {
    return fileProcess.flieQuery(directory.address, directory.argument, out);
  });
}

int CommandFun::fileDeleteFun(const std::string& in, std::string& out, int) {
  return serve(in, out, noMoreKeys,
               [&](FileRequest& file) { return fileProcess.fileDelete(file.address, out); });
}

int CommandFun::parameterSetFun(const std::string& in, std::string& out, int) {
  FileRequest file;
  if (!read(in, readParams, file)) {
    constexpr char kUnreadable[] = "Json data parsing error. Parameter file write failed.";
    return logged(replyFailure(out, error::kBadRequest, kUnreadable), out);
  }
  if (!fileProcess.flieWrite(file.address, file.argument, out)) {
    return logged(error::kParameters, out);
  }
  if (!operateControl.reloadControllerParameter()) {
    replyFailure(out, error::kParameters, "Reload controller parameter failed.");
    return logged(kCollaboratorFailed, out);
  }
  return logged(replySuccess(out, "Parameter file write success."), out);
}

int CommandFun::bigFileGetFun(const std::string& in, std::string& out, int) {
  const auto work = [&](FileRequest& block) {
    return fileProcess.bigFileGet(block.address, out, block.blockNum);
  };
  return serve(in, out, readBlockNum, work, "File response: success get big file data.");
}

int CommandFun::pcdGetFun(const std::string& in, std::string& out, int) {
  const auto work = [&](FileRequest& block) {
    return fileProcess.pcdGet(block.address, out, block.blockNum);
  };
  return serve(in, out, readBlockNum, work, "File response: success get pcd data.");
}

int CommandFun::bigFileWriteFun(const std::string& in, std::string& out, int) {
  const auto work = [&](FileRequest& block) {
    return fileProcess.bigFileWrite(block.address, out, block.blockNum, block.blockSum,
                                    std::move(block.argument));
  };
  return serve(in, out, readBlock, work, "File response: success write big file data.");
}

int CommandFun::pcdWriteFun(const std::string& in, std::string& out, int) {
  const auto work = [&](FileRequest& block) {
    return fileProcess.pcdWrite(block.address, out, block.blockNum, block.blockSum,
                                std::move(block.argument));
  };
  return serve(in, out, readBlock, work, "File response: success write pcd file data.");
}

}  // namespace brelvok::robot::slam
