#include "brelvok/dds/cdr_stream.hpp"

#include <algorithm>
#include <cstring>

namespace brelvok::dds::core::cdr {
namespace {

constexpr size_t kLargestPrimitive = 8;

}  // namespace

void cdr_stream::set_buffer(uint8_t* data, size_t size) {
  set_buffer(static_cast<const uint8_t*>(data), size);
  writable_ = data;
}

void cdr_stream::set_buffer(const uint8_t* data, size_t size) {
  readable_ = data;
  writable_ = nullptr;
  size_ = size;
  position_ = 0;
}

void cdr_stream::set_mode(stream_mode mode, bool key) {
  mode_ = mode;
  key_ = key;
  position_ = 0;
}

bool cdr_stream::start_struct(const entity_properties& structure) const {
  return structure.kind == extensibility::FINAL;
}

bool cdr_stream::start_member(const entity_properties& member) const { return !member.is_optional; }

const entity_properties* cdr_stream::first_entity(const entity_properties& structure) const {
  return key_ || structure.nested_entries == 0 ? nullptr : &structure + 1;
}

const entity_properties* cdr_stream::next_entity(const entity_properties& member) const {
  return member.is_last_member ? nullptr : &member + 1 + member.nested_entries;
}

bool cdr_stream::transfer(bool& value) {
  // Through a byte, because a peer may send one that is not a valid bool.
  uint8_t byte = 0;
  if (!transfer(byte)) return false;
  value = byte != 0;
  return true;
}

bool cdr_stream::transfer(const std::string& value) {
  return put_counted(value.c_str(), value.size() + 1);
}

bool cdr_stream::transfer(std::string& value) {
  uint32_t length = 0;
  const uint8_t* characters = get_counted(length);
  // The length counts the terminator, whose value is not looked at.
  if (characters == nullptr || length == 0) return false;
  value.assign(reinterpret_cast<const char*>(characters), length - 1);
  return true;
}

bool cdr_stream::transfer(const std::vector<uint8_t>& value) {
  return put_counted(value.data(), value.size());
}

bool cdr_stream::transfer(std::vector<uint8_t>& value) {
  uint32_t count = 0;
  const uint8_t* bytes = get_counted(count);
  if (bytes == nullptr) return false;
  value.assign(bytes, bytes + count);
  return true;
}

size_t cdr_stream::padding_before(size_t primitive_size) const {
  const size_t alignment = std::min(primitive_size, max_alignment_);
  return (alignment - position_ % alignment) % alignment;
}

bool cdr_stream::put_bytes(const void* bytes, size_t count) {
  if (count == 0 || position_ == kUnbounded) return true;
  if (mode_ == stream_mode::WRITE) {
    if (writable_ == nullptr || count > size_ - position_) return false;
    std::memcpy(writable_ + position_, bytes, count);
  }
  position_ += count;
  return true;
}

bool cdr_stream::put_primitive(const void* value, size_t size) {
  static constexpr uint8_t kPadding[kLargestPrimitive] = {};
  uint8_t bytes[kLargestPrimitive];
  std::memcpy(bytes, value, size);
  if (swap_) std::reverse(bytes, bytes + size);
  return put_bytes(kPadding, padding_before(size)) && put_bytes(bytes, size);
}

bool cdr_stream::put_counted(const void* bytes, size_t count) {
  if (mode_ == stream_mode::MAX) {
    position_ = kUnbounded;
    return true;
  }
  const auto wire_count = static_cast<uint32_t>(count);
  return wire_count == count && transfer(wire_count) && put_bytes(bytes, count);
}

const uint8_t* cdr_stream::get_bytes(size_t count) {
  if (count > size_ - position_) return nullptr;
  const uint8_t* bytes = readable_ + position_;
  position_ += count;
  return bytes;
}

const uint8_t* cdr_stream::get_counted(uint32_t& count) {
  return transfer(count) ? get_bytes(count) : nullptr;
}

bool cdr_stream::get_primitive(void* value, size_t size) {
  const size_t padding = padding_before(size);
  const uint8_t* bytes = get_bytes(padding + size);
  if (bytes == nullptr) return false;
  auto* target = static_cast<uint8_t*>(value);
  std::memcpy(target, bytes + padding, size);
  if (swap_) std::reverse(target, target + size);
  return true;
}

}  // namespace brelvok::dds::core::cdr
