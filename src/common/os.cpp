#include "brelvok/common/os.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "brelvok/common/filesystem/file.hpp"
#include "brelvok/common/filesystem/filesystem.hpp"
#include "brelvok/common/lock/lock.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/checks.hpp"
#include "common/print.hpp"

namespace brelvok::common {
namespace {

constexpr size_t kMaxThreadNameLength = 15;

pthread_t ThreadOrSelf(uint64_t threadId) { return threadId == 0 ? pthread_self() : threadId; }

void AddCpu(uint64_t cpuId, cpu_set_t& cpus) {
  if (cpuId < CPU_SETSIZE) CPU_SET(cpuId, &cpus);
}

sched_param CheckedPriority(int32_t policy, int32_t priority) {
  if (priority != 0 && policy != SCHED_FIFO && policy != SCHED_RR) {
    BV_THROW(SystemException, "policy need to 0 when policy is not FIFO or RR");
  }
  sched_param parameter{};
  parameter.sched_priority = priority;
  return parameter;
}

// Empty when the interface is down or the entry is no IPv4 address.
std::string Ipv4Address(const ifaddrs& entry) {
  if (entry.ifa_addr == nullptr || (entry.ifa_flags & IFF_UP) == 0) return {};
  if (entry.ifa_addr->sa_family != AF_INET) return {};

  char host[NI_MAXHOST] = {};
  const int result = getnameinfo(entry.ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0,
                                 NI_NUMERICHOST);
  if (result != 0) {
    PrintLine(std::cerr,
              "os getnameinfo error. ret:" + ToString(result) + ", info:" + gai_strerror(result));
    return {};
  }
  return host;
}

}  // namespace

OsHelper* OsHelper::Instance() {
  static auto* const instance = new OsHelper;  // Never destroyed: exit-time code still needs it.
  return instance;
}

OsHelper::OsHelper() {
  __Getpwuid();
  __GetProcessor();
  __GetPageSize();
  __GetProcessFileName();
  __GetHostname();
}

void OsHelper::__Getpwuid() {
  uid_ = getuid();
  passwdTexts_.resize(1024);
  passwd* found = nullptr;
  while (getpwuid_r(uid_, &passwd_, passwdTexts_.data(), passwdTexts_.size(), &found) == ERANGE) {
    passwdTexts_.resize(passwdTexts_.size() * 2);
  }
  if (found == nullptr) BV_THROW(SystemException, "getpwuid error. uid:" + ToString(uid_));
}

void OsHelper::__GetProcessor() {
  processorNumber_ = get_nprocs();
  processorNumberConf_ = get_nprocs_conf();
}

void OsHelper::__GetPageSize() { pageSize_ = getpagesize(); }

void OsHelper::__GetProcessFileName() {
  const std::string link = "/proc/" + ToString(GetProcessId()) + "/exe";
  char path[1024];
  const ssize_t length = readlink(link.c_str(), path, sizeof path);
  if (length < 0) BV_THROW(SystemException, "readlink error");
  processFileName_.assign(path, length);
}

void OsHelper::__GetHostname() {
  char name[128] = {};
  if (gethostname(name, sizeof name) != 0) throw SystemException("get hostname error");
  hostname_ = name;
}

bool OsHelper::GetPasswd(const std::string& user, passwd& entry) {
  const passwd* found = getpwnam(user.c_str());
  if (found == nullptr) return false;
  entry = *found;
  return true;
}

bool OsHelper::GetUIDAndGID(const std::string& user, uint32_t& uid, uint32_t& gid) {
  passwd entry{};
  if (!GetPasswd(user, entry)) return false;
  uid = entry.pw_uid;
  gid = entry.pw_gid;
  return true;
}

std::string OsHelper::GetProcessName() const {
  const size_t slash = processFileName_.rfind('/');
  if (slash == std::string::npos) return {};
  return processFileName_.substr(slash + 1);
}

std::string OsHelper::GetProcessDirectory(bool withSlash) const {
  const size_t slash = processFileName_.rfind('/');
  if (slash == std::string::npos) return {};
  return processFileName_.substr(0, withSlash ? slash + 1 : slash);
}

uint32_t OsHelper::GetProcessId() { return getpid(); }
uint64_t OsHelper::GetThreadId() { return pthread_self(); }
int64_t OsHelper::GetTid() { return syscall(SYS_gettid); }

void OsHelper::CpuSet(const std::string& cpuIds) {
  std::vector<std::string> pieces;
  Split(cpuIds, pieces, ",");

  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  for (const std::string& piece : pieces) {
    const auto cpuId = StringTo<uint64_t>(piece);
    AddCpu(cpuId, cpus);
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
      BV_THROW_ERRNO(SystemException,
                     "invorke sched_setaffinity error. cpuid" + ToString(cpuId) + ", errno:");
    }
  }
}

void OsHelper::CpuSet(uint64_t threadId, size_t cpuId) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  AddCpu(cpuId, cpus);
  const int result = pthread_setaffinity_np(ThreadOrSelf(threadId), sizeof cpus, &cpus);
  if (result != 0) {
    BV_THROW(SystemException, "invorke pthread_setaffinity_np error. cpuid" + ToString(cpuId) +
                                  ", errno:" + ToString(result));
  }
}

void OsHelper::SetThreadName(uint64_t threadId, const std::string& name) {
  if (name.empty()) return;
  const std::string shortName = name.substr(0, kMaxThreadNameLength);
  const int result = pthread_setname_np(ThreadOrSelf(threadId), shortName.c_str());
  if (result != 0) {
    BV_THROW(SystemException,
             "invorke pthread_setname_np error. name:" + name + ", errno:" + ToString(result));
  }
}

void OsHelper::SetScheduler(int32_t policy, int32_t priority) {
  const sched_param parameter = CheckedPriority(policy, priority);
  if (sched_setscheduler(0, policy, &parameter) < 0) {
    BV_THROW_ERRNO(SystemException, "invorke sched_setscheduler error. errno:");
  }
}

void OsHelper::SetScheduler(uint64_t threadId, int32_t policy, int32_t priority) {
  const sched_param parameter = CheckedPriority(policy, priority);
  // The C library would take an id of 0 for a pointer and crash.
  const int result = threadId == 0 ? ESRCH : pthread_setschedparam(threadId, policy, &parameter);
  if (result != 0) {
    BV_THROW(SystemException, "invorke pthread_setschedparam error. policy:" + ToString(policy) +
                                  ", errno:" + ToString(result));
  }
}

bool OsHelper::GetNetworkInterfaceIps(std::map<std::string, std::string>& ips) {
  ifaddrs* first = nullptr;
  const int result = getifaddrs(&first);
  if (result != 0) {
    PrintLine(std::cout, "os getifaddrs error. ret:" + ToString(result));
    return false;
  }
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(first, freeifaddrs);

  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    const std::string address = Ipv4Address(*entry);
    if (!address.empty() && !StartWith(address, "169.254", true)) ips[entry->ifa_name] = address;
  }
  return true;
}

bool OsHelper::GetIps(std::set<std::string>& ips) {
  std::map<std::string, std::string> byInterface;
  if (!GetNetworkInterfaceIps(byInterface)) return false;
  for (const auto& [name, address] : byInterface) ips.insert(address);
  return true;
}

void OsHelper::SingletonProcessInstance() {
  FileSystemHelper* const files = FileSystemHelper::Instance();
  const std::string name = GetProcessDirectory(true) + GetProcessName() + ".lock";

  // Once locked, the descriptor is never closed: closing any descriptor of the file ends the lock.
  const int32_t fd = files->Open(name, O_RDWR | O_CREAT | O_SYNC | O_CLOEXEC, 0666);
  instanceLock_ = std::make_shared<Filelock>(fd);
  if (!instanceLock_->Trylock(kLockModeWrite, 0, 0)) {
    instanceLock_.reset();
    files->Close(fd);
    BV_THROW(SystemException, "an instance of process is already running. pid:" + LoadFileEx(name));
  }
  files->Truncate(fd, 0);
  files->Write(fd, ToString(GetProcessId()));
}

}  // namespace brelvok::common
