#include "slam/base64.hpp"

#include <algorithm>
#include <array>
#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <cstdint>

namespace brelvok::robot::slam {
namespace {

constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> kValues = [] {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<uint8_t, 256> values{};
  for (uint8_t& value : values) value = kInvalid;
  for (uint8_t i = 0; i < kAlphabet.size(); ++i) values[kAlphabet[i]] = i;
  return values;
}();

uint32_t valueOf(char character) { return kValues[static_cast<unsigned char>(character)]; }

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  namespace iterators = boost::archive::iterators;
  using Encoder = iterators::base64_from_binary<iterators::transform_width<const char*, 6, 8>>;

  std::string text((bytes.size() + 2) / 3 * 4, '=');
  std::copy(Encoder(bytes.data()), Encoder(bytes.data() + bytes.size()), text.begin());
  return text;
}

const char* decodeBase64(std::string_view text, std::string& bytes) {
  bytes.resize(text.size() / 4 * 3 + 2);
  char* next = bytes.data();

  // Whole groups of four letters, which is all but the end of a well-formed text.
  size_t position = 0;
  for (; position + 4 <= text.size(); position += 4) {
    const uint32_t a = valueOf(text[position]), b = valueOf(text[position + 1]);
    const uint32_t c = valueOf(text[position + 2]), d = valueOf(text[position + 3]);
    if ((a | b | c | d) == kInvalid) break;
    const uint32_t group = a << 18 | b << 12 | c << 6 | d;
    *next++ = static_cast<char>(group >> 16);
    *next++ = static_cast<char>(group >> 8);
    *next++ = static_cast<char>(group);
  }

  uint32_t bits = 0;
  int bitCount = 0;
  for (const char character : text.substr(position)) {
    if (character == '=') continue;
    if (valueOf(character) == kInvalid) return "Invalid Base64 character";
    bits = bits << 6 | valueOf(character);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      *next++ = static_cast<char>(bits >> bitCount);
    }
  }
  bytes.resize(next - bytes.data());
  return text.size() % 4 == 0 ? nullptr : "Invalid Base64 input length";
}

}  // namespace brelvok::robot::slam
