// Formats log lines and hands them to a store. Any number of threads may log at once, also from
// destructors that run at process exit. GetLogger, in log.hpp, hands the loggers out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "brelvok/common/log/log_decl.hpp"

namespace brelvok::common {

class LogStore;

class Logger {
 public:
  // Without a store the logger writes nothing.
  Logger(LogLevelCode level, std::shared_ptr<LogStore> store);

  // Writes "[time] [LEVEL] [pid] [tid] " and then the values, with nothing between them, as a
  // stream in fixed notation with six decimals would. A line above the logger's level costs two
  // comparisons. Throws CommonException for a level that passes this test but has no word.
  template <typename... Values>
  void Log(LogLevelCode level, Values&&... values) {
    if (level > level_ || isSilent_) return;
    std::string line = LogBegin(level);
    LogPend(line, std::forward<Values>(values)...);
    LogEnd(line);
  }

  // Waits for the lines that are on their way, and lets go of the store. Log may still be called.
  void Silence();

  // For a forked child: forgets the threads of the parent that were on their way with a line.
  void AfterForkInChild();

  // Around every fork: BeforeAnyFork waits for the threads that are working out the time of a line
  // and holds back others, until AfterAnyFork, which both processes call.
  static void BeforeAnyFork();
  static void AfterAnyFork(bool isChild);

 private:
  template <typename T, typename... Candidates>
  static constexpr bool kIsOneOf = (std::is_same_v<T, Candidates> || ...);

  template <typename T>
  static constexpr bool kIsText =
      kIsOneOf<T, char, char*, const char*, std::string, std::string_view>;

  template <typename T>
  static constexpr bool kIsNumber =
      kIsOneOf<T, bool, short, unsigned short, int, unsigned, long, unsigned long, long long,
               unsigned long long, float, double>;

  static std::string LogBegin(LogLevelCode level);

  // A stream costs more than all the rest of a line, so texts and numbers go without one. Any other
  // value may be a manipulator, and takes the whole line through a stream.
  template <typename... Values>
  static void LogPend(std::string& line, Values&&... values) {
    line += ' ';
    if constexpr (((kIsText<std::decay_t<Values>> || kIsNumber<std::decay_t<Values>>)&&...)) {
      (AppendValue<std::decay_t<Values>>(line, values), ...);
    } else {
      std::ostringstream stream = MakeStream();
      (stream << ... << std::forward<Values>(values));
      line += stream.str();
    }
  }

  void LogEnd(std::string& line);

  template <typename T, typename Value>
  static void AppendValue(std::string& line, const Value& value) {
    if constexpr (std::is_pointer_v<T>) {
      AppendText(line, value);
    } else if constexpr (kIsText<T>) {
      line += value;
    } else if constexpr (std::is_floating_point_v<T>) {
      AppendNumber(line, static_cast<double>(value));
    } else if constexpr (std::is_signed_v<T>) {
      AppendNumber(line, static_cast<int64_t>(value));
    } else {
      AppendNumber(line, static_cast<uint64_t>(value));
    }
  }

  static void AppendText(std::string& line, const char* text);  // Null adds nothing.
  static void AppendNumber(std::string& line, int64_t value);
  static void AppendNumber(std::string& line, uint64_t value);
  static void AppendNumber(std::string& line, double value);
  static std::ostringstream MakeStream();

  const LogLevelCode level_;
  std::atomic<bool> isSilent_;
  // Exclusive only in Silence. Replaced in a forked child, which never sees its holders let go.
  std::unique_ptr<std::shared_mutex> storeMutex_ = std::make_unique<std::shared_mutex>();
  std::shared_ptr<LogStore> store_;
};

}  // namespace brelvok::common
