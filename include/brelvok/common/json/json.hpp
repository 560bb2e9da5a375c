// JSON text to and from trees of Any. Safe on any thread. Failures throw JsonException.
#pragma once

#include <string>

#include "brelvok/common/any.hpp"

namespace brelvok::common {

// Gives a JsonMap, a JsonArray, a std::string, a bool or a double; for an integer the first of
// int32_t, uint32_t, int64_t and uint64_t that holds it; for null and for the empty text an empty
// Any. A repeated key keeps its last value. Nesting deeper than 256 is a parse error.
Any FromJsonString(const std::string& text);

// Writes the kinds that FromJsonString gives, and float. An empty `value` gives the empty text.
// Any other kind, NaN and infinity are errors. `pretty` indents by four spaces.
std::string ToJsonString(const Any& value, bool pretty);

}  // namespace brelvok::common
