/*
 * Obtains a lease from the service and keeps it alive from a background thread. Each pass renews a
 * valid lease or applies for a new one, then sleeps for a share of the term. The lease context and
 * the stop flag are guarded by changed_, which also wakes WaitApplied and the sleeping thread. The
 * calls to the service run outside that lock, so a slow answer does not hold up those who read the
 * lease.
 */
#include "brelvok/robot/client/lease_client.hpp"

#include "brelvok/common/exception.hpp"
#include "brelvok/common/os.hpp"
#include "brelvok/common/thread/recurrent_thread.hpp"
#include "common/print.hpp"
#include "robot/client/wait_until.hpp"

namespace brelvok::robot {
namespace {

using common::LockGuard;

// Leaves room for two lost renewals within one term.
constexpr double kPauseShareOfTerm = 0.3;

void Print(const std::string& line) { common::PrintLine(std::cout, line); }

// Gives a name such as "host/process/412". Two clients in one process share it.
std::string MakeContextName() {
  const common::OsHelper* os = common::OsHelper::Instance();
  return os->GetHostname() + "/" + os->GetProcessName() + "/" + std::to_string(os->GetProcessId());
}

}  // namespace

void ApplyLeaseParameter::toJson(common::JsonMap& map) const { common::ToJson(name, map["name"]); }

void ApplyLeaseParameter::fromJson(common::JsonMap& map) { common::FromJson(map["name"], name); }

void ApplyLeaseData::toJson(common::JsonMap& map) const {
  common::ToJson(id, map["id"]);
  common::ToJson(term, map["term"]);
}

void ApplyLeaseData::fromJson(common::JsonMap& map) {
  common::FromJson(map["id"], id);
  common::FromJson(map["term"], term);
}

LeaseClient::LeaseClient(const std::string& name)
    : ClientBase(name), contextName_(MakeContextName()) {
  Print("name:" + name + ", lease context name:" + contextName_);
}

LeaseClient::~LeaseClient() {
  // Without Init there is no thread to stop.
  if (thread_ == nullptr) return;
  {
    const LockGuard guard(changed_);
    // Set under the lock, or the thread could test the flag, miss the notification and sleep out
    // its pause.
    stopping_ = true;
    changed_.NotifyAll();
  }
  thread_->Wait(0);
}

void LeaseClient::Init() {
  // Comes before the thread starts, because the thread's calls read the timeout without a lock.
  SetTimeout(1.0f);
  // The interval is 0 because ThreadFunction makes its own pause, whose length follows the term.
  thread_ = common::CreateRecurrentThreadEx("leasecli", common::kAnyCpu, /*intervalMicrosec=*/0,
                                            &LeaseClient::ThreadFunction, this);
}

void LeaseClient::WaitApplied() {
  const LockGuard guard(changed_);
  while (!context_.Valid()) changed_.Wait(0);
}

bool LeaseClient::Applied() const { return GetContext().Valid(); }

int64_t LeaseClient::GetId() const { return GetContext().GetId(); }

int64_t LeaseClient::GetWaitMicrosec() const {
  const LeaseContext context = GetContext();
  const bool hasTerm = context.Valid() && context.GetTerm() > 0;
  const int64_t term = hasTerm ? context.GetTerm() : LeaseContext::kDefaultTermMicrosec;
  // A term of 1000000 gives a pause of 300000, so renewals fall near 0.3, 0.6 and 0.9 of the term.
  // Without a lease, the default term sets the pace of new attempts.
  return static_cast<int64_t>(static_cast<double>(term) * kPauseShareOfTerm);
}

LeaseContext LeaseClient::GetContext() const {
  const LockGuard guard(changed_);
  return context_;
}

void LeaseClient::ThreadFunction() {
  {
    // The thread may begin another pass before it learns of the stop itself.
    const LockGuard guard(changed_);
    if (stopping_) return;
  }
  if (Applied()) {
    Renewal();
  } else {
    Apply();
  }

  const int64_t pause = GetWaitMicrosec();
  const LockGuard guard(changed_);
  WaitUntil(changed_, pause, [this] { return stopping_; });
}

void LeaseClient::Apply() {
  ApplyLeaseParameter parameter;
  parameter.name = contextName_;
  std::string reply;
  const int32_t result = Call(kApiIdLeaseApply, common::ToJsonString(parameter, /*pretty=*/false),
                              reply, /*priority=*/0, /*leaseId=*/0);
  if (result != kRpcOk) {
    Print("call apply lease error. ret:" + std::to_string(result));
    return;
  }

  ApplyLeaseData lease;
  try {
    // Parsed into a local, so a malformed reply leaves context_ as it was and a later pass can try
    // again.
    common::FromJsonString(reply, lease);
  } catch (const common::Exception&) {
    Print("data from json error.");
    return;
  }
  Print("applied lease id:" + std::to_string(lease.id) + ", term:" + std::to_string(lease.term));

  const LockGuard guard(changed_);
  context_.Update(lease.id, lease.term);
  changed_.NotifyAll();
}

void LeaseClient::Renewal() {
  std::string unread;
  const int32_t result = Call(kApiIdLeaseRenewal, "", unread, /*priority=*/0, GetId());
  if (result == kRpcOk) return;

  Print("call renewal lease error. ret:" + std::to_string(result));
  // Only this code drops the lease. After another failure, such as a timeout, the context stays as
  // it is.
  if (result == kRpcErrorLeaseNotExist) {
    const LockGuard guard(changed_);
    context_.Reset();
  }
}

}  // namespace brelvok::robot
