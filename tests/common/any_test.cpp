/*
 * Pins down how Any stores, copies and converts values. AnyCast is held to the stored type, while
 * AnyNumberCast may change the number's type within limits that the later tests mark out. Failures
 * are checked by exception type and often by exact message, so rewording a message breaks tests.
 */
#include "brelvok/common/any.hpp"

#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

TEST(Any, CastDemandsTheExactType) {
  const volatile int five = 5;
  char buffer[] = "abc";
  EXPECT_EQ(AnyCast<int>(Any(five)), 5);
  EXPECT_EQ(AnyCast<std::string>(Any("abc")), "abc");
  EXPECT_EQ(AnyCast<std::string>(Any(buffer)), "abc");
  EXPECT_EQ(AnyCast<std::string>(Any(&buffer[1])), "bc");
  EXPECT_EQ(AnyCast<std::string>(Any() = &buffer[1]), "bc");
  // The messages carry typeid names as GCC and Clang spell them: l for long, i for int, v for
  // void.
  EXPECT_FAILURE(AnyCast<long>(Any(5)), BadCastException,
                 "AnyCast error. target type is l, but source type is i");
  EXPECT_FAILURE(AnyCast<int>(Any()), BadCastException,
                 "AnyCast error. target type is i, but source type is v");
  EXPECT_THROW(AnyCast<int>(nullptr), BadCastException);
}

TEST(Any, CopiesAreDeepAndAssignmentIsAllOrNothing) {
  Any source = JsonMap{{"a", 1}};
  const Any copy = source;
  // Compares addresses, as equal values would not reveal that the two maps share an element.
  EXPECT_NE(&AnyCast<int>(AnyCast<JsonMap>(copy).at("a")),
            &AnyCast<int>(AnyCast<JsonMap>(source).at("a")));

  source = AnyCast<JsonMap>(source).at("a");  // From a part of its own value.
  EXPECT_EQ(AnyCast<int>(source), 1);

  // The declared copy constructor suppresses the implicit move, so even a temporary has to be
  // copied and throws.
  struct FailsToCopy {
    FailsToCopy() = default;
    FailsToCopy(const FailsToCopy&) { throw std::bad_alloc(); }
  };
  EXPECT_THROW(source = FailsToCopy(), std::bad_alloc);
  Any other;
  // The 1 read from other below shows that the failed assignment left the old value in source.
  other.Swap(source);
  EXPECT_TRUE(source.Empty());
  EXPECT_EQ(AnyCast<int>(other), 1);
}

TEST(AnyNumberCast, ConvertsBetweenAllNumberKinds) {
  const JsonArray sevens = {int8_t{7}, uint8_t{7}, int16_t{7}, uint16_t{7}, 7,   7u,
                            7L,        7UL,        7.9f,       7.9,         7.9L};
  for (const Any& seven : sevens) {
    SCOPED_TRACE(seven.GetTypeInfo().name());
    EXPECT_EQ(AnyNumberCast<int16_t>(seven), 7);
    EXPECT_TRUE(AnyNumberCast<bool>(seven));
    // Only the floating kinds hold 7.9, so as a double exactly the integer kinds equal 7.0.
    EXPECT_EQ(IsInteger(seven.GetTypeInfo()), AnyNumberCast<double>(seven) == 7.0);
  }
  EXPECT_EQ(AnyNumberCast<int>(Any(-3.9)), -3);
  EXPECT_EQ(AnyNumberCast<uint32_t>(Any(-1)), 4'294'967'295u);
  // Integers wrap instead of being refused: 300 - 256 = 44.
  EXPECT_EQ(AnyNumberCast<uint8_t>(Any(300)), 44);
  EXPECT_FALSE(AnyNumberCast<bool>(Any(0.0)));
  // NaN is not equal to zero and so counts as true, though a cast to int refuses it.
  EXPECT_TRUE(AnyNumberCast<bool>(Any(std::nan(""))));
  EXPECT_TRUE(AnyNumberCast<bool>(Any(true)));
}

TEST(AnyNumberCast, RefusesWhatIsNoNumber) {
  const std::string notANumber = "AnyNumberCast error. not number type";
  // A char and a long long are refused even though they are integers to the language.
  for (const Any& value : {Any(), Any("1"), Any('1'), Any(1LL)}) {
    EXPECT_FAILURE(AnyNumberCast<int>(value), BadCastException, notANumber);
  }
  EXPECT_FAILURE(AnyNumberCast<char>(Any(1)), BadCastException, notANumber);
  EXPECT_FAILURE(AnyNumberCast<int>(Any(true)), BadCastException,
                 "AnyNumberCast error. unknown number type:b");
}

TEST(AnyNumberCast, RefusesFloatingValuesBeyondTheIntegersRange) {
  // The fraction is cut off before the range counts: -128.9 becomes -128 and fits, while -129.0
  // does not.
  EXPECT_EQ(AnyNumberCast<int8_t>(Any(-128.9)), -128);
  EXPECT_EQ(AnyNumberCast<int8_t>(Any(127.9)), 127);
  EXPECT_EQ(AnyNumberCast<uint32_t>(Any(-0.9)), 0u);
  EXPECT_EQ(AnyNumberCast<int64_t>(Any(-0x1p63)), INT64_MIN);
  EXPECT_EQ(AnyNumberCast<uint64_t>(Any(0x1p63)), uint64_t{1} << 63);

  EXPECT_THROW(AnyNumberCast<int8_t>(Any(-129.0)), BadCastException);
  EXPECT_THROW(AnyNumberCast<int8_t>(Any(128.0)), BadCastException);
  EXPECT_THROW(AnyNumberCast<uint32_t>(Any(-1.0)), BadCastException);
  EXPECT_THROW(AnyNumberCast<int32_t>(Any(0x1p31f)), BadCastException);
  // INT64_MAX is 2^63 - 1, which a double rounds up to 2^63, so a plain "not above the maximum"
  // check would let this value through.
  EXPECT_THROW(AnyNumberCast<int64_t>(Any(0x1p63)), BadCastException);
  EXPECT_THROW(AnyNumberCast<uint64_t>(Any(0x1p64L)), BadCastException);
  EXPECT_THROW(AnyNumberCast<int>(Any(std::nan(""))), BadCastException);
  EXPECT_THROW(AnyNumberCast<int>(Any(-HUGE_VAL)), BadCastException);
}

}  // namespace
}  // namespace brelvok::common
