#pragma once

#include <pthread.h>

namespace brelvok::common {

// Holds back the calling thread's cancellation for a scope. Cancellation unwinds the stack, which
// ends the process if it starts inside a destructor or meets a handler that swallows it.
class NoCancel {
 public:
  NoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
  ~NoCancel() { pthread_setcancelstate(previous_, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;

 private:
  int previous_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace brelvok::common
