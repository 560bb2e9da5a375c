#include "brelvok/common/time/time_tool.hpp"

#include <cstdio>

#include "common/checks.hpp"

namespace brelvok::common {
namespace {

constexpr uint64_t kThousand = 1'000;
constexpr uint64_t kMillion = 1'000'000;
constexpr uint64_t kBillion = 1'000'000'000;

uint64_t ReadNanoseconds(clockid_t clock) {
  timespec ts{};
  BV_ABORT_ON_ERROR(clock_gettime(clock, &ts));
  return ts.tv_sec * kBillion + ts.tv_nsec;
}

tm LocalTime(uint64_t second) {
  const auto time = static_cast<time_t>(second);
  tm local{};
  localtime_r(&time, &local);
  return local;
}

template <size_t BufferSize, typename... Fraction>
std::string Format(const tm& t, const char* format, Fraction... fraction) {
  char text[BufferSize] = {};
  std::snprintf(text, sizeof text, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec, fraction...);
  return text;
}

}  // namespace

void GetCurrentTimeval(timeval& tv) { BV_ABORT_ON_ERROR(gettimeofday(&tv, nullptr)); }
void GetCurrentTimespec(timespec& ts) { BV_ABORT_ON_ERROR(clock_gettime(CLOCK_REALTIME, &ts)); }
time_t GetCurrentTime() { return time(nullptr); }
uint64_t GetCurrentTimeNanosecond() { return ReadNanoseconds(CLOCK_REALTIME); }

uint64_t GetCurrentTimeMicrosecond() {
  timeval tv{};
  GetCurrentTimeval(tv);
  return TimevalToMicrosecond(tv);
}

uint64_t GetCurrentTimeMillisecond() { return GetCurrentTimeMicrosecond() / kThousand; }

uint64_t GetCurrentThreadCpuTimeNanosecond() { return ReadNanoseconds(CLOCK_THREAD_CPUTIME_ID); }
uint64_t GetCurrentProcessCpuTimeNanosecond() { return ReadNanoseconds(CLOCK_PROCESS_CPUTIME_ID); }
uint64_t GetCurrentMonotonicTimeNanosecond() { return ReadNanoseconds(CLOCK_MONOTONIC); }

uint64_t GetCurrentThreadCpuTimeMicrosecond() {
  return GetCurrentThreadCpuTimeNanosecond() / kThousand;
}

uint64_t GetCurrentProcessCpuTimeMicrosecond() {
  return GetCurrentProcessCpuTimeNanosecond() / kThousand;
}

uint64_t GetCurrentMonotonicTimeMicrosecond() {
  return GetCurrentMonotonicTimeNanosecond() / kThousand;
}

uint64_t TimevalToMicrosecond(const timeval& tv) { return tv.tv_sec * kMillion + tv.tv_usec; }

uint64_t TimevalToMillisecond(const timeval& tv) {
  return tv.tv_sec * kThousand + tv.tv_usec / kThousand;
}

uint64_t TimespecToMicrosecond(const timespec& ts) {
  return ts.tv_sec * kMillion + ts.tv_nsec / kThousand;
}

uint64_t TimespecToMillisecond(const timespec& ts) {
  return ts.tv_sec * kThousand + ts.tv_nsec / kMillion;
}

void MicrosecondToTimeval(uint64_t us, timeval& tv) {
  tv.tv_sec = us / kMillion;
  tv.tv_usec = us % kMillion;
}

void MillisecondToTimeval(uint64_t ms, timeval& tv) {
  tv.tv_sec = ms / kThousand;
  tv.tv_usec = ms % kThousand * kThousand;
}

void MicrosecondToTimespec(uint64_t us, timespec& ts) {
  ts.tv_sec = us / kMillion;
  ts.tv_nsec = us % kMillion * kThousand;
}

void MillisecondToTimespec(uint64_t ms, timespec& ts) {
  ts.tv_sec = ms / kThousand;
  ts.tv_nsec = ms % kThousand * kMillion;
}

std::string TimeFormatString(tm* t, const char* format) { return Format<32>(*t, format); }

std::string TimeFormatString(tm* t, uint64_t fraction, const char* format) {
  return Format<64>(*t, format, static_cast<int>(fraction));
}

std::string TimeFormatString(uint64_t second, const char* format) {
  tm local = LocalTime(second);
  return TimeFormatString(&local, format);
}

std::string TimeMicrosecondFormatString(const uint64_t& microsecond, const char* format) {
  tm local = LocalTime(microsecond / kMillion);
  return TimeFormatString(&local, microsecond % kMillion, format);
}

std::string TimeMillisecondFormatString(const uint64_t& millisecond, const char* format) {
  tm local = LocalTime(millisecond / kThousand);
  return TimeFormatString(&local, millisecond % kThousand, format);
}

std::string GetTimeString() { return TimeFormatString(GetCurrentTime(), kTimeFormat); }

std::string GetTimeMicrosecondString() {
  return TimeMicrosecondFormatString(GetCurrentTimeMicrosecond(), kTimeMicrosecondFormat);
}

std::string GetTimeMillisecondString() {
  return TimeMillisecondFormatString(GetCurrentTimeMillisecond(), kTimeMillisecondFormat);
}

Timer::Timer() { Start(); }
void Timer::Start() { start_ = GetCurrentMonotonicTimeMicrosecond(); }
void Timer::Restart() { Start(); }
uint64_t Timer::Stop() { return GetCurrentMonotonicTimeMicrosecond() - start_; }

}  // namespace brelvok::common
