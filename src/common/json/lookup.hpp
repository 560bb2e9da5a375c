#pragma once

#include <string>

#include "brelvok/common/any.hpp"

namespace brelvok::common {

// Null when `object` lacks the key. A JSON null is an empty value, not a missing one.
inline const Any* Find(const JsonMap& object, const std::string& key) {
  const auto member = object.find(key);
  return member == object.end() ? nullptr : &member->second;
}

}  // namespace brelvok::common
