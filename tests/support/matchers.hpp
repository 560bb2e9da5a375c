// What the tests would take from GoogleTest 1.11, if the robot's system did not come with 1.10.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <utility>

// Expects `statement` to throw a `Class` whose message is `message`, a text or a matcher.
#define EXPECT_FAILURE(statement, Class, message) \
  EXPECT_THAT(::mervick::test::messageOf<Class>([&] { statement; }), message) << #statement

namespace mervick::test {

template <typename Class, typename Action>
std::string messageOf(Action action) {
  try {
    action();
  } catch (const Class& e) {
    return e.what();
  }
  return "(nothing was thrown)";
}

template <size_t kCount, typename Record>
auto fieldsOf(const Record& record) {
  if constexpr (kCount == 2) {
    const auto& [a, b] = record;
    return std::make_tuple(a, b);
  } else if constexpr (kCount == 3) {
    const auto& [a, b, c] = record;
    return std::make_tuple(a, b, c);
  } else if constexpr (kCount == 4) {
    const auto& [a, b, c, d] = record;
    return std::make_tuple(a, b, c, d);
  } else if constexpr (kCount == 7) {
    const auto& [a, b, c, d, e, f, g] = record;
    return std::make_tuple(a, b, c, d, e, f, g);
  } else {
    const auto& [a, b, c, d, e, f, g, h] = record;
    return std::make_tuple(a, b, c, d, e, f, g, h);
  }
}

template <typename Fields, typename Expected, size_t... kIndex>
bool eachMatches(const Fields& fields, const Expected& expected, std::index_sequence<kIndex...>) {
  return (testing::Value(std::get<kIndex>(fields), std::get<kIndex>(expected)) && ...);
}

MATCHER_P(HasFieldTuple, expected, "") {
  constexpr size_t kCount = std::tuple_size_v<std::decay_t<decltype(expected)>>;
  const auto fields = fieldsOf<kCount>(arg);
  *result_listener << "whose fields are " << testing::PrintToString(fields);
  return eachMatches(fields, expected, std::make_index_sequence<kCount>());
}

// Matches a structure or a tuple field by field, each against a value or a matcher.
template <typename... Expected>
auto HasFields(Expected... expected) {
  return HasFieldTuple(std::make_tuple(expected...));
}

}  // namespace mervick::test
