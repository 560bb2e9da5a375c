// Streams over the body of a sample in the CDR encodings of DDS-XTypes 1.3, as far as final
// structures need them. A stream belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "brelvok/dds/structure.hpp"

namespace brelvok::dds::core::cdr {

enum class endianness { BIG, LITTLE };

constexpr endianness kNativeEndianness =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? endianness::LITTLE : endianness::BIG;

enum class stream_mode { WRITE, READ, MOVE, MAX };

class cdr_stream {
 public:
  // The position after max() has met a member without an upper bound.
  static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

  // The stream does not own the buffer. Only one that is not const can be written.
  void set_buffer(uint8_t* data, size_t size);
  void set_buffer(const uint8_t* data, size_t size);

  // With `key`, a walk visits only the key members, of which no structure has any.
  void set_mode(stream_mode mode, bool key);

  size_t position() const { return position_; }

  // These refuse what would need a DHEADER, an EMHEADER or a presence flag.
  bool start_struct(const entity_properties& structure) const;
  bool start_member(const entity_properties& member) const;

  // The members of a structure in wire order; null after the last.
  const entity_properties* first_entity(const entity_properties& structure) const;
  const entity_properties* next_entity(const entity_properties& member) const;

  // A const value is written or measured, as the mode says; any other is read. False when the
  // buffer is too short or holds no such value.
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
  bool transfer(T& value) {
    if constexpr (std::is_const_v<T>) {
      return put_primitive(&value, sizeof value);
    } else {
      return get_primitive(&value, sizeof value);
    }
  }
  bool transfer(bool& value);
  bool transfer(const std::string& value);
  bool transfer(std::string& value);
  bool transfer(const std::vector<uint8_t>& value);
  bool transfer(std::vector<uint8_t>& value);

 protected:
  cdr_stream(size_t max_alignment, endianness order)
      : max_alignment_(max_alignment), swap_(order != kNativeEndianness) {}

 private:
  size_t padding_before(size_t primitive_size) const;
  bool put_bytes(const void* bytes, size_t count);
  bool put_primitive(const void* value, size_t size);
  bool put_counted(const void* bytes, size_t count);
  // Both give null when the buffer holds less.
  const uint8_t* get_bytes(size_t count);
  const uint8_t* get_counted(uint32_t& count);
  bool get_primitive(void* value, size_t size);

  size_t max_alignment_;
  bool swap_;
  stream_mode mode_ = stream_mode::MOVE;
  bool key_ = false;
  const uint8_t* readable_ = nullptr;
  uint8_t* writable_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
};

template <size_t kMaxAlignment>
class aligned_cdr_stream : public cdr_stream {
 public:
  explicit aligned_cdr_stream(endianness order = kNativeEndianness)
      : cdr_stream(kMaxAlignment, order) {}
};

using basic_cdr_stream = aligned_cdr_stream<8>;
// XCDR1 adds parameter lists to the basic encoding, and final structures have none.
using xcdr_v1_stream = basic_cdr_stream;
using xcdr_v2_stream = aligned_cdr_stream<4>;

}  // namespace brelvok::dds::core::cdr
