// The one way the library parses JSON text. Safe on any thread.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace brelvok::common {

// RapidJSON parses, copies and writes by recursion, so unbounded nesting overflows the stack.
constexpr int kMaxJsonDepth = 256;

// Parses the whole of `text` as standard JSON with exactly one root value, so that a NUL byte is a
// parse error wherever it stands. Nesting deeper than kMaxJsonDepth is a parse error
// (kParseErrorTermination), and so are a number beyond the range of a double and a negative
// exponent of ten or more digits. Judge the outcome by the result, not by `document`, which is left
// as it was on an error.
rapidjson::ParseResult ParseJson(const std::string& text, rapidjson::Document& document);

// False when `bytes` can stand between quotation marks as they are.
bool NeedsJsonEscapes(std::string_view bytes);

}  // namespace brelvok::common
