#include "brelvok/common/json/jsonize.hpp"
#include "common/fixtures.hpp"

namespace brelvok::common {
namespace {

TEST(Json, AValueGetsTheFirstKindThatHoldsIt) {
  const std::pair<const char*, const std::type_info&> cases[] = {
      {"", typeid(void)},
      {"null", typeid(void)},
      {"true", typeid(bool)},
      {"\"\"", typeid(std::string)},
      {"-2147483648", typeid(int32_t)},
      {"2147483647", typeid(int32_t)},
      {"2147483648", typeid(uint32_t)},
      {"4294967296", typeid(int64_t)},
      {"-2147483649", typeid(int64_t)},
      {"9223372036854775808", typeid(uint64_t)},
      {"18446744073709551616", typeid(double)},
      {"1.0", typeid(double)},
      {"1e2", typeid(double)},
      {"{}", typeid(JsonMap)},
      {"[]", typeid(JsonArray)},
  };
  for (const auto& [text, kind] : cases) {
    EXPECT_STREQ(FromJsonString(text).GetTypeInfo().name(), kind.name()) << text;
  }
}

TEST(Json, TextComesBackInCanonicalForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"null", ""},
      {" 5\n", "5"},
      {"\xEF\xBB\xBF[null]", "[null]"},
      {R"({"b":1,"a":{"x":null},"b":2})", R"({"a":{"x":null},"b":2})"},
      {"[1.0,1e2,1e21,1.5e-7,false]", "[1.0,100.0,1e21,1.5e-7,false]"},
      {"[3000000000,-3000000000,10000000000000000000]",
       "[3000000000,-3000000000,10000000000000000000]"},
      {R"({"k\u0000y":"a\u0000\u001f\n\/\""})", R"({"k\u0000y":"a\u0000\u001F\n/\""})"},
      {"\"\xFF\"", "\"\xFF\""},
  };
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(ToJsonString(FromJsonString(text), false), written);
  }
  EXPECT_EQ(ToJsonString(Any(0.1f), false), "0.10000000149011612");
  EXPECT_EQ(ToJsonString(FromJsonString(R"({"a":1,"b":[true,"x"],"c":{}})"), true), R"({
    "a": 1,
    "b": [
        true,
        "x"
    ],
    "c": {}
})");
}

TEST(Json, AParseErrorGivesItsByteOffset) {
  const std::pair<std::string, int> cases[] = {
      {"  ", 2},
      {"[1,]", 3},
      {"{'a':1}", 1},
      {"// x\n1", 0},
      {"NaN", 0},
      {"1 2", 2},
      {"\xEF\xBB\xBF[1,]", 6},
      {std::string(1'000'000, '['), 257},
      // A NUL byte ends no text, also after a long string, which is parsed apart.
      {std::string("1\0 2", 4), 1},
      {std::string("\xEF\xBB\xBF{} \0", 7), 6},
      {"[\"" + std::string(2000, 'x') + std::string("\"]\0", 3), 2004},
  };
  for (const auto& [text, offset] : cases) {
    const std::string& input = text;
    EXPECT_FAILURE(FromJsonString(input), JsonException,
                   "parse json error. at offset:" + std::to_string(offset));
  }
}

TEST(Json, AValueWithoutAJsonFormIsRefused) {
  const auto write = [](const Any& value) { ToJsonString(Any(JsonMap{{"a", value}}), false); };
  EXPECT_FAILURE(write(int8_t{1}), JsonException, "unknown any number type");
  EXPECT_FAILURE(write(1.0L), JsonException, "unknown any number type");
  EXPECT_FAILURE(write('c'), JsonException, "unknown any type:c");
  EXPECT_THROW(write(std::nan("")), JsonException);
  EXPECT_THROW(write(HUGE_VALF), JsonException);
}

template <typename T>
T Read(const std::string& text) {
  T value{};
  FromJsonString(text, value);
  return value;
}

template <typename T>
void ExpectRoundTrip(T value, const std::type_info& heldAs) {
  Any any = "replaced";
  ToJson(value, any);
  EXPECT_STREQ(any.GetTypeInfo().name(), heldAs.name());
  EXPECT_EQ(Read<T>(ToJsonString(value, false)), value);
}

TEST(Jsonize, PlainValuesWidenAndComeBack) {
  ExpectRoundTrip<int8_t>(-1, typeid(int32_t));
  ExpectRoundTrip<uint8_t>(255, typeid(uint32_t));
  ExpectRoundTrip<int16_t>(INT16_MIN, typeid(int32_t));
  ExpectRoundTrip<uint16_t>(UINT16_MAX, typeid(uint32_t));
  ExpectRoundTrip(INT32_MIN, typeid(int32_t));
  ExpectRoundTrip(UINT32_MAX, typeid(uint32_t));
  ExpectRoundTrip(INT64_MIN, typeid(int64_t));
  ExpectRoundTrip(UINT64_MAX, typeid(uint64_t));
  ExpectRoundTrip(0.1f, typeid(double));
  ExpectRoundTrip(0.1, typeid(double));
  ExpectRoundTrip(true, typeid(bool));
  ExpectRoundTrip<std::string>("x", typeid(std::string));
}

TEST(Jsonize, ReadingConvertsNumbersAndNothingElse) {
  EXPECT_EQ(Read<int8_t>("300"), 44);
  EXPECT_EQ(Read<int8_t>("300.5"), 44);
  EXPECT_EQ(Read<float>("1"), 1.0f);
  EXPECT_TRUE(Read<bool>("0.5"));
  EXPECT_THROW(Read<int>("true"), BadCastException);
  EXPECT_THROW(Read<bool>("\"true\""), BadCastException);
  EXPECT_THROW(Read<std::string>("5"), BadCastException);

  auto map = Read<JsonMap>(R"({"a":1})");
  EXPECT_FAILURE(FromJsonString("[]", map), JsonException, "not JsonMap error");
  EXPECT_EQ(ToJsonString(map, false), R"({"a":1})");
  FromJsonString("null", map);
  EXPECT_THAT(map, IsEmpty());

  auto array = Read<JsonArray>("[1]");
  EXPECT_FAILURE(FromJsonString("{}", array), JsonException, "not JsonArray error");
  EXPECT_EQ(ToJsonString(array, false), "[1]");
  FromJsonString("null", array);
  EXPECT_THAT(array, IsEmpty());
}

struct Waypoint final : Jsonize {
  void toJson(JsonMap& map) const override {
    ToJson(name, map["name"]);
    ToJson(id, map["id"]);
  }
  void fromJson(JsonMap& map) override {
    FromJson(map["name"], name);
    FromJson(map["id"], id);
  }

  std::string name;
  int64_t id = 0;
};

TEST(Jsonize, ARecordIsAJsonObject) {
  Waypoint point;
  FromJsonString(R"({"name":"dock","id":3,"other":0})", point);
  EXPECT_EQ(ToJsonString(point, false), R"({"id":3,"name":"dock"})");

  EXPECT_THROW(FromJsonString("", point), BadCastException);
  EXPECT_THROW(FromJsonString("[1]", point), BadCastException);
  EXPECT_THROW(FromJsonString(R"({"name":"door"})", point), BadCastException);
  EXPECT_EQ(ToJsonString(point, false), R"({"id":3,"name":"door"})");
}

}  // namespace
}  // namespace brelvok::common
