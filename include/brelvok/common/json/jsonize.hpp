// Plain values and records to and from Any, and through it to and from JSON text. Safe on any
// thread, as long as no other thread changes the value or the Any meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "brelvok/common/any.hpp"
#include "brelvok/common/json/json.hpp"

namespace brelvok::common {

// The base of records that describe themselves as a JSON object.
class Jsonize {
 public:
  virtual void toJson(JsonMap& map) const = 0;
  // May change `map`, as a subscript with a missing key does.
  virtual void fromJson(JsonMap& map) = 0;

 protected:
  ~Jsonize() = default;  // Records are never deleted through this base.
};

// Numbers convert as by AnyNumberCast, the narrow kinds by way of 32 bits or double. An empty Any
// gives an empty JsonMap or JsonArray, and any other wrong kind for those two throws JsonException;
// the other failures throw BadCastException. A failure leaves `value` as it was, except that a
// record keeps the fields it has read. A record reads the map inside `any` itself, not a copy.
void FromAny(const Any& any, int8_t& value);
void FromAny(const Any& any, uint8_t& value);
void FromAny(const Any& any, int16_t& value);
void FromAny(const Any& any, uint16_t& value);
void FromAny(const Any& any, int32_t& value);
void FromAny(const Any& any, uint32_t& value);
void FromAny(const Any& any, int64_t& value);
void FromAny(const Any& any, uint64_t& value);
void FromAny(const Any& any, float& value);
void FromAny(const Any& any, double& value);
void FromAny(const Any& any, bool& value);
void FromAny(const Any& any, std::string& value);
void FromAny(const Any& any, JsonMap& value);
void FromAny(const Any& any, JsonArray& value);
void FromAny(const Any& any, Jsonize& value);

// The narrow kinds widen to those that JSON text can be written from.
void ToAny(const int8_t& value, Any& any);
void ToAny(const uint8_t& value, Any& any);
void ToAny(const int16_t& value, Any& any);
void ToAny(const uint16_t& value, Any& any);
void ToAny(const int32_t& value, Any& any);
void ToAny(const uint32_t& value, Any& any);
void ToAny(const int64_t& value, Any& any);
void ToAny(const uint64_t& value, Any& any);
void ToAny(const float& value, Any& any);
void ToAny(const double& value, Any& any);
void ToAny(const bool& value, Any& any);
void ToAny(const std::string& value, Any& any);
void ToAny(const JsonMap& value, Any& any);
void ToAny(const JsonArray& value, Any& any);
void ToAny(const Jsonize& value, Any& any);
void ToAny(const char* value, Any& any) = delete;  // It would be taken for a bool.

template <typename T>
void FromJson(const Any& any, T& value) {
  FromAny(any, value);
}

template <typename T>
void ToJson(const T& value, Any& any) {
  ToAny(value, any);
}

template <typename T>
void FromJsonString(const std::string& text, T& value) {
  FromJson(FromJsonString(text), value);
}

template <typename T>
std::string ToJsonString(const T& value, bool pretty) {
  Any any;
  ToJson(value, any);
  return ToJsonString(any, pretty);
}

}  // namespace brelvok::common
