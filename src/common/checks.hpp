// Short forms for checking system calls. They are macros so that they can name their caller.
#pragma once

#include <cerrno>
#include <string>

#include "brelvok/common/assert.hpp"
#include "brelvok/common/exception.hpp"

// Report a `result` other than 0. The first then aborts, the second yields the result.
#define BV_ABORT_ON_ERROR(result) ::brelvok::common::AssertEqual(result, 0, false, BV_HERE)
#define BV_REPORT_ON_ERROR(result) ::brelvok::common::AssertEqual(result, 0, true, BV_HERE)

// BV_THROW with errno after `text`. errno is read before building the text can change it.
#define BV_THROW_ERRNO(Class, text)                     \
  do {                                                  \
    const int savedErrno = errno;                       \
    BV_THROW(Class, text + std::to_string(savedErrno)); \
  } while (false)
