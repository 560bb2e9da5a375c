// Holds a lease of a service: a thread named "leasecli" applies for it and keeps renewing it, and
// prints what happens on standard output. Only the service ends a lease, never the passing of time.
//
// One thread constructs it and calls Init; after that any thread may call it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brelvok/common/json/jsonize.hpp"
#include "brelvok/common/lock/lock.hpp"
#include "brelvok/robot/client/client_base.hpp"

namespace brelvok::common {
class Thread;
}

namespace brelvok::robot {

struct ApplyLeaseParameter final : common::Jsonize {
  void toJson(common::JsonMap& map) const override;
  void fromJson(common::JsonMap& map) override;

  std::string name;
};

struct ApplyLeaseData final : common::Jsonize {
  void toJson(common::JsonMap& map) const override;
  void fromJson(common::JsonMap& map) override;

  int64_t id = 0;
  int64_t term = 0;  // Microseconds.
};

// Not synchronised by itself.
class LeaseContext {
 public:
  static constexpr int64_t kDefaultTermMicrosec = 1'000'000;

  void Update(int64_t id, int64_t term) {
    id_ = id;
    term_ = term;
  }
  void Reset() { Update(0, kDefaultTermMicrosec); }

  bool Valid() const { return id_ != 0; }
  int64_t GetId() const { return id_; }
  int64_t GetTerm() const { return term_; }

 private:
  int64_t id_ = 0;
  int64_t term_ = kDefaultTermMicrosec;
};

class LeaseClient : public ClientBase {
 public:
  // `name` is the lease service's: that of the leased service with "_lease" appended.
  explicit LeaseClient(const std::string& name);
  // Waits for a call in progress, at most 1.5 s, but not for the pause between two.
  ~LeaseClient() override;

  // Starts the thread. Call it once.
  void Init() override;

  // Blocks, without limit, until a lease is held.
  void WaitApplied();
  bool Applied() const;
  // 0 while no lease is held.
  int64_t GetId() const;

  // The pause after a pass of the thread: 0.3 of the lease's term, or 0.3 s.
  int64_t GetWaitMicrosec() const;

 private:
  void ThreadFunction();
  void Apply();
  void Renewal();
  LeaseContext GetContext() const;

  const std::string contextName_;  // Host, process name and process id.

  mutable common::MutexCond changed_;
  LeaseContext context_;   // Guarded by changed_.
  bool stopping_ = false;  // Guarded by changed_.

  std::shared_ptr<common::Thread> thread_;
};

}  // namespace brelvok::robot
