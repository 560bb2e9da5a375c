#include "slam/base64.hpp"

#include <sys/mman.h>
#include <unistd.h>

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

// A point cloud's blocks fill fresh memory, and one page fault at a time costs more than encoding
// them. This is only a hint, which kernels before 5.14 refuse.
void mapPages(const char* memory, size_t size) {
  constexpr int kPopulateForWriting = 23;  // MADV_POPULATE_WRITE, which glibc 2.31 lacks.
  const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
  const size_t intoPage = address % getpagesize();
  madvise(reinterpret_cast<void*>(address - intoPage), intoPage + size, kPopulateForWriting);
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  using boost::archive::iterators::base64_from_binary;
  using Sextets = boost::archive::iterators::transform_width<const char*, 6, 8>;

  const size_t size = (bytes.size() + 2) / 3 * 4;
  std::string text;
  text.reserve(size);
  mapPages(text.data(), size);
  text.resize(size, '=');

  // transform_width is several times slower than shifts, so it gets only the incomplete last group.
  char* next = text.data();
  for (; bytes.size() >= 3; bytes.remove_prefix(3)) {
    const auto byte = [&](int index) { return uint32_t{static_cast<uint8_t>(bytes[index])}; };
    const uint32_t group = byte(0) << 16 | byte(1) << 8 | byte(2);
    const uint32_t sextets[] = {group >> 18, group >> 12 & 63, group >> 6 & 63, group & 63};
    base64_from_binary<const uint32_t*, char> letter(+sextets);
    *next++ = *letter;
    *next++ = *++letter;
    *next++ = *++letter;
    *next++ = *++letter;
  }
  using Encoder = base64_from_binary<Sextets>;
  std::copy(Encoder(bytes.data()), Encoder(bytes.data() + bytes.size()), next);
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
