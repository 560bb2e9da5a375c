// Typed access to a request. Whatever the text, a failure is a std::runtime_error and never an
// assertion. An object belongs to one thread.
#pragma once

#include <rapidjson/document.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace brelvok::robot::slam {

class JsonParse {
 public:
  using Value = rapidjson::Value;

  explicit JsonParse(const std::string& json);

  // A member of `value`, a member of that member, or an element of either.
  static const Value& getJsonValue(const Value& value, const char* key);
  static const Value& getJsonValue(const Value& value, const char* key1, const char* key2);
  static const Value& getJsonValue(const Value& value, const char* key, int index);
  static const Value& getJsonValue(const Value& value, const char* key1, const char* key2,
                                   int index);

  // document[key1][key2], converted with as<T>.
  template <typename T>
  T getJsonValue(const char* key1, const char* key2) const {
    return as<T>(getJsonValue(document, key1, key2));
  }

  // The string document[key1][key2] with all its bytes, for file content.
  std::string getJsonBytes(const char* key1, const char* key2) const;

  // An int, a bool, or a std::string up to its first NUL.
  template <typename T>
  static T as(const Value& value) {
    using Stored = std::conditional_t<std::is_same_v<T, std::string>, const char*, T>;
    if (!value.Is<Stored>()) throw typeMismatch();
    return value.Get<Stored>();
  }

  rapidjson::Document document;

 private:
  static std::runtime_error typeMismatch();
};

}  // namespace brelvok::robot::slam
