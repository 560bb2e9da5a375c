#include "common/thread/fork.hpp"

#include <pthread.h>

#include <atomic>

namespace brelvok::common {
namespace {

std::atomic<uint64_t> forkCount{0};

}  // namespace

uint64_t ForkCount() {
  [[maybe_unused]] static const int counting =
      pthread_atfork(nullptr, nullptr, [] { forkCount.fetch_add(1, std::memory_order_relaxed); });
  return forkCount.load(std::memory_order_relaxed);
}

}  // namespace brelvok::common
