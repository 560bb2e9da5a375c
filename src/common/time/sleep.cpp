#include "brelvok/common/time/sleep.hpp"

#include <chrono>
#include <thread>

namespace brelvok::common {

using std::this_thread::sleep_for;

void MicroSleep(uint64_t microsecond) { sleep_for(std::chrono::microseconds(microsecond)); }
void MilliSleep(uint64_t millisecond) { sleep_for(std::chrono::milliseconds(millisecond)); }
void Sleep(uint64_t second) { sleep_for(std::chrono::seconds(second)); }

}  // namespace brelvok::common
