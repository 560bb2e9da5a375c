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

}  // namespace
}  // namespace brelvok::common
