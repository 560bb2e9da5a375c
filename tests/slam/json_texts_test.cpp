/*
 * Checks the JSON text that the feedback functions produce and the typed lookups of JsonParse. The
 * two meet in the event test, which reads the written time back through a JsonParse. Faults are
 * compared by their exact message, so rewording one fails here.
 */
#include <rapidjson/document.h>

#include "brelvok/robot/slam/feedback.hpp"
#include "brelvok/robot/slam/json_parse.hpp"
#include "slam/fixture.hpp"
#include "support/matchers.hpp"

namespace mervick::test {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NUL inside the literal, so the function does receive the bytes after it
// and has to drop them itself.
TEST(Feedback, InfoIsEscapedAndEndsAtItsFirstNul) {
  EXPECT_EQ(createFeedbackStr(false, -1, "\"\\\n\x1f/é\0cut"s),
            R"({"succeed":false,"errorCode":-1,"info":"\"\\\n\u001F/é","data":{}})");
}

TEST(Feedback, EventsCarryTheWallClock) {
  const auto before = std::chrono::system_clock::now();
  const std::string text = taskResultFeedbackStr("", 0, 12, true);
  const auto after = std::chrono::system_clock::now();
  ASSERT_THAT(text,
              testing::MatchesRegex(
                  R"(\{"type":"task_result","sec":[0-9]+,"nanosec":[0-9]{1,9},"errorCode.*)"));

  const JsonParse event(text);
  // The two fields add up to one instant, which must lie between the clock readings around the
  // call.
  const std::chrono::system_clock::time_point stamp(
      std::chrono::seconds(event.document["sec"].GetInt64()) +
      std::chrono::nanoseconds(event.document["nanosec"].GetInt64()));
  EXPECT_TRUE(before <= stamp && stamp <= after);
}

TEST(JsonParse, ReadsTypedValuesAndNamesEachFault) {
  const JsonParse json(R"({"data":{"i":-3,"s":"a\u0000b","f":3.0,"big":2147483648,"list":[7]}})");
  const auto& root = json.document;
  EXPECT_EQ(json.getJsonValue<int>("data", "i"), -3);
  // The string holds three bytes, a, NUL and b. The typed read ends at the NUL, while getJsonBytes
  // returns all three.
  EXPECT_EQ(json.getJsonValue<std::string>("data", "s"), "a");
  EXPECT_EQ(json.getJsonBytes("data", "s"), "a\0b"s);
  EXPECT_EQ(JsonParse::getJsonValue(root, "data", "list", 0).GetInt(), 7);

  const char* const mismatch = "Json type mismatch or unsupported type.";
  const char* const badIndex = "Json array information error.";
  // 2147483648 is one above the largest 32-bit int, and 3.0 is a double although it is whole, so
  // neither reads as int. The list has one element, so index 1 is the first past its end.
  const std::pair<std::function<void()>, const char*> faults[] = {
      {[&] { json.getJsonValue<int>("data", "f"); }, mismatch},
      {[&] { json.getJsonValue<int>("data", "big"); }, mismatch},
      {[&] { json.getJsonValue<std::string>("data", "i"); }, mismatch},
      {[&] { json.getJsonValue<int>("data", "x"); }, "Json key not found: x"},
      {[&] { JsonParse::getJsonValue(root["data"], "list", "x"); },
       "Invalid Json structure, expected an object."},
      {[&] { JsonParse::getJsonValue(root, "data", "list", 1); }, badIndex},
      {[&] { JsonParse::getJsonValue(root, "data", "list", -1); }, badIndex},
      {[&] { JsonParse::getJsonValue(root, "data", 0); }, badIndex},
      {[] { JsonParse("{} x"); }, "Json parse error."},
      {[] { JsonParse("{/**/}"); }, "Json parse error."},
  };
  for (const auto& [read, message] : faults) {
    EXPECT_EQ(messageOf<std::runtime_error>(read), message);
  }
}

}  // namespace
}  // namespace mervick::test
