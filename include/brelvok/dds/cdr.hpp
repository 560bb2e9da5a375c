// Turns IDL structures (see structure.hpp) into their wire bytes and back. The functions keep no
// state, so threads may use them at once on streams and values of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "brelvok/dds/cdr_stream.hpp"
#include "brelvok/dds/structure.hpp"

namespace brelvok::dds::core::cdr {

namespace detail {

// The one body of all four operations. T is const for all but read.
template <typename T>
bool walk(cdr_stream& stream, T& value, const entity_properties& entry) {
  if constexpr (is_structure<T>) {
    bool ok = stream.start_struct(entry);
    const entity_properties* member = stream.first_entity(entry);
    for (; ok && member != nullptr; member = stream.next_entity(*member)) {
      for_each_member<T>([&](uint32_t id, auto pointer) {
        if (id != member->member_id) return;
        ok = stream.start_member(*member) && walk(stream, value.*pointer, *member);
      });
    }
    return ok;
  } else {
    return stream.transfer(value);
  }
}

template <typename T>
bool run(stream_mode mode, cdr_stream& stream, T& value, bool key) {
  stream.set_mode(mode, key);
  return walk(stream, value, get_type_props<std::remove_const_t<T>>().front());
}

}  // namespace detail

// Fails when the stream's buffer is too small.
template <typename T>
bool write(cdr_stream& stream, const T& value, bool key) {
  return detail::run(stream_mode::WRITE, stream, value, key);
}

// On failure `value` is partly filled. Never allocates more than the buffer holds.
template <typename T>
bool read(cdr_stream& stream, T& value, bool key) {
  return detail::run(stream_mode::READ, stream, value, key);
}

// Advances the position as write would, and needs no buffer.
template <typename T>
bool move(cdr_stream& stream, const T& value, bool key) {
  return detail::run(stream_mode::MOVE, stream, value, key);
}

// Advances the position to the largest size of any T, which may be cdr_stream::kUnbounded.
template <typename T>
bool max(cdr_stream& stream, const T& value, bool key) {
  return detail::run(stream_mode::MAX, stream, value, key);
}

// A serialised sample is an encapsulation header, whose byte 1 names the encoding and the byte
// order, and then the body.
constexpr size_t kHeaderSize = 4;
constexpr uint8_t kXcdr1Identifier = 0x00;
constexpr uint8_t kXcdr2Identifier = 0x06;
constexpr uint8_t kLittleEndianBit = 0x01;

// The size of the body that Stream writes for `value`.
template <typename Stream, typename T>
size_t body_size(const T& value) {
  const auto measure = [&] {
    Stream stream;
    cdr::move(stream, value, false);
    return stream.position();
  };
  if constexpr (is_self_contained<T>()) {
    static const size_t kSize = measure();
    return kSize;
  } else {
    return measure();
  }
}

// Makes `sample` the serialised form of `value`, in this machine's byte order and filled up with
// zeros to a multiple of four bytes.
template <typename Stream, typename T>
bool serialize(const T& value, std::vector<uint8_t>& sample) {
  const size_t size = body_size<Stream>(value);
  sample.assign((kHeaderSize + size + 3) / 4 * 4, 0);
  sample[1] = std::is_same_v<Stream, xcdr_v2_stream> ? kXcdr2Identifier : kXcdr1Identifier;
  if (kNativeEndianness == endianness::LITTLE) sample[1] |= kLittleEndianBit;

  Stream stream;
  stream.set_buffer(sample.data() + kHeaderSize, size);
  return cdr::write(stream, value, false);
}

// Reads a serialised sample of either encoding and either byte order; bytes after the last member
// are ignored. Any bytes at all may be given.
template <typename T>
bool deserialize(const uint8_t* sample, size_t size, T& value) {
  if (size < kHeaderSize) return false;
  const auto read_body = [&](cdr_stream&& stream) {
    stream.set_buffer(sample + kHeaderSize, size - kHeaderSize);
    return cdr::read(stream, value, false);
  };
  const endianness order = (sample[1] & kLittleEndianBit) ? endianness::LITTLE : endianness::BIG;
  switch (sample[1] & ~kLittleEndianBit) {
    case kXcdr1Identifier:
      return read_body(basic_cdr_stream(order));
    case kXcdr2Identifier:
      return read_body(xcdr_v2_stream(order));
    default:
      return false;
  }
}

}  // namespace brelvok::dds::core::cdr
