/*
 * Turns a JSON configuration into stores and the loggers that write to them. Init reads the file,
 * ParseConf collects policies from it, and InitLogger builds the stores that are in use before the
 * loggers that share them. GetLogger then finds a logger by path-like name, falling back to its
 * ancestors. Final detaches the loggers from their stores, and BeforeFork and AfterFork bracket a
 * fork. There is no lock here, so callers must serialize these calls.
 */
#include "brelvok/common/log/log_initor.hpp"

#include <algorithm>

#include "brelvok/common/filesystem/file.hpp"
#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/json/json.hpp"
#include "brelvok/common/log/log_store.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/json/lookup.hpp"
#include "common/print.hpp"

namespace brelvok::common {
namespace {

constexpr char kDefaultFileName[] = "default_logconf.json";
constexpr char kDefaultStoreName[] = "default";

// A number of the configuration is moved into its range, never refused.
template <typename T>
struct Range {
  T lowest;
  T highest;
};
// For example, a FileNumber of 1 becomes 2 and one of 500 becomes 100.
constexpr Range<int32_t> kFileNumberRange{2, 100};
constexpr Range<int64_t> kFileSizeRange{4'194'303, 10'737'418'240};
constexpr Range<int64_t> kWriteIntervalRange{2'000, 1'000'000};

std::string Trimmed(std::string text) { return Trim(text, kWhiteSpace); }

// Makes configuration words tolerant of case and surrounding space: " info " becomes "INFO".
std::string Word(const Any& value) {
  std::string word = Trimmed(AnyCast<std::string>(value));
  return ToUpper(word);
}

template <typename T>
void ReadNumber(const JsonMap& entry, const std::string& key, const Range<T>& range, T& number) {
  // A missing key leaves the number as it was, so the policy's initial value stands and is not
  // clamped.
  if (const Any* value = Find(entry, key)) {
    number = std::clamp(AnyNumberCast<T>(value), range.lowest, range.highest);
  }
}

void ReadPath(const JsonMap& entry, const std::string& key, std::string& path) {
  if (const Any* value = Find(entry, key)) {
    path = NormalizePath(AnyCast<std::string>(value), /*keepTrailingSlash=*/false);
  }
}

void ReadFileSettings(const JsonMap& entry, LogStorePolicy& policy) {
  ReadNumber(entry, "FileNumber", kFileNumberRange, policy.fileNumber);
  ReadNumber(entry, "FileSize", kFileSizeRange, policy.fileSize);
  ReadNumber(entry, "FileWriteInter", kWriteIntervalRange, policy.fileWriteInter);
  if (const Any* cpuId = Find(entry, "CpuId")) policy.cpuId = AnyNumberCast<int32_t>(cpuId);
  ReadPath(entry, "FileName", policy.fileName);
  ReadPath(entry, "Directory", policy.directory);
}

// A file that cannot be read configures nothing, like an empty one.
std::string LoadIfReadable(const std::string& path) {
  try {
    return LoadFile(path);
  } catch (const Exception&) {
    return {};
  }
}

// Each file store gets a LogKeeper of its own, while the console stores need none. Any type
// without a case of its own ends up at stdout.
LogStorePtr MakeStore(const LogStorePolicyPtr& policy) {
  switch (policy->type) {
    case kLogStoreFileAsync:
      return std::make_shared<LogFileAsyncStore>(std::make_shared<LogKeeper>(policy));
    case kLogStoreFile:
      return std::make_shared<LogFileStore>(std::make_shared<LogKeeper>(policy));
    case kLogStoreStderr:
      return std::make_shared<LogStderrStore>();
    default:
      return std::make_shared<LogStdoutStore>();
  }
}

}  // namespace

void LogInitor::Init(const std::string& fileName, bool stdoutDefault) {
  std::string path = fileName;
  if (path.empty()) {
    path = OsHelper::Instance()->GetProcessDirectory(/*withSlash=*/true) + kDefaultFileName;
  }

  const std::string content = LoadIfReadable(path);
  if (!content.empty()) {
    ParseConf(FromJsonString(content));
    // Only stdout fallback is conditional on an empty fileName: a named file that is missing or
    // empty leaves no loggers at all, even with stdoutDefault set.
    InitLogger();
  } else if (fileName.empty() && stdoutDefault) {
    SetStdoutPolicy();
    InitLogger();
  }
}

void LogInitor::ParseConf(Any conf) {
  if (conf.Empty()) return;
  const auto& root = AnyCast<JsonMap>(conf);

  const Any* policies = Find(root, "Policy");
  if (policies == nullptr) BV_THROW(CommonException, "log conf find key Policy error");
  for (const auto& [key, value] : AnyCast<JsonMap>(policies)) {
    const auto policy = std::make_shared<LogPolicy>();
    policy->name = Trimmed(key);
    // A blank name is skipped before its entry is looked at, so a faulty entry under it raises no
    // error.
    if (policy->name.empty()) continue;
    const auto& entry = AnyCast<JsonMap>(value);

    const Any* level = Find(entry, "Level");
    if (level == nullptr) BV_THROW(CommonException, "log policy find key Level error");
    policy->level = GetLogLevel(Word(*level));

    const Any* store = Find(entry, "Store");
    if (store == nullptr) BV_THROW(CommonException, "log policy find key Store error");
    policy->store = Trimmed(AnyCast<std::string>(store));

    policies_.push_back(policy);
    // Only policies that can log enable their store. A store named solely by NONE policies is
    // never built, so it creates no directory or thread.
    if (policy->level != kLogNone) enabledStores_.insert(policy->store);
  }

  const Any* stores = Find(root, "Store");
  if (stores == nullptr) BV_THROW(CommonException, "log conf find key Store error");
  for (const auto& [key, value] : AnyCast<JsonMap>(stores)) {
    const auto policy = std::make_shared<LogStorePolicy>();
    policy->name = key;
    const auto& entry = AnyCast<JsonMap>(value);

    const Any* type = Find(entry, "Type");
    if (type == nullptr) BV_THROW(CommonException, "log store find key Type error");
    policy->type = GetLogStoreType(Word(*type));

    ReadFileSettings(entry, *policy);
    storePolicies_.push_back(policy);
  }
}

// Stands in for a configuration file: one logger at "/", the name where every lookup ends, passing
// all levels to stdout. The file limits are 0 as no file is involved.
void LogInitor::SetStdoutPolicy() {
  const auto store = std::make_shared<LogStorePolicy>();
  store->name = kDefaultStoreName;
  store->type = kLogStoreStdout;
  store->fileNumber = 0;
  store->fileSize = 0;

  enabledStores_.insert(store->name);
  policies_.push_back(std::make_shared<LogPolicy>("/", kLogAll, store->name));
  storePolicies_.push_back(store);
}

void LogInitor::InitLogger() {
  for (const LogStorePolicyPtr& policy : storePolicies_) {
    if (enabledStores_.count(policy->name) != 0) {
      // Two stores of the same name do not coexist: the later one replaces the earlier.
      stores_[policy->name] = MakeStore(policy);
    } else {
      PrintLine(std::cout, "log store is not enabled. name:" + policy->name);
    }
  }
  // A store that was not built is null here, which makes a logger that writes nothing.
  for (const LogPolicyPtr& policy : policies_) {
    // The lookup by operator[] leaves a null entry in stores_ for a missing store, which is why
    // the fork methods test for null.
    loggers_[policy->name] = std::make_shared<Logger>(policy->level, stores_[policy->store]);
  }
}

// Walks up from the full name to the nearest configured ancestor. With loggers "/" and "/app", the
// name "/app/db/pool" tries itself, then "/app/db", then finds "/app". The result is null if not
// even "/" is configured.
Logger* LogInitor::GetLogger(const std::string& name) {
  std::string key = NormalizePath(name, /*keepTrailingSlash=*/false);
  while (!key.empty() && loggers_.count(key) == 0) {
    key = GetFatherDirectory(key, /*withSlash=*/false);
  }
  const auto found = loggers_.find(key.empty() ? "/" : key);
  return found != loggers_.end() ? found->second.get() : nullptr;
}

void LogInitor::Final() {
  for (auto& [name, logger] : loggers_) {
    logger->Silence();
    // Callers hold raw pointers from GetLogger, so the objects are kept rather than destroyed.
    silenced_.push_back(std::move(logger));
  }
  loggers_.clear();
  // The loggers gave up their shares in Silence, so dropping these lets the stores be destroyed,
  // which writes out what they buffer.
  stores_.clear();
}

// Leaves each store locked until AfterFork, so stores_ must not change in between. One store's
// failure must not stop the loop, or AfterFork would unlock stores that were never locked.
void LogInitor::BeforeFork() {
  for (const auto& [name, store] : stores_) {
    if (!store) continue;
    try {
      store->BeforeFork();  // Takes its locks before it can throw.
    } catch (...) {
      // What it could not write out is lost, as a failed write of its own would lose it.
    }
  }
}

void LogInitor::AfterFork(bool isChild) {
  for (const auto& [name, store] : stores_) {
    if (store) store->AfterFork(isChild);
  }
  if (!isChild) return;
  // Only the child needs this, because threads it does not have may have held a logger's lock at
  // the fork.
  for (const auto& [name, logger] : loggers_) logger->AfterForkInChild();
}

}  // namespace brelvok::common
