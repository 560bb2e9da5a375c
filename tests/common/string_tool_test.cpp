/*
 * Pins down the edge cases of the string helpers: number conversion, case handling, prefix and
 * suffix tests, trimming, splitting and replacing. Each test feeds literal text and compares the
 * result, with weight on empty input, overflow and bytes outside ASCII.
 */
#include "brelvok/common/string_tool.hpp"

#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

TEST(Strings, NumbersConvertAsTheStandardLibraryDoes) {
  EXPECT_EQ(ToString(-5), "-5");
  EXPECT_EQ(ToString("text"), "text");
  // Leading blanks are skipped and text after the digits is ignored. "010" is read as decimal, not
  // octal, and 4294967297, which is 2^32 + 1, wraps to 1 in 32 unsigned bits.
  EXPECT_EQ(StringTo<int>(" 42abc"), 42);
  EXPECT_EQ(StringTo<int>("010"), 10);
  EXPECT_EQ(StringTo<uint32_t>("4294967297"), 1u);
  EXPECT_EQ(StringTo<int64_t>("-5000000000"), -5'000'000'000);
  EXPECT_EQ(StringTo<uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(StringTo<double>("0.1"), 0.1);
  EXPECT_THROW(StringTo<int>("abc"), std::invalid_argument);
  EXPECT_THROW(StringTo<int>("2147483648"), std::out_of_range);
}

TEST(Strings, CaseCountsOnlyWhenAsked) {
  // The byte 0xE9 is not ASCII and must pass through both conversions unchanged.
  std::string text = "aB\xE9";
  EXPECT_EQ(ToUpper(text), "AB\xE9");
  EXPECT_EQ(ToLower(text), "ab\xE9");

  // The flag asks for case to count: 'a' is 97 and 'B' is 66, so "a" is greater. Without it 'a'
  // comes before 'b'.
  EXPECT_GT(Compare("a", "B", true), 0);
  EXPECT_LT(Compare("a", "B", false), 0);
  // Compares the two characters from position 1, "AB". In the next case position 2 lies past the
  // end of a one-character text.
  EXPECT_EQ(Compare("xABy", 1, 2, "ab", false), 0);
  EXPECT_THROW(Compare("x", 2, 1, "x", false), std::out_of_range);

  EXPECT_TRUE(StartWith("169.254.1.1", "169.254", true));
  EXPECT_TRUE(StartWith("ab", "", true));
  EXPECT_FALSE(StartWith("ab", "abc", true));
  EXPECT_TRUE(EndWith("Name.JSON", ".json", false));
  EXPECT_FALSE(EndWith("Name.JSON", ".json", true));
  EXPECT_FALSE(EndWith("on", ".json", false));
}

TEST(Strings, TrimTakesASetOfBytes) {
  const struct {
    std::string text, chars, left, right, both;
  } cases[] = {
      {"  x y  ", " ", "x y  ", "  x y", "x y"},
      {"baxab", "ab", "xab", "bax", "x"},
      {"   ", " ", "", "", ""},
      {"abc", "", "abc", "abc", "abc"},
      {"", " ", "", "", ""},
  };
  for (const auto& c : cases) {
    std::string text;
    // Assigning inside the call gives each function the full text again, whatever the previous
    // trim did to it.
    EXPECT_EQ(TrimLeft(text = c.text, c.chars), c.left);
    EXPECT_EQ(TrimRight(text = c.text, c.chars), c.right);
    EXPECT_EQ(Trim(text = c.text, c.chars), c.both);
  }
}

TEST(Strings, SplitAppendsNoEmptyParts) {
  // Shared by all the calls on purpose: Split() adds to what is there. In the last call, blank and
  // tab each separate.
  std::vector<std::string> parts;
  Split(",a,,b,", parts, ",");
  Split(",,", parts, ",");
  Split("", parts, ",");
  Split("c d\te", parts, " \t");
  EXPECT_THAT(parts, ElementsAre("a", "b", "c", "d", "e"));
}

TEST(Strings, ReplaceNeverSearchesInsertedText) {
  EXPECT_EQ(Replace("aaa", "a", "aa"), "aaaaaa");
  // The first two of the three letters go and the search resumes behind them, so one "a" stays.
  EXPECT_EQ(Replace("xaaay", "aa", ""), "xay");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace brelvok::common
