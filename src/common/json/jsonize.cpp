/*
 * Moves C++ values into and out of Any through paired overloads, so that the JSON code meets only
 * a few types. Small integers and floats are widened on the way in and narrowed again on the way
 * out. Maps and arrays are copied whole, while a Jsonize object exchanges its fields through a
 * JsonMap by its own toJson and fromJson.
 */
#include "brelvok/common/json/jsonize.hpp"

namespace brelvok::common {
namespace {

template <typename Wide, typename T>
void ReadNumber(const Any& any, T& value) {
  // The narrowing does not check the range: 300 read into a uint8_t becomes 44.
  value = static_cast<T>(AnyNumberCast<Wide>(any));
}

template <typename Container>
Container ReadContainer(const Any& any, const char* error) {
  // A JSON null arrives as an empty Any, and so reads as an empty map or array instead of an
  // error.
  if (any.Empty()) return Container();
  // Throws before the caller assigns the result, so the target keeps its old content when the type
  // is wrong.
  if (!IsSameType(any.GetTypeInfo(), typeid(Container))) BV_THROW(JsonException, error);
  return AnyCast<Container>(any);
}

}  // namespace

void FromAny(const Any& any, int8_t& value) { ReadNumber<int32_t>(any, value); }
void FromAny(const Any& any, uint8_t& value) { ReadNumber<uint32_t>(any, value); }
void FromAny(const Any& any, int16_t& value) { ReadNumber<int32_t>(any, value); }
void FromAny(const Any& any, uint16_t& value) { ReadNumber<uint32_t>(any, value); }
void FromAny(const Any& any, int32_t& value) { ReadNumber<int32_t>(any, value); }
void FromAny(const Any& any, uint32_t& value) { ReadNumber<uint32_t>(any, value); }
void FromAny(const Any& any, int64_t& value) { ReadNumber<int64_t>(any, value); }
void FromAny(const Any& any, uint64_t& value) { ReadNumber<uint64_t>(any, value); }
void FromAny(const Any& any, float& value) { ReadNumber<double>(any, value); }
void FromAny(const Any& any, double& value) { ReadNumber<double>(any, value); }
void FromAny(const Any& any, bool& value) { ReadNumber<bool>(any, value); }
void FromAny(const Any& any, std::string& value) { value = AnyCast<std::string>(any); }

void FromAny(const Any& any, JsonMap& value) {
  value = ReadContainer<JsonMap>(any, "not JsonMap error");
}

void FromAny(const Any& any, JsonArray& value) {
  value = ReadContainer<JsonArray>(any, "not JsonArray error");
}

// Hands fromJson the map inside `any`, not a copy, so whatever fromJson changes there stays
// changed in `any`. Unlike the JsonMap overload, this one does not replace an empty Any with an
// empty map.
void FromAny(const Any& any, Jsonize& value) {
  // The cast is sound: even a const Any keeps its value in an object that is not const.
  value.fromJson(const_cast<JsonMap&>(AnyCast<JsonMap>(any)));
}

// Widened because NumberToDocument has no branch for 8-bit and 16-bit integers, and ToJsonString
// would throw on them.
void ToAny(const int8_t& value, Any& any) { any = int32_t{value}; }
void ToAny(const uint8_t& value, Any& any) { any = uint32_t{value}; }
void ToAny(const int16_t& value, Any& any) { any = int32_t{value}; }
void ToAny(const uint16_t& value, Any& any) { any = uint32_t{value}; }
void ToAny(const int32_t& value, Any& any) { any = value; }
void ToAny(const uint32_t& value, Any& any) { any = value; }
void ToAny(const int64_t& value, Any& any) { any = value; }
void ToAny(const uint64_t& value, Any& any) { any = value; }
// The widening is exact, so 0.1f is stored as roughly 0.100000001490116, not as 0.1; reading it
// back into a float restores the same value.
void ToAny(const float& value, Any& any) { any = double{value}; }
void ToAny(const double& value, Any& any) { any = value; }
void ToAny(const bool& value, Any& any) { any = value; }
void ToAny(const std::string& value, Any& any) { any = value; }
void ToAny(const JsonMap& value, Any& any) { any = value; }
void ToAny(const JsonArray& value, Any& any) { any = value; }

void ToAny(const Jsonize& value, Any& any) {
  JsonMap map;
  value.toJson(map);
  // Assigned only after toJson has returned, so `any` keeps its earlier value if toJson throws.
  any = map;
}

}  // namespace brelvok::common
