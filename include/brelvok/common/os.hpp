// The identity of the process, and the Linux calls for placing, naming and scheduling threads. Safe
// on any thread unless a function says otherwise. Failures throw SystemException.
#pragma once

#include <pwd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace brelvok::common {

class Filelock;

class OsHelper {
 public:
  // Reads the identity on first use, and tries again next time if that throws. The helper stays
  // usable from destructors that run at process exit.
  static OsHelper* Instance();

  OsHelper(const OsHelper&) = delete;
  OsHelper& operator=(const OsHelper&) = delete;

  uint32_t GetUID() const { return uid_; }
  // The user's primary group, which need not be the group that the process runs with.
  uint32_t GetGID() const { return passwd_.pw_gid; }
  std::string GetUser() const { return passwd_.pw_name; }
  const passwd& GetPasswd() const { return passwd_; }

  // False for an unknown user. These use the C library's storage: only one thread may look a user
  // up at a time, and the texts of `entry` last until the next lookup.
  bool GetPasswd(const std::string& user, passwd& entry);
  bool GetUIDAndGID(const std::string& user, uint32_t& uid, uint32_t& gid);

  int32_t GetProcessorNumber() const { return processorNumber_; }
  int32_t GetProcessorNumberConf() const { return processorNumberConf_; }

  int32_t GetPageSize() const { return pageSize_; }
  // Rounds up to whole pages.
  int64_t Align(int64_t size) const { return (size + pageSize_ - 1) / pageSize_ * pageSize_; }
  bool IsAligned(int64_t size) const { return size % pageSize_ == 0; }

  const std::string& GetHostname() const { return hostname_; }

  // The executable's full path, and its two halves.
  const std::string& GetProcessFileName() const { return processFileName_; }
  std::string GetProcessName() const;
  std::string GetProcessDirectory(bool withSlash) const;

  static uint32_t GetProcessId();
  // The caller's pthread id and its kernel thread id.
  static uint64_t GetThreadId();
  static int64_t GetTid();

  // Confines the calling thread to a comma-separated list of processors.
  void CpuSet(const std::string& cpuIds);
  // In these two a `threadId` of 0 is the calling thread. The name is cut to 15 characters.
  void CpuSet(uint64_t threadId, size_t cpuId);
  void SetThreadName(uint64_t threadId, const std::string& name);

  // Only SCHED_FIFO and SCHED_RR take a priority other than 0. The first form acts on the calling
  // thread; the second needs a real thread id.
  void SetScheduler(int32_t policy, int32_t priority);
  void SetScheduler(uint64_t threadId, int32_t policy, int32_t priority);

  // Add the IPv4 address of each interface that is up, except link-local ones. A failure is printed
  // and returns false.
  bool GetNetworkInterfaceIps(std::map<std::string, std::string>& ips);
  bool GetIps(std::set<std::string>& ips);

  // Locks the file "<executable>.lock" for the life of the process and writes the process id into
  // it. Throws when another instance holds it. Call it once, before other threads use the helper.
  void SingletonProcessInstance();

 private:
  OsHelper();

  void __Getpwuid();
  void __GetProcessor();
  void __GetPageSize();
  void __GetProcessFileName();
  void __GetHostname();

  uint32_t uid_ = 0;
  passwd passwd_ = {};
  std::vector<char> passwdTexts_;  // What the pointers of passwd_ point into.
  int32_t processorNumber_ = 0;
  int32_t processorNumberConf_ = 0;
  int32_t pageSize_ = 0;
  std::string hostname_;
  std::string processFileName_;
  std::shared_ptr<Filelock> instanceLock_;
};

}  // namespace brelvok::common
