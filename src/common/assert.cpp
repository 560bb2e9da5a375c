/*
 * Checks results of calls and reports the failed ones on standard output, with the place in the
 * caller's code. The public functions differ only in which results they let pass, and Check does
 * the rest. It hands `r` back, so a check can be wrapped round a call whose result is still
 * needed.
 */
#include "brelvok/common/assert.hpp"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "brelvok/common/os.hpp"
#include "brelvok/common/string_tool.hpp"
#include "common/print.hpp"

namespace brelvok::common {
namespace {

int32_t Check(bool passed, int32_t r, bool debug, const char* file, const char* function,
              int32_t line) {
  if (passed) return r;

  // Printing may change errno, so it is saved first and put back for a caller that goes on.
  const int error = errno;
  PrintLine(std::cout, "[" + ToString(time(nullptr)) + "] [" + ToString(OsHelper::GetTid()) +
                           "] BV_ASSERT " + (debug ? "DEBUG" : "ABORT") + " at __FILE__:" + file +
                           ", __FUNCTION__:" + function + ", __LINE__:" + ToString(line) +
                           ", r:" + ToString(r) + ", errno:" + ToString(error));
  if (!debug) std::abort();
  errno = error;
  return r;
}

}  // namespace

int32_t AssertEqual(int32_t r, int32_t expected, bool debug, const char* file, const char* function,
                    int32_t line) {
  return Check(r == expected, r, debug, file, function, line);
}

int32_t AssertEqual(int32_t r, int32_t expected, int32_t ignoredErrno, bool debug, const char* file,
                    const char* function, int32_t line) {
  return Check(r == expected || errno == ignoredErrno, r, debug, file, function, line);
}

// With 110 expected, both 0 and 110 pass, while 22 is reported unless errno equals `ignoredErrno`.
int32_t AssertEqualEx(int32_t r, int32_t expected, int32_t ignoredErrno, bool debug,
                      const char* file, const char* function, int32_t line) {
  return Check(r == 0 || r == expected || errno == ignoredErrno, r, debug, file, function, line);
}

int32_t AssertNotEqual(int32_t r, int32_t value, bool debug, const char* file, const char* function,
                       int32_t line) {
  return Check(r != value, r, debug, file, function, line);
}

}  // namespace brelvok::common
