/*
 * Checks the text that exceptions print and what the assertion helpers do with a system call's
 * result. The exception tests compare whole strings, with and without the place that Init or
 * BV_THROW records. The assertion tests capture standard output and set errno first, because the
 * helpers consult and report it; the aborting form runs in a child process, as it would end the
 * test program.
 */
#include <csignal>

#include "brelvok/common/assert.hpp"
#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

TEST(Exception, EveryClassPrintsItsNameAndCode) {
  const std::pair<std::string, std::string> cases[] = {
      {Exception(-1, "x").ToString(), "Exception code:-1"},
      {CommonException("x").ToString(), "CommonException code:1001"},
      {BadCastException("x").ToString(), "BadCastException code:1002"},
      {FutureException("x").ToString(), "FutureException code:1003"},
      {FutureFaultException("x").ToString(), "FutureFaultException code:1004"},
      {JsonException("x").ToString(), "JsonException code:1005"},
      {SystemException("x").ToString(), "SystemException code:1006"},
      {FileException("x").ToString(), "FileException code:1007"},
      {IOException("x").ToString(), "IOException code:1009"},
      {LockException("x").ToString(), "LockException code:1010"},
      {TimeoutException("x").ToString(), "TimeoutException code:1012"},
  };
  // The message and the final line break are the same for all classes; only the base class is
  // given its code by the caller.
  for (const auto& [text, head] : cases) EXPECT_EQ(text, "Catch " + head + ", message:x\n");
}

TEST(Exception, PrintsThePlaceOnlyWhenAllOfItIsKnown) {
  const auto textAt = [](const char* file, const char* function, int line) {
    CommonException exception("x");
    exception.Init(file, function, line);
    return CommonException(exception).ToString();
  };
  const std::string first = "Catch CommonException code:1001, message:x\n";
  EXPECT_EQ(textAt("f", "g", 7), first + " at __FILE__:f, __LINE__:7, __FUNCTION__:g\n");
  EXPECT_EQ(textAt("", "g", 7), first);
  EXPECT_EQ(textAt("f", "", 7), first);
  EXPECT_EQ(textAt("f", "g", 0), first);
}

TEST(Exception, ThrowRecordsTheThrowersFullSignature) {
  // The throw must stay exactly two lines below this one; a line or comment put in between breaks
  // the test.
  const int line = __LINE__ + 2;
  try {
    BV_THROW(LockException, "x");
  } catch (const LockException& e) {
    EXPECT_STREQ(e.what(), "x");
    // Compared with the signature of this very function, since the throw and the handler are both
    // in it.
    EXPECT_THAT(e.ToString(),
                EndsWith(" at __FILE__:" __FILE__ ", __LINE__:" + std::to_string(line) +
                         ", __FUNCTION__:" + __PRETTY_FUNCTION__ + "\n"));
  }
}

TEST(Assert, PassingChecksAreSilent) {
  const CapturedOutput out(STDOUT_FILENO);
  errno = 0;
  EXPECT_EQ(AssertEqual(5, 5, false, BV_HERE), 5);
  EXPECT_EQ(AssertNotEqual(3, -1, false, BV_HERE), 3);
  // The Ex form accepts two results, 0 and the second argument, and hands back the one it got.
  EXPECT_EQ(AssertEqualEx(0, 110, EINTR, false, BV_HERE), 0);
  EXPECT_EQ(AssertEqualEx(110, 110, EINTR, false, BV_HERE), 110);
  // -1 is not an expected result below, but it passes because errno equals the value given as
  // tolerable.
  errno = EINTR;
  EXPECT_EQ(AssertEqual(-1, 0, EINTR, false, BV_HERE), -1);
  EXPECT_EQ(AssertEqualEx(-1, 110, EINTR, false, BV_HERE), -1);
  EXPECT_EQ(out.text(), "");
}

TEST(Assert, DebugFormReportsAndKeepsErrno) {
  const CapturedOutput out(STDOUT_FILENO);
  // 9 on Linux, as in the text expected below, and different from the tolerated EINTR, so all four
  // calls report.
  errno = EBADF;
  EXPECT_EQ(AssertEqual(-1, 0, true, "f", "g", 7), -1);
  EXPECT_EQ(AssertEqual(-1, 0, EINTR, true, "f", "g", 7), -1);
  EXPECT_EQ(AssertEqualEx(-1, 110, EINTR, true, "f", "g", 7), -1);
  EXPECT_EQ(AssertNotEqual(-1, -1, true, "f", "g", 7), -1);
  // Reporting writes output, which could change errno, yet the caller must still find the old
  // value.
  EXPECT_EQ(errno, EBADF);
  // The expression has to match all of the output: exactly four lines, one for each call.
  EXPECT_THAT(out.text(), MatchesRegex("(\\[[0-9]{10}] \\[" + std::to_string(getpid()) +
                                       "] BV_ASSERT DEBUG at __FILE__:f, __FUNCTION__:g, "
                                       "__LINE__:7, r:-1, errno:9\n){4}"));
}

TEST(Assert, AbortFormReportsAndEndsTheProcess) {
  ChildProcess child({COMMON_PROBE, "abort"});
  // A process killed by a signal is reported as 128 plus its number, 134 for SIGABRT on Linux.
  EXPECT_EQ(child.wait(), 128 + SIGABRT);
  EXPECT_THAT(
      child.readAll(),
      HasSubstr("] BV_ASSERT ABORT at __FILE__:f, __FUNCTION__:g, __LINE__:7, r:1, errno:"));
}

}  // namespace
}  // namespace brelvok::common
