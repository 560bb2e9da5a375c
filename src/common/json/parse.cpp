#include "common/json/parse.hpp"

#include <rapidjson/reader.h>

#include <cstdint>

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

}  // namespace

rapidjson::ParseResult ParseJson(const std::string& text, rapidjson::Document& document) {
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
