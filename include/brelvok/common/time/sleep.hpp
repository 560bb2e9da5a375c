// Block the calling thread, whichever it is, for at least the given time.
#pragma once

#include <cstdint>

namespace brelvok::common {

void MicroSleep(uint64_t microsecond);
void MilliSleep(uint64_t millisecond);
void Sleep(uint64_t second);

}  // namespace brelvok::common
