// Keeps a process's DDS traffic on the loopback interface and apart from every other test's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mervick::test {

// A domain id that no other process on this machine has leased. It is the same on every call, and
// stays leased until this process ends (see support/domain_lease.hpp).
int32_t leasedDomain();

// Initialises the channel factory on the loopback interface and the leased domain, and releases it
// on destruction.
class LoopbackDds {
 public:
  LoopbackDds();
  ~LoopbackDds();
  LoopbackDds(const LoopbackDds&) = delete;
  LoopbackDds& operator=(const LoopbackDds&) = delete;
};

// Cyclone's handles of this process's live entities in the leased domain.
std::vector<int32_t> liveParticipants();
std::vector<int32_t> liveWriters(const std::string& topic);
std::vector<int32_t> liveReaders(const std::string& topic);

// Waits until each of this process's readers and writers of `topic` knows a counterpart. Throws
// when that takes too long.
void waitUntilMatched(const std::string& topic);

}  // namespace mervick::test
