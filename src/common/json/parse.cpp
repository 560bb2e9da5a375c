#include "common/json/parse.hpp"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brelvok::common {
namespace {

using rapidjson::SizeType;

// The closing quotation mark of the string whose content starts at `text`, or the text's end.
const char* EndOfString(const char* text) {
  while (*(text += std::strcspn(text, "\"\\")) == '\\') text += text[1] != '\0' ? 2 : 1;
  return text;
}

// What a quick pass over a text finds that RapidJSON's reader had better not see.
struct Survey {
  explicit Survey(const char* const text) {
    constexpr size_t kLeastBulk = 1024;
    constexpr size_t kMostExponentDigits = 9;
    size_t strings = 0;
    for (const char* next = text; (next = std::strpbrk(next, "\"-")) != nullptr;) {
      const char* const mark = next++;
      if (*mark == '"') {
        const std::string_view content(next, EndOfString(next) - next);
        next += content.size();
        if (*next == '\0') return;
        ++next;
        ++strings;
        if (content.size() >= std::max(kLeastBulk, bulk.size()) && !NeedsJsonEscapes(content)) {
          bulk = content;
          bulkNumber = strings;
        }
      } else if (mark != text && (mark[-1] == 'e' || mark[-1] == 'E')) {
        next += std::strspn(next, "0");
        if (std::strspn(next, "0123456789") > kMostExponentDigits) extremeExponent = mark;
      }
    }
  }

  // RapidJSON 1.1.0 adds a number's negative exponent to that of its fraction in an int, and when
  // the sum overflows it reads far outside its table of powers.
  const char* extremeExponent = nullptr;

  // A long string without escapes, such as a block of a point cloud, which the reader would copy a
  // byte at a time. Keys and values are numbered together, from 1.
  std::string_view bulk;
  size_t bulkNumber = 0;
};

// Passes the reader's events on to a document. It puts the bulk back in its place, and ends the
// parse when the events nest too deeply or a number is not finite.
class Builder {
 public:
  Builder(rapidjson::Document& document, const Survey& survey)
      : document_(document), survey_(survey) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool value) { return document_.Bool(value); }
  bool Int(int value) { return document_.Int(value); }
  bool Uint(unsigned value) { return document_.Uint(value); }
  bool Int64(int64_t value) { return document_.Int64(value); }
  bool Uint64(uint64_t value) { return document_.Uint64(value); }
  // The reader bounds only the exponent, and so lets 2e308 through as infinity.
  bool Double(double value) { return std::isfinite(value) && document_.Double(value); }
  bool RawNumber(const char* text, SizeType size, bool copy) { return String(text, size, copy); }
  bool Key(const char* text, SizeType size, bool copy) { return String(text, size, copy); }
  bool String(const char* text, SizeType size, bool copy) {
    if (++strings_ != survey_.bulkNumber) return document_.String(text, size, copy);
    return document_.String(survey_.bulk.data(), static_cast<SizeType>(survey_.bulk.size()), true);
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
  const Survey& survey_;
  size_t strings_ = 0;
  int depth_ = 0;
};

}  // namespace

// Strides of a fixed length, without an early exit, which the compiler vectorises.
bool NeedsJsonEscapes(std::string_view bytes) {
  constexpr size_t kStride = 256;
  const auto needsEscape = [](unsigned char c) { return (c < ' ') | (c == '"') | (c == '\\'); };
  for (; bytes.size() >= kStride; bytes.remove_prefix(kStride)) {
    unsigned char found = 0;
    for (size_t i = 0; i < kStride; ++i) found |= needsEscape(bytes[i]);
    if (found) return true;
  }
  return std::any_of(bytes.begin(), bytes.end(), needsEscape);
}

rapidjson::ParseResult ParseJson(const std::string& text, rapidjson::Document& document) {
  const Survey survey(text.c_str());
  if (survey.extremeExponent != nullptr) {
    return {rapidjson::kParseErrorNumberTooBig,
            static_cast<size_t>(survey.extremeExponent - text.c_str())};
  }
  const size_t bulkSize = survey.bulk.size();
  const size_t bulkAt = bulkSize == 0 ? 0 : survey.bulk.data() - text.c_str();
  const std::string withoutBulk =
      bulkSize == 0 ? "" : text.substr(0, bulkAt) + text.substr(bulkAt + bulkSize);

  rapidjson::ParseResult result;
  auto parse = [&](rapidjson::Document& target) {
    Builder builder(target, survey);
    const std::string& parsed = bulkSize == 0 ? text : withoutBulk;
    rapidjson::StringStream stream(parsed.c_str());
    result = rapidjson::Reader().Parse(stream, builder);
    // Whatever the stream, the reader stops at a NUL byte as at the end: it must be the end.
    if (!result.IsError() && stream.Tell() != parsed.size()) {
      result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    }
    return !result.IsError();
  };
  document.Populate(parse);
  if (result.IsError() && result.Offset() > bulkAt) {
    result.Set(result.Code(), result.Offset() + bulkSize);
  }
  return result;
}

}  // namespace brelvok::common
