#include "brelvok/common/log/logger.hpp"

#include <charconv>
#include <iomanip>
#include <iterator>
#include <limits>
#include <locale>
#include <mutex>
#include <utility>
#include <vector>

#include "brelvok/common/lock/lock.hpp"
#include "brelvok/common/log/log_store.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "brelvok/common/time/time_tool.hpp"

namespace brelvok::common {
namespace {

constexpr int kDecimals = 6;
constexpr size_t kUsualLineLength = 256;

// A short text that needs no destructor.
class FixedText {
 public:
  void Assign(const std::string& text) { size_ = text.copy(bytes_, sizeof bytes_); }
  std::string_view View() const { return {bytes_, size_}; }

 private:
  char bytes_[32] = {};
  size_t size_ = 0;
};

// The parts of a line's head that rarely change. Finding them anew would cost every line two system
// calls and the C library's time-zone lock.
struct HeadCache {
  uint64_t second = std::numeric_limits<uint64_t>::max();
  FixedText time;  // The local time of `second`.
  FixedText ids;   // "[pid] [tid]", or empty until known.
};

// Thread-local destructors run before static ones, which may still log.
static_assert(std::is_trivially_destructible_v<HeadCache>);
thread_local HeadCache headCache;

// Held while a thread takes the local time, so that no fork comes while one holds the time-zone
// lock: a child would never see it released.
Mutex& ClockMutex() {
  static auto* const mutex = new Mutex;  // Never destroyed, as lines may come at any time.
  return *mutex;
}

std::string_view TimeText(HeadCache& cache, uint64_t second) {
  if (cache.second != second) {
    const LockGuard<Mutex> guard(ClockMutex());
    cache.time.Assign(TimeFormatString(second, kTimeFormat));
    cache.second = second;
  }
  return cache.time.View();
}

std::string_view IdsText(HeadCache& cache) {
  if (cache.ids.View().empty()) {
    cache.ids.Assign("[" + ToString(OsHelper::GetProcessId()) + "] [" +
                     ToString(OsHelper::GetTid()) + "]");
  }
  return cache.ids.View();
}

template <typename Integer>
void AppendInteger(std::string& line, Integer value) {
  char digits[std::numeric_limits<Integer>::digits10 + 2];
  const char* const end = std::to_chars(digits, std::end(digits), value).ptr;
  line.append(digits, end - digits);
}

}  // namespace

Logger::Logger(LogLevelCode level, std::shared_ptr<LogStore> store)
    : level_(level), isSilent_(store == nullptr), store_(std::move(store)) {}

void Logger::Silence() {
  isSilent_ = true;  // First, or a flood of lines could keep the lock shared for ever.
  const std::lock_guard lock(*storeMutex_);
  store_.reset();
}

void Logger::BeforeAnyFork() { ClockMutex().Lock(); }

void Logger::AfterAnyFork(bool isChild) {
  ClockMutex().Unlock();
  if (isChild) headCache = {};  // The child has other ids, and no thread but the one that forked.
}

void Logger::AfterForkInChild() {
  // Threads of the parent may have held it shared. It is kept, as destroying a lock that is held
  // is undefined.
  static auto* const inherited = new std::vector<std::unique_ptr<std::shared_mutex>>;
  inherited->push_back(std::exchange(storeMutex_, std::make_unique<std::shared_mutex>()));
}

std::string Logger::LogBegin(LogLevelCode level) {
  HeadCache& cache = headCache;
  const uint64_t now = GetCurrentTimeMillisecond();
  const auto digit = [now](uint64_t weight) { return static_cast<char>('0' + now / weight % 10); };

  std::string line;
  line.reserve(kUsualLineLength);
  line += '[';
  line += TimeText(cache, now / 1000);
  line += {'.', digit(100), digit(10), digit(1)};
  line += "] [";
  line += GetLogLevelDesc(level);
  line += "] ";
  line += IdsText(cache);
  return line;
}

void Logger::LogEnd(std::string& line) {
  line += '\n';
  const std::shared_lock lock(*storeMutex_);
  if (store_) store_->Append(line);
}

void Logger::AppendText(std::string& line, const char* text) {
  if (text != nullptr) line += text;
}

void Logger::AppendNumber(std::string& line, int64_t value) { AppendInteger(line, value); }

void Logger::AppendNumber(std::string& line, uint64_t value) { AppendInteger(line, value); }

void Logger::AppendNumber(std::string& line, double value) {
#ifdef __cpp_lib_to_chars  // From GCC 11 on.
  // The sign, the integer part, the point and the decimals.
  char digits[1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + kDecimals];
  const char* const end =
      std::to_chars(digits, std::end(digits), value, std::chars_format::fixed, kDecimals).ptr;
  line.append(digits, end - digits);
#else
  std::ostringstream stream = MakeStream();
  stream << value;
  line += stream.str();
#endif
}

std::ostringstream Logger::MakeStream() {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());  // The host's locale must not change the format.
  stream << std::fixed << std::setprecision(kDecimals);
  return stream;
}

}  // namespace brelvok::common
