// Checks for calls whose failure is a programming or system error. Safe on any thread.
//
// A failed check prints one line to standard output and then aborts the process, unless `debug` is
// true. Each returns `r` and leaves errno as it was. Pass BV_HERE for the last three arguments.
#pragma once

#include <cstdint>

#include "brelvok/common/exception.hpp"

namespace brelvok::common {

// Fails when `r` is not `expected`.
int32_t AssertEqual(int32_t r, int32_t expected, bool debug, const char* file, const char* function,
                    int32_t line);

// The same, but passes while errno is `ignoredErrno`.
int32_t AssertEqual(int32_t r, int32_t expected, int32_t ignoredErrno, bool debug, const char* file,
                    const char* function, int32_t line);

// The same, but an `r` of 0 passes as well.
int32_t AssertEqualEx(int32_t r, int32_t expected, int32_t ignoredErrno, bool debug,
                      const char* file, const char* function, int32_t line);

// Fails when `r` is `value`.
int32_t AssertNotEqual(int32_t r, int32_t value, bool debug, const char* file, const char* function,
                       int32_t line);

}  // namespace brelvok::common
