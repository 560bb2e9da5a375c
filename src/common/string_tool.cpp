#include "brelvok/common/string_tool.hpp"

namespace brelvok::common {
namespace {

std::string Lowered(std::string s) { return ToLower(s); }

}  // namespace

std::string ToString(const char* s) { return s; }
std::string ToString(const std::string& s) { return s; }

void StringTo(const std::string& s, int32_t& v) { v = std::stoi(s); }
void StringTo(const std::string& s, uint32_t& v) { v = static_cast<uint32_t>(std::stoul(s)); }
void StringTo(const std::string& s, int64_t& v) { v = std::stoll(s); }
void StringTo(const std::string& s, uint64_t& v) { v = std::stoull(s); }
void StringTo(const std::string& s, float& v) { v = std::stof(s); }
void StringTo(const std::string& s, double& v) { v = std::stod(s); }
void StringTo(const std::string& s, long double& v) { v = std::stold(s); }

// The words of a configuration are ASCII, and the host's locale must not change how they read:
// under some locales the C mapping leaves 'i' or 'I' as it is.
std::string& ToUpper(std::string& s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string& ToLower(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

int32_t Compare(const std::string& a, const std::string& b, bool caseSensitive) {
  return Compare(a, 0, a.size(), b, caseSensitive);
}

int32_t Compare(const std::string& a, size_t pos, size_t len, const std::string& b,
                bool caseSensitive) {
  if (caseSensitive) return a.compare(pos, len, b);
  return Lowered(a).compare(pos, len, Lowered(b));
}

bool StartWith(const std::string& s, const std::string& prefix, bool caseSensitive) {
  return Compare(s, 0, prefix.size(), prefix, caseSensitive) == 0;
}

bool EndWith(const std::string& s, const std::string& suffix, bool caseSensitive) {
  return s.size() >= suffix.size() &&
         Compare(s, s.size() - suffix.size(), suffix.size(), suffix, caseSensitive) == 0;
}

std::string& TrimLeft(std::string& s, const std::string& chars) {
  return s.erase(0, s.find_first_not_of(chars));
}

std::string& TrimRight(std::string& s, const std::string& chars) {
  const size_t last = s.find_last_not_of(chars);
  return s.erase(last == std::string::npos ? 0 : last + 1);
}

std::string& Trim(std::string& s, const std::string& chars) {
  return TrimRight(TrimLeft(s, chars), chars);
}

void Split(const std::string& s, std::vector<std::string>& parts, const std::string& delimiters) {
  size_t begin = s.find_first_not_of(delimiters);
  while (begin != std::string::npos) {
    const size_t end = s.find_first_of(delimiters, begin);
    parts.push_back(s.substr(begin, end - begin));
    begin = s.find_first_not_of(delimiters, end);
  }
}

std::string Replace(const std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;

  std::string result;
  size_t copied = 0;
  for (size_t match = s.find(from); match != std::string::npos; match = s.find(from, copied)) {
    result.append(s, copied, match - copied).append(to);
    copied = match + from.size();
  }
  result.append(s, copied);
  return result;
}

}  // namespace brelvok::common
