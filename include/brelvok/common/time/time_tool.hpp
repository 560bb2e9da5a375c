// Clock readings, conversions between time units, and local times as text. The functions are safe
// on any thread; a Timer belongs to one thread at a time. Conversions truncate, and a clock that
// cannot be read aborts the process.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace brelvok::common {

// The wall clock, counted from the epoch.
void GetCurrentTimeval(timeval& tv);
void GetCurrentTimespec(timespec& ts);
time_t GetCurrentTime();
uint64_t GetCurrentTimeNanosecond();
uint64_t GetCurrentTimeMicrosecond();
uint64_t GetCurrentTimeMillisecond();

uint64_t GetCurrentThreadCpuTimeNanosecond();
uint64_t GetCurrentProcessCpuTimeNanosecond();
uint64_t GetCurrentMonotonicTimeNanosecond();
uint64_t GetCurrentThreadCpuTimeMicrosecond();
uint64_t GetCurrentProcessCpuTimeMicrosecond();
uint64_t GetCurrentMonotonicTimeMicrosecond();

uint64_t TimevalToMicrosecond(const timeval& tv);
uint64_t TimevalToMillisecond(const timeval& tv);
uint64_t TimespecToMicrosecond(const timespec& ts);
uint64_t TimespecToMillisecond(const timespec& ts);
void MicrosecondToTimeval(uint64_t us, timeval& tv);
void MillisecondToTimeval(uint64_t ms, timeval& tv);
void MicrosecondToTimespec(uint64_t us, timespec& ts);
void MillisecondToTimespec(uint64_t ms, timespec& ts);

// Formats for the functions below, which hand printf the year, month, day, hour, minute and second,
// and then the fraction if there is one, each as an int.
inline constexpr char kTimeFormat[] = "%d-%02d-%02d %02d:%02d:%02d";
inline constexpr char kTimeMicrosecondFormat[] = "%d-%02d-%02d %02d:%02d:%02d.%06d";
inline constexpr char kTimeMillisecondFormat[] = "%d-%02d-%02d %02d:%02d:%02d.%03d";

// The text is cut to 31 characters, or to 63 in the forms with a fraction.
std::string TimeFormatString(tm* t, const char* format);
std::string TimeFormatString(tm* t, uint64_t fraction, const char* format);
std::string TimeFormatString(uint64_t second, const char* format);
std::string TimeMicrosecondFormatString(const uint64_t& microsecond, const char* format);
std::string TimeMillisecondFormatString(const uint64_t& millisecond, const char* format);

// The local time now, as in "2024-03-09 07:05:03.042".
std::string GetTimeString();
std::string GetTimeMicrosecondString();
std::string GetTimeMillisecondString();

// A stopwatch on the monotonic clock that starts when it is constructed.
class Timer {
 public:
  Timer();

  void Start();
  void Restart();

  // The microseconds since the start. The timer runs on.
  uint64_t Stop();

 private:
  uint64_t start_ = 0;
};

}  // namespace brelvok::common
