// A value of any copyable type, and the casts that take it out again. Several threads may read one
// Any at once; a thread that changes it needs the owner's lock. A cast that fails throws
// BadCastException.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "brelvok/common/exception.hpp"

namespace brelvok::common {

inline bool IsSameType(const std::type_info& a, const std::type_info& b) { return a == b; }

// Only these twelve types are numbers. Plain char and long long are not.
inline bool IsBool(const std::type_info& type) { return type == typeid(bool); }
inline bool IsInt8(const std::type_info& type) { return type == typeid(int8_t); }
inline bool IsUint8(const std::type_info& type) { return type == typeid(uint8_t); }
inline bool IsInt16(const std::type_info& type) { return type == typeid(int16_t); }
inline bool IsUint16(const std::type_info& type) { return type == typeid(uint16_t); }
inline bool IsInt32(const std::type_info& type) { return type == typeid(int32_t); }
inline bool IsUint32(const std::type_info& type) { return type == typeid(uint32_t); }
inline bool IsInt64(const std::type_info& type) { return type == typeid(int64_t); }
inline bool IsUint64(const std::type_info& type) { return type == typeid(uint64_t); }
inline bool IsFloat(const std::type_info& type) { return type == typeid(float); }
inline bool IsDouble(const std::type_info& type) { return type == typeid(double); }
inline bool IsLongDouble(const std::type_info& type) { return type == typeid(long double); }

inline bool IsInteger(const std::type_info& type) {
  return IsInt32(type) || IsUint32(type) || IsInt64(type) || IsUint64(type) || IsInt8(type) ||
         IsUint8(type) || IsInt16(type) || IsUint16(type);
}

inline bool IsNumber(const std::type_info& type) {
  return IsBool(type) || IsInteger(type) || IsFloat(type) || IsDouble(type) || IsLongDouble(type);
}

// Holds its own copy of one value, or nothing. Copies are deep; Swap hands a value on without one.
class Any {
 public:
  Any() = default;

  template <typename T, typename = std::enable_if_t<!std::is_array_v<T>>>
  Any(const T& value) : holder_(std::make_unique<Holder<std::remove_cv_t<T>>>(value)) {}

  // Both hold a std::string, never the pointer.
  Any(const char* text) : Any(std::string(text)) {}
  Any(char* text) : Any(std::string(text)) {}

  Any(const Any& other) : holder_(other.holder_ ? other.holder_->Clone() : nullptr) {}

  // An assignment that throws leaves the old value.
  Any& operator=(Any other) { return Swap(other); }

  template <typename T>
  Any& operator=(const T& value) {
    Any other(value);
    return Swap(other);
  }

  Any& Swap(Any& other) {
    holder_.swap(other.holder_);
    return *this;
  }

  bool Empty() const { return holder_ == nullptr; }

  // typeid(void) when empty.
  const std::type_info& GetTypeInfo() const {
    return holder_ ? holder_->GetTypeInfo() : typeid(void);
  }

 private:
  class PlaceHolder {
   public:
    virtual ~PlaceHolder() = default;
    virtual const std::type_info& GetTypeInfo() const = 0;
    virtual std::unique_ptr<PlaceHolder> Clone() const = 0;
  };

  template <typename T>
  class Holder final : public PlaceHolder {
   public:
    // A template, so that the source may be volatile.
    template <typename Source>
    explicit Holder(const Source& source) : value(source) {}

    const std::type_info& GetTypeInfo() const override { return typeid(T); }
    std::unique_ptr<PlaceHolder> Clone() const override { return std::make_unique<Holder>(value); }

    T value;
  };

  template <typename T>
  friend const T& AnyCast(const Any* any);

  std::unique_ptr<PlaceHolder> holder_;
};

// A JSON object and a JSON array. An empty Any stands for null.
using JsonMap = std::map<std::string, Any>;
using JsonArray = std::vector<Any>;

// The held value, which must be exactly a T. The reference lasts while `any` keeps that value.
// Both casts take a null pointer for an empty Any.
template <typename T>
const T& AnyCast(const Any* any) {
  const std::type_info& held = any != nullptr ? any->GetTypeInfo() : typeid(void);
  if (any == nullptr || !IsSameType(typeid(T), held)) {
    BV_THROW(BadCastException, std::string("AnyCast error. target type is ") + typeid(T).name() +
                                   ", but source type is " + held.name());
  }
  return static_cast<const Any::Holder<std::remove_cv_t<T>>&>(*any->holder_).value;
}

template <typename T>
const T& AnyCast(const Any& any) {
  return AnyCast<T>(&any);
}

namespace detail {

template <typename T, typename Source>
T ConvertNumber(Source value) {
  if constexpr (std::is_floating_point_v<Source> && std::is_integral_v<T> &&
                !std::is_same_v<T, bool>) {
    // Both bounds are exact in every floating type, which the largest T is not.
    const auto lowest = static_cast<Source>(std::numeric_limits<T>::min());
    const Source pastHighest = std::ldexp(Source{1}, std::numeric_limits<T>::digits);
    if (std::isnan(value) || std::trunc(value) < lowest || value >= pastHighest) {
      BV_THROW(BadCastException, "AnyNumberCast error. number out of range");
    }
  }
  return static_cast<T>(value);
}

// Converts from whichever of the listed kinds `any` holds.
template <typename T, typename Kind, typename... OtherKinds>
T ConvertHeldNumber(const Any& any) {
  if (IsSameType(typeid(Kind), any.GetTypeInfo())) return ConvertNumber<T>(AnyCast<Kind>(any));
  if constexpr (sizeof...(OtherKinds) > 0) {
    return ConvertHeldNumber<T, OtherKinds...>(any);
  } else {
    BV_THROW(BadCastException,
             std::string("AnyNumberCast error. unknown number type:") + any.GetTypeInfo().name());
  }
}

}  // namespace detail

// The held number as a T. Integers wrap around. A floating value loses its fraction, and fails if
// it is NaN or beyond the range of an integer T. Every number converts to bool, a bool to no other.
template <typename T>
T AnyNumberCast(const Any* any) {
  if constexpr (std::is_arithmetic_v<T>) {
    if (any != nullptr && IsNumber(typeid(T)) && IsNumber(any->GetTypeInfo())) {
      return detail::ConvertHeldNumber<T, T, float, double, long double, int8_t, uint8_t, int16_t,
                                       uint16_t, int32_t, uint32_t, int64_t, uint64_t>(*any);
    }
  }
  BV_THROW(BadCastException, "AnyNumberCast error. not number type");
}

template <typename T>
T AnyNumberCast(const Any& any) {
  return AnyNumberCast<T>(&any);
}

}  // namespace brelvok::common
