/*
 * Parses a JSON text once, in the constructor, and looks members up in the kept document
 * afterwards. The longer lookups are chains of the one-key lookup, which throws std::runtime_error
 * with the name of the key at which the path broke. A lookup gives a reference into the value it
 * searched, so the result must not outlive that document.
 */
#include "brelvok/robot/slam/json_parse.hpp"

#include "common/json/parse.hpp"
#include "slam/json_text.hpp"
#include "slam/log.hpp"

namespace brelvok::robot::slam {

using Value = JsonParse::Value;

JsonParse::JsonParse(const std::string& json) {
  if (common::ParseJson(json, document).IsError()) {
    logError("Json parse error.");
    throw std::runtime_error("Json parse error.");
  }
}

const Value& JsonParse::getJsonValue(const Value& value, const char* key) {
  if (!value.IsObject()) throw std::runtime_error("Invalid Json structure, expected an object.");
  const Value* member = findMember(value, key);
  if (member == nullptr) throw std::runtime_error(std::string("Json key not found: ") + key);
  return *member;
}

const Value& JsonParse::getJsonValue(const Value& value, const char* key1, const char* key2) {
  return getJsonValue(getJsonValue(value, key1), key2);
}

const Value& JsonParse::getJsonValue(const Value& value, const char* key, int index) {
  const Value& array = getJsonValue(value, key);
  // The sign is tested before the cast, since -1 would become a huge unsigned index.
  if (!array.IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array.Size()) {
    throw std::runtime_error("Json array information error.");
  }
  return array[index];
}

const Value& JsonParse::getJsonValue(const Value& value, const char* key1, const char* key2,
                                     int index) {
  return getJsonValue(getJsonValue(value, key1), key2, index);
}

std::string JsonParse::getJsonBytes(const char* key1, const char* key2) const {
  const Value& value = getJsonValue(document, key1, key2);
  if (!value.IsString()) throw typeMismatch();
  // The length is passed along so that a NUL inside the string does not end it.
  return {value.GetString(), value.GetStringLength()};
}

std::runtime_error JsonParse::typeMismatch() {
  return std::runtime_error("Json type mismatch or unsupported type.");
}

}  // namespace brelvok::robot::slam
