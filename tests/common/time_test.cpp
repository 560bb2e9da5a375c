/*
 * Checks the clock readers, unit conversions, formatted times, sleeps and the Timer. Real clocks
 * cannot be compared with fixed values, so readings are bracketed or given a lower bound, while
 * conversions and formatting use constants. Formatting depends on the process-wide time zone,
 * which a guard object sets for one test and then restores.
 */
#include <optional>

#include "brelvok/common/time/sleep.hpp"
#include "brelvok/common/time/time_tool.hpp"
#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

// Sets TZ for its own lifetime. The old value is copied, as setenv() may invalidate the pointer
// from getenv(), and an unset variable is kept apart from an empty one so that it can be unset
// again. tzset() makes libc take up each change.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* previous = getenv("TZ")) previous_ = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    previous_ ? setenv("TZ", previous_->c_str(), 1) : unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(Time, EveryReaderUsesItsClockAndUnit) {
  const struct {
    uint64_t (*read)();
    clockid_t clock;
    uint64_t nanosecondsPerUnit;
  } readers[] = {
      {GetCurrentTimeNanosecond, CLOCK_REALTIME, 1},
      {GetCurrentTimeMicrosecond, CLOCK_REALTIME, 1'000},
      {GetCurrentTimeMillisecond, CLOCK_REALTIME, 1'000'000},
      {GetCurrentMonotonicTimeNanosecond, CLOCK_MONOTONIC, 1},
      {GetCurrentMonotonicTimeMicrosecond, CLOCK_MONOTONIC, 1'000},
      {GetCurrentThreadCpuTimeNanosecond, CLOCK_THREAD_CPUTIME_ID, 1},
      {GetCurrentThreadCpuTimeMicrosecond, CLOCK_THREAD_CPUTIME_ID, 1'000},
      {GetCurrentProcessCpuTimeNanosecond, CLOCK_PROCESS_CPUTIME_ID, 1},
      {GetCurrentProcessCpuTimeMicrosecond, CLOCK_PROCESS_CPUTIME_ID, 1'000},
  };
  for (const auto& reader : readers) {
    // Reads the same clock directly and truncates to the same unit. A reading taken between two
    // such calls must lie between them; a wrong clock or unit falls outside.
    const auto reference = [&] {
      timespec ts{};
      clock_gettime(reader.clock, &ts);
      return (ts.tv_sec * 1'000'000'000 + ts.tv_nsec) / reader.nanosecondsPerUnit;
    };
    const uint64_t before = reference();
    const uint64_t value = reader.read();
    // The pointer difference prints the index of the table row that failed.
    EXPECT_LE(before, value) << &reader - readers;
    EXPECT_LE(value, reference()) << &reader - readers;
  }
}

TEST(Time, ConversionsTruncate) {
  // The fraction is cut, not rounded: 2 s and 999,999 microseconds are 2,999 milliseconds, not
  // 3,000.
  EXPECT_EQ(TimevalToMicrosecond({2, 999'999}), 2'999'999u);
  EXPECT_EQ(TimevalToMillisecond({2, 999'999}), 2'999u);
  EXPECT_EQ(TimespecToMicrosecond({2, 999'999'999}), 2'999'999u);
  EXPECT_EQ(TimespecToMillisecond({2, 999'999'999}), 2'999u);

  timeval tv{};
  MicrosecondToTimeval(1'500'001, tv);
  EXPECT_THAT(tv, HasFields(1, 500'001));
  MillisecondToTimeval(2'999, tv);
  EXPECT_THAT(tv, HasFields(2, 999'000));
  timespec ts{};
  MicrosecondToTimespec(1'500'001, ts);
  EXPECT_THAT(ts, HasFields(1, 500'001'000));
  MillisecondToTimespec(2'999, ts);
  EXPECT_THAT(ts, HasFields(2, 999'000'000));
}

TEST(Time, TextsAreLocalPaddedAndCut) {
  // POSIX counts TZ offsets westward, so "AAA-2" is two hours ahead of UTC. The second below is
  // 05:05:03 in UTC and must print as 07:05:03.
  const TimeZone twoHoursEast("AAA-2");
  constexpr uint64_t kSecond = 1'709'960'703;
  EXPECT_EQ(TimeFormatString(kSecond, kTimeFormat), "2024-03-09 07:05:03");
  // The remainder of 42 is padded to the width of its unit: 042 as milliseconds, 000042 as
  // microseconds.
  EXPECT_EQ(TimeMillisecondFormatString(kSecond * 1'000 + 42, kTimeMillisecondFormat),
            "2024-03-09 07:05:03.042");
  EXPECT_EQ(TimeMicrosecondFormatString(kSecond * 1'000'000 + 42, kTimeMicrosecondFormat),
            "2024-03-09 07:05:03.000042");
  // A field 100 characters wide does not fit: the text is cut to 31 characters here and to 63 with
  // milliseconds.
  EXPECT_EQ(TimeFormatString(kSecond, "%100d").size(), 31u);
  EXPECT_EQ(TimeMillisecondFormatString(kSecond, "%100d").size(), 63u);

  const std::string seconds = "2[0-9]{3}-[0-9]{2}-[0-9]{2} [0-9:]{8}";
  EXPECT_THAT(GetTimeString(), MatchesRegex(seconds));
  EXPECT_THAT(GetTimeMillisecondString(), MatchesRegex(seconds + "\\.[0-9]{3}"));
  EXPECT_THAT(GetTimeMicrosecondString(), MatchesRegex(seconds + "\\.[0-9]{6}"));
}

TEST(Time, TimerRunsOnUntilRestarted) {
  Timer timer;
  MilliSleep(2);
  EXPECT_GE(timer.Stop(), 2'000u);
  MicroSleep(1'000);
  Sleep(0);
  // Stop() only reads the elapsed time. The second reading still counts from the start and so
  // covers both sleeps, 2,000 + 1,000 microseconds.
  EXPECT_GE(timer.Stop(), 3'000u);

  // Started before the restart and read after it, so it must show at least as much time. A
  // Restart() that kept the old start would show the sleeps above as well.
  Timer startedEarlier;
  timer.Restart();
  const uint64_t sinceRestart = timer.Stop();
  EXPECT_LE(sinceRestart, startedEarlier.Stop());
}

}  // namespace
}  // namespace brelvok::common
