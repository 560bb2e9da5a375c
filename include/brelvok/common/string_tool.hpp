// Conversions, comparisons and edits of strings, byte by byte. Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brelvok::common {

inline constexpr char kWhiteSpace[] = "\t\n\v\f\r ";

std::string ToString(const char* s);
std::string ToString(const std::string& s);
template <typename T>
std::string ToString(const T& value) {
  return std::to_string(value);
}

// Read a decimal number as std::stoi and its kin do, and let their exceptions pass.
void StringTo(const std::string& s, int32_t& v);
void StringTo(const std::string& s, uint32_t& v);  // Keeps the low 32 bits.
void StringTo(const std::string& s, int64_t& v);
void StringTo(const std::string& s, uint64_t& v);
void StringTo(const std::string& s, float& v);
void StringTo(const std::string& s, double& v);
void StringTo(const std::string& s, long double& v);
template <typename T>
T StringTo(const std::string& s) {
  T value{};
  StringTo(s, value);
  return value;
}

// They change the ASCII letters only, whatever the locale.
std::string& ToUpper(std::string& s);
std::string& ToLower(std::string& s);

// Negative, 0 or positive, as std::string::compare.
int32_t Compare(const std::string& a, const std::string& b, bool caseSensitive);
int32_t Compare(const std::string& a, size_t pos, size_t len, const std::string& b,
                bool caseSensitive);
bool StartWith(const std::string& s, const std::string& prefix, bool caseSensitive);
bool EndWith(const std::string& s, const std::string& suffix, bool caseSensitive);

// `chars` is a set of bytes, not a sequence.
std::string& TrimLeft(std::string& s, const std::string& chars);
std::string& TrimRight(std::string& s, const std::string& chars);
std::string& Trim(std::string& s, const std::string& chars);

// Appends the non-empty runs between the bytes of `delimiters`.
void Split(const std::string& s, std::vector<std::string>& parts, const std::string& delimiters);

// Replaces from left to right and never searches inserted text. An empty `from` matches nothing.
std::string Replace(const std::string& s, const std::string& from, const std::string& to);

}  // namespace brelvok::common
