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

namespace {

// Counted from the library's load, not from the first ask: a fork that has begun runs only the
// handlers registered before it, and a child handler of the host's may already need the count.
[[maybe_unused]] const uint64_t countedFromLoad = ForkCount();

}  // namespace
}  // namespace brelvok::common
