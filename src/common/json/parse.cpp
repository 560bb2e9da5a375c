#include "common/json/parse.hpp"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>

namespace brelvok::common {
namespace {

using rapidjson::SizeType;

// Passes the reader's events on to a document and ends the parse when they nest too deeply.
class DepthLimiter {
 public:
  explicit DepthLimiter(rapidjson::Document& document) : document_(document) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool value) { return document_.Bool(value); }
  bool Int(int value) { return document_.Int(value); }
  bool Uint(unsigned value) { return document_.Uint(value); }
  bool Int64(int64_t value) { return document_.Int64(value); }
  bool Uint64(uint64_t value) { return document_.Uint64(value); }
  bool Double(double value) { return document_.Double(value); }
  bool RawNumber(const char* text, SizeType size, bool copy) { return String(text, size, copy); }
  bool Key(const char* text, SizeType size, bool copy) { return String(text, size, copy); }
  bool String(const char* text, SizeType size, bool copy) {
    return document_.String(text, size, copy);
  }

  bool StartObject() { return ++depth_ <= kMaxJsonDepth && document_.StartObject(); }
  bool StartArray() { return ++depth_ <= kMaxJsonDepth && document_.StartArray(); }
  bool EndObject(SizeType members) {
    --depth_;
    return document_.EndObject(members);
  }
  bool EndArray(SizeType elements) {
    --depth_;
    return document_.EndArray(elements);
  }

 private:
  rapidjson::Document& document_;
  int depth_ = 0;
};

// Just behind the closing quotation mark of the string whose content starts at `text`.
const char* SkipString(const char* text) {
  while (*(text += std::strcspn(text, "\"\\")) == '\\') text += text[1] != '\0' ? 2 : 1;
  return *text == '"' ? text + 1 : text;
}

// RapidJSON 1.1.0 adds a number's negative exponent to that of its fraction in an int, and when
// the sum overflows it reads far outside its table of powers.
const char* FindExtremeExponent(const char* const text) {
  constexpr size_t kMostDigits = 9;
  for (const char* next = text; (next = std::strpbrk(next, "\"-")) != nullptr;) {
    const char* const mark = next++;
    if (*mark == '"') {
      next = SkipString(next);
    } else if (mark != text && (mark[-1] == 'e' || mark[-1] == 'E')) {
      next += std::strspn(next, "0");
      if (std::strspn(next, "0123456789") > kMostDigits) return mark;
    }
  }
  return nullptr;
}

}  // namespace

rapidjson::ParseResult ParseJson(const std::string& text, rapidjson::Document& document) {
  if (const char* exponent = FindExtremeExponent(text.c_str())) {
    return {rapidjson::kParseErrorNumberTooBig, static_cast<size_t>(exponent - text.c_str())};
  }
  rapidjson::ParseResult result;
  auto parse = [&](rapidjson::Document& target) {
    DepthLimiter limiter(target);
    rapidjson::StringStream stream(text.c_str());
    result = rapidjson::Reader().Parse(stream, limiter);
    return !result.IsError();
  };
  document.Populate(parse);
  return result;
}

}  // namespace brelvok::common
