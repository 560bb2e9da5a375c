// DDS domains for processes that run side by side on one machine: tests, mervick_peer and the demo.
#pragma once

#include <cstdint>

namespace mervick::test {

// A domain id that no other process on this machine holds, leased until this process ends. Each
// call leases another. Never 42, the example host's default. Throws when none is free.
int32_t leaseDomain();

}  // namespace mervick::test
