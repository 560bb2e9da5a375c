/*
 * Converts between JSON text and a tree of Any values, with a RapidJSON document as the middle
 * step in both directions. Reading parses the text and then rebuilds the document recursively as
 * maps, arrays and scalars. Writing replays the tree as handler calls on a document, which a
 * compact or a pretty writer then prints. Inside a tree, an empty Any and a JSON null stand for
 * each other. Text that does not parse, a value of an unsupported type and a number that is not
 * finite end in a JsonException.
 */
#include "brelvok/common/json/json.hpp"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <string_view>
#include <utility>

#include "brelvok/common/string_tool.hpp"
#include "common/json/parse.hpp"
#include "common/json/string_sink.hpp"

namespace brelvok::common {
namespace {

using rapidjson::SizeType;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Makes Populate adopt the value that was already built through the document's handler calls.
struct NoneGenerator {
  bool operator()(rapidjson::Document&) const { return true; }
};

template <typename T>
bool Holds(const Any& any) {
  return IsSameType(any.GetTypeInfo(), typeid(T));
}

// Puts an empty container into `any` to be filled in place: storing a full one would copy its tree.
template <typename Container>
Container& Emplace(Any& any) {
  any = Container();
  return const_cast<Container&>(AnyCast<Container>(any));
}

std::string Text(const rapidjson::Value& value) {
  return {value.GetString(), value.GetStringLength()};
}

// Picks the first type that fits, in this order, because RapidJSON marks a small integer as
// fitting several: 5 becomes an int, 3000000000 an unsigned int and 5000000000 an int64_t. A
// number that was parsed as a double, such as 1.0, stays one.
Any ValueToNumber(const rapidjson::Value& value) {
  if (value.IsDouble()) return value.GetDouble();
  if (value.IsInt()) return value.GetInt();
  if (value.IsUint()) return value.GetUint();
  if (value.IsInt64()) return value.GetInt64();
  return value.GetUint64();
}

// A JSON null matches no branch and so comes back as an empty Any.
Any ValueToAny(const rapidjson::Value& value) {
  Any result;
  if (value.IsBool()) {
    result = value.GetBool();
  } else if (value.IsString()) {
    result = Text(value);
  } else if (value.IsNumber()) {
    result = ValueToNumber(value);
  } else if (value.IsObject()) {
    JsonMap& map = Emplace<JsonMap>(result);
    // Assigning through the key means that the last of several members with the same name wins.
    for (const auto& member : value.GetObject()) map[Text(member.name)] = ValueToAny(member.value);
  } else if (value.IsArray()) {
    JsonArray& array = Emplace<JsonArray>(result);
    array.resize(value.Size());
    for (SizeType i = 0; i < value.Size(); ++i) array[i] = ValueToAny(value[i]);
  }
  return result;
}

void NumberToDocument(const Any& any, rapidjson::Document& document) {
  if (Holds<int32_t>(any)) {
    document.Int(AnyCast<int32_t>(any));
  } else if (Holds<uint32_t>(any)) {
    document.Uint(AnyCast<uint32_t>(any));
  } else if (Holds<int64_t>(any)) {
    document.Int64(AnyCast<int64_t>(any));
  } else if (Holds<uint64_t>(any)) {
    document.Uint64(AnyCast<uint64_t>(any));
  } else if (Holds<double>(any) || Holds<float>(any)) {
    const auto number = AnyNumberCast<double>(any);
    // JSON has no notation for NaN or infinity. RapidJSON's writer would stop at one, and Write
    // does not look at the result of Accept.
    if (!std::isfinite(number)) BV_THROW(JsonException, "json number is not finite");
    document.Double(number);
  } else {
    BV_THROW(JsonException, "unknown any number type");
  }
}

void AnyToDocument(const Any& any, rapidjson::Document& document) {
  if (any.Empty()) {
    document.Null();
  } else if (Holds<bool>(any)) {
    document.Bool(AnyCast<bool>(any));
  } else if (Holds<std::string>(any)) {
    const auto& text = AnyCast<std::string>(any);
    document.String(text.data(), static_cast<SizeType>(text.size()), /*copy=*/true);
  } else if (IsNumber(any.GetTypeInfo())) {
    NumberToDocument(any, document);
  } else if (Holds<JsonArray>(any)) {
    const auto& array = AnyCast<JsonArray>(any);
    document.StartArray();
    for (const Any& element : array) AnyToDocument(element, document);
    // The count tells the document how many finished values to take off its stack, so it must
    // match the elements just added. EndObject below counts key and value pairs in the same way.
    document.EndArray(static_cast<SizeType>(array.size()));
  } else if (Holds<JsonMap>(any)) {
    const auto& map = AnyCast<JsonMap>(any);
    document.StartObject();
    for (const auto& [key, value] : map) {
      document.Key(key.data(), static_cast<SizeType>(key.size()), /*copy=*/true);
      AnyToDocument(value, document);
    }
    document.EndObject(static_cast<SizeType>(map.size()));
  } else {
    BV_THROW(JsonException, std::string("unknown any type:") + any.GetTypeInfo().name());
  }
}

template <typename Writer>
std::string Write(const rapidjson::Document& document) {
  StringSink sink;
  Writer writer(sink);
  document.Accept(writer);
  // A member of a local is not moved on return by itself; without the move the whole text would be
  // copied.
  return std::move(sink.text);
}

}  // namespace

Any FromJsonString(const std::string& text) {
  if (text.empty()) return {};

  const bool hasMark = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
  const size_t start = hasMark ? kByteOrderMark.size() : 0;
  rapidjson::Document document;
  const rapidjson::ParseResult result = ParseJson(text.substr(start), document);
  if (result.IsError()) {
    // The parser counts from after the byte order mark, so its length is added back: offset 4
    // behind a mark is reported as 7 in the caller's text.
    BV_THROW(JsonException, "parse json error. at offset:" + ToString(start + result.Offset()));
  }
  return ValueToAny(document);
}

std::string ToJsonString(const Any& value, bool pretty) {
  // Only an empty root gives empty text, which FromJsonString turns back into an empty value; an
  // empty value deeper down is written as null.
  if (value.Empty()) return {};

  rapidjson::Document document;
  AnyToDocument(value, document);
  NoneGenerator generator;
  // The handler calls leave the finished root on the document's internal stack; until Populate
  // takes it from there, the document itself is still null and would print as such.
  document.Populate(generator);

  if (pretty) return Write<rapidjson::PrettyWriter<StringSink>>(document);
  return Write<rapidjson::Writer<StringSink>>(document);
}

}  // namespace brelvok::common
