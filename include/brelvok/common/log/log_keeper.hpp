// The files of one file store: the live file, and its predecessors "<live>.1" (the most recent) to
// "<live>.<fileNumber - 1>". One thread at a time. Failures are printed to standard output.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "brelvok/common/filesystem/file.hpp"
#include "brelvok/common/log/log_policy.hpp"

namespace brelvok::common {

class LogKeeper {
 public:
  // Creates the directory. The first Append opens the file.
  explicit LogKeeper(LogStorePolicyPtr storePolicy);

  // Returns once `text` is on the device, and then rotates the file if it has reached its size and
  // `rotate` allows it. False only when opening or writing failed.
  bool Append(const std::string& text, bool rotate);
  // The same, for a caller that will try again: `written` counts the bytes that reached the file.
  bool Append(const std::string& text, bool rotate, int64_t& written);

  LogStorePolicyPtr GetStorePolicy() const { return storePolicy_; }

 private:
  // Opens the live file, also again when the one that is open no longer carries its name.
  void OpenFile();
  bool IsLiveFileOpen() const;
  void AppendFile(const std::string& text, int64_t& written);
  void CloseFile();
  void CheckFileSize();
  // Other processes may write and rotate these files too. Says whether the live file that this
  // keeper wrote to is this process's to rotate: not while another holds its rotation lock, not
  // once it has lost the live name, and not when `lock`, a descriptor of the live file that the
  // caller opened for this alone, did not open. If so, `lock` holds the lock until it is closed;
  // where the file system keeps no locks, none is held, and the rotation goes ahead as in a
  // process of its own.
  bool IsOursToRotate(int lock) const;
  // False when it moved no file: the file was not this process's to rotate, or is below its size;
  // the live file then stays open. Otherwise it closes the live file before it moves any.
  bool Rotate();
  std::string MakeRegexExpress() const;

  const LogStorePolicyPtr storePolicy_;
  std::string fileName_;
  std::string directory_;
  File file_;
  std::pair<dev_t, ino_t> openFile_;  // The device and inode of file_ while open.
  int64_t size_ = 0;  // The live file's size when last measured, plus what was written since.
};

using LogKeeperPtr = std::shared_ptr<LogKeeper>;

}  // namespace brelvok::common
