#pragma once

#include <cstdint>

namespace brelvok::common {

// How many forks lie between the calling process and the one that first asked. State that keeps
// the count it was made under can tell, in a child, that it belongs to the parent.
uint64_t ForkCount();

}  // namespace brelvok::common
