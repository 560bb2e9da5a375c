#include <gtest/gtest.h>

#include "common/json/parse.hpp"

namespace brelvok::common {
namespace {

bool Parses(const std::string& text) {
  rapidjson::Document document;
  return !ParseJson(text, document).IsError();
}

std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJson, NestingBeyondTheLimitIsAParseError) {
  EXPECT_TRUE(Parses(Nested(256)));
  EXPECT_TRUE(Parses("[" + Nested(255) + "," + Nested(255) + "]"));
  EXPECT_FALSE(Parses(Nested(257)));
  EXPECT_FALSE(Parses("{\"a\":" + Nested(256) + "}"));
  EXPECT_FALSE(Parses(std::string(1000000, '[')));
}

TEST(ParseJson, AnExponentThatWouldOverflowIsAParseError) {
  EXPECT_FALSE(Parses("0.0000000000001e-2147483639"));
  EXPECT_FALSE(Parses(R"(["\\", 0.0000000000001E-002147483639])"));
  EXPECT_FALSE(Parses(R"("\)"));
  for (const char* tooBig : {"1e309", "2e308", "[-2e308]"}) EXPECT_FALSE(Parses(tooBig)) << tooBig;
  EXPECT_TRUE(Parses("1.7e308"));
  EXPECT_TRUE(Parses(R"([-2147483639000, 1e-0000000000999999999, "\"0.1e-2147483639"])"));
}

TEST(ParseJson, LongStringsComeOutAsFromRapidJsonItself) {
  const std::string plain = '"' + std::string(2000, 'x') + '"';
  const std::string start = plain.substr(0, 1500);
  for (const std::string& text :
       {plain, R"({"a":["\"",)" + plain + R"(,""],"b":)" + start + "\"}", "{" + plain + ":1}",
        "[" + start + "\\n\"]", "[" + start + "\n\"]", "[" + start, "[" + plain + "x]",
        "[1" + plain + "]", "[x," + plain + "]"}) {
    rapidjson::Document ours, theirs;
    const rapidjson::ParseResult result = ParseJson(text, ours);
    theirs.Parse(text.c_str());
    EXPECT_EQ(result.Code(), theirs.GetParseError());
    EXPECT_EQ(result.Offset(), theirs.GetErrorOffset());
    EXPECT_TRUE(ours == theirs);
  }
}

}  // namespace
}  // namespace brelvok::common
