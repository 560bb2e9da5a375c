// Texts that the simulated operations read and record.
#pragma once

#include <rapidjson/document.h>

#include <cstring>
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

// Null when the text is not JSON. Graphs come from clients: the iterative parser takes any nesting,
// and no graph needs the ten-digit exponents that crash RapidJSON.
inline rapidjson::Document parse(const std::string& text) {
  rapidjson::Document document;
  for (const char* sign = text.c_str(); (sign = std::strchr(sign, '-')) != nullptr; ++sign) {
    const bool isExponent = sign != text.c_str() && (sign[-1] == 'e' || sign[-1] == 'E');
    if (isExponent && std::strspn(sign + 1, "0123456789") >= 10) return document;
  }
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
