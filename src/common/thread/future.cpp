#include "brelvok/common/thread/future.hpp"

#include "brelvok/common/string_tool.hpp"
#include "brelvok/common/time/time_tool.hpp"

namespace brelvok::common {
namespace {

// Empty for anything but a text or an int.
std::string AnyStateToString(const Any& value) {
  if (IsSameType(value.GetTypeInfo(), typeid(std::string))) return AnyCast<std::string>(value);
  if (IsInt32(value.GetTypeInfo())) return ToString(AnyCast<int32_t>(value));
  return {};
}

}  // namespace

int32_t FutureImpl::GetState() { return state_; }

bool FutureImpl::Wait(int64_t microsecond) {
  const LockGuard<MutexCond> guard(changed_);
  return WaitUntilSet(microsecond);
}

const Any& FutureImpl::GetValue(int64_t microsecond) {
  const LockGuard<MutexCond> guard(changed_);
  if (!WaitUntilSet(microsecond)) BV_THROW(TimeoutException, "Future GetValue timeout error");
  if (state_ == FAULT) BV_THROW(FutureFaultException, AnyStateToString(value_));
  return value_;
}

const Any& FutureImpl::GetFaultMessage() {
  const LockGuard<MutexCond> guard(changed_);
  if (state_ != FAULT) {
    BV_THROW(FutureException, "Future state is not fault. state:" + ToString(state_.load()));
  }
  return value_;
}

void FutureImpl::Ready(const Any& value) {
  const LockGuard<MutexCond> guard(changed_);
  if (state_ != DEFER) {
    BV_THROW(FutureException, "Future Ready error. state:" + ToString(state_.load()));
  }
  Set(READY, value);
}

void FutureImpl::Fault(const Any& fault) {
  const LockGuard<MutexCond> guard(changed_);
  if (state_ != DEFER) {
    BV_THROW(FutureException, "Future Fault error. state:" + ToString(state_.load()));
  }
  Set(FAULT, fault);
}

void FutureImpl::__Notify() { changed_.NotifyAll(); }

bool FutureImpl::__Wait(int64_t microsecond) { return changed_.Wait(microsecond); }

bool FutureImpl::WaitUntilSet(int64_t microsecond) {
  Timer waited;
  while (state_ == DEFER) {
    if (microsecond < 1) {
      __Wait(0);
      continue;
    }
    const int64_t remaining = microsecond - static_cast<int64_t>(waited.Stop());
    if (remaining < 1) return false;
    __Wait(remaining);
  }
  return true;
}

void FutureImpl::Set(State state, const Any& value) {
  value_ = value;  // First, so that a copy that throws leaves the future unset.
  state_ = state;
  __Notify();
}

FutureWrapper::FutureWrapper() : future_(std::make_shared<FutureImpl>()) {}

int32_t FutureWrapper::GetState() { return future_->GetState(); }
bool FutureWrapper::Wait(int64_t microsecond) { return future_->Wait(microsecond); }
const Any& FutureWrapper::GetValue(int64_t microsecond) { return future_->GetValue(microsecond); }
const Any& FutureWrapper::GetFaultMessage() { return future_->GetFaultMessage(); }
void FutureWrapper::Ready(const Any& value) { future_->Ready(value); }
void FutureWrapper::Fault(const Any& fault) { future_->Fault(fault); }

}  // namespace brelvok::common
