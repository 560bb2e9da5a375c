// What every JSON text of the command service is read and written with.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/json/parse.hpp"
#include "common/json/string_sink.hpp"

namespace brelvok::robot::slam {

// Writes compact JSON.
class JsonWriter : public rapidjson::Writer<common::StringSink> {
 public:
  using Writer::Writer;

  // A string with all its bytes. Copying one that needs no escapes, such as base64 text, is many
  // times faster than String().
  void Bytes(std::string_view bytes) {
    if (common::NeedsJsonEscapes(bytes)) {
      String(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
      return;
    }
    constexpr size_t kRoomToClose = 8;
    RawValue("\"", 1, rapidjson::kStringType);
    os_->text.reserve(os_->text.size() + bytes.size() + kRoomToClose);
    os_->text.append(bytes).push_back('"');
  }
};

// The text that `write(JsonWriter&)` produces.
template <typename Write>
std::string jsonText(Write write) {
  common::StringSink sink;
  JsonWriter writer(sink);
  write(writer);
  return std::move(sink.text);
}

// A member of the object that is being written. A string ends at its first NUL.
template <typename T>
void put(JsonWriter& writer, const char* key, const T& value) {
  writer.Key(key);
  if constexpr (std::is_arithmetic_v<T>) {
    rapidjson::Value(value).Accept(writer);
  } else {
    writer.String(std::string(value).c_str());
  }
}

inline void putBytes(JsonWriter& writer, const char* key, std::string_view bytes) {
  writer.Key(key);
  writer.Bytes(bytes);
}

// A member whose value is the object that `writeMembers(writer)` fills.
template <typename WriteMembers>
void putObject(JsonWriter& writer, const char* key, WriteMembers writeMembers) {
  writer.Key(key);
  writer.StartObject();
  writeMembers(writer);
  writer.EndObject();
}

template <typename WriteMembers>
std::string objectText(WriteMembers writeMembers) {
  return jsonText([&](JsonWriter& writer) {
    writer.StartObject();
    writeMembers(writer);
    writer.EndObject();
  });
}

// The three members that every reply begins with.
inline void putVerdict(JsonWriter& writer, bool succeed, int errorCode, const std::string& info) {
  put(writer, "succeed", succeed);
  put(writer, "errorCode", errorCode);
  put(writer, "info", info);
}

template <typename WriteData>
std::string replyText(bool succeed, int errorCode, const std::string& info, WriteData writeData) {
  return objectText([&](JsonWriter& writer) {
    putVerdict(writer, succeed, errorCode, info);
    putObject(writer, "data", writeData);
  });
}

template <typename WriteData>
std::string eventText(const std::string& type, int errorCode, const std::string& info,
                      WriteData writeData) {
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  const int64_t now =
      std::chrono::nanoseconds(std::chrono::system_clock::now().time_since_epoch()).count();
  return objectText([&](JsonWriter& writer) {
    put(writer, "type", type);
    put(writer, "sec", now / kNanosPerSecond);
    put(writer, "nanosec", now % kNanosPerSecond);
    put(writer, "errorCode", errorCode);
    put(writer, "info", info);
    putObject(writer, "data", writeData);
  });
}

// The first member named `key`; null when there is none or `object` is not an object.
template <typename Value>
auto findMember(Value& object, const char* key) -> decltype(&object.MemberBegin()->value) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(key);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// The "data" object of a request or a status, or null.
template <typename Value>
auto findData(Value& root) {
  auto* data = findMember(root, "data");
  return data != nullptr && data->IsObject() ? data : nullptr;
}

}  // namespace brelvok::robot::slam
