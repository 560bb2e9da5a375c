// Texts that the simulated operations read and record.
#pragma once

#include <rapidjson/document.h>

#include <sstream>
#include <string>

namespace mervick::sim {

template <typename First, typename... Rest>
std::string words(const First& first, const Rest&... rest) {
  std::ostringstream text;
  text << first;
  ((text << ' ' << rest), ...);
  return text.str();
}

// Null when the text is not JSON. The iterative parser takes any nesting.
inline rapidjson::Document parse(const std::string& text) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
  return document;
}

// Null when `object` is not an object or has no such member.
inline const rapidjson::Value& member(const rapidjson::Value& object, const char* key) {
  static const rapidjson::Value null;
  if (!object.IsObject()) return null;
  const auto found = object.FindMember(key);
  return found == object.MemberEnd() ? null : found->value;
}

// The member, or `fallback` when it is missing or of another type.
inline int get(const rapidjson::Value& object, const char* key, int fallback) {
  const auto& value = member(object, key);
  return value.IsInt() ? value.GetInt() : fallback;
}

inline double get(const rapidjson::Value& object, const char* key, double fallback) {
  const auto& value = member(object, key);
  return value.IsNumber() ? value.GetDouble() : fallback;
}

inline std::string get(const rapidjson::Value& object, const char* key,
                       const std::string& fallback) {
  const auto& value = member(object, key);
  return value.IsString() ? value.GetString() : fallback;
}

}  // namespace mervick::sim
