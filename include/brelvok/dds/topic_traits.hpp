// What the binding must know of a message type to make topics of it. Constant, so any thread may
// use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "brelvok/dds/structure.hpp"

namespace brelvok::dds::topic {

// A final, keyless message type with the type erased.
struct TypeSupport {
  struct Blob {
    const uint8_t* data;
    uint32_t size;
  };

  const char* type_name;
  uint32_t allowable_encodings;
  // The TypeInformation and the TypeMapping of DDS-XTypes, serialised.
  Blob type_info;
  Blob type_map;
  bool (*serialize)(const void* message, std::vector<uint8_t>& sample);
  // Null when the bytes are not a message of this type.
  std::shared_ptr<const void> (*deserialize)(const uint8_t* sample, size_t size);
};

// Specialised for each message type, by deriving from MessageTraits.
template <typename T>
struct TopicTraits;

template <typename T>
struct MessageTraits {
  // Defined for each message type in idl/type_support.cpp.
  static const TypeSupport& type_support();

  static const char* getTypeName() { return type_support().type_name; }
  static constexpr bool isKeyless() { return true; }
  static constexpr bool isSelfContained() { return core::cdr::is_self_contained<T>(); }
  // Bit 0 stands for XCDR1 and bit 2 for XCDR2.
  static constexpr uint32_t allowableEncodings() { return 0xFFFFFFFF; }
  static constexpr auto getExtensibility() { return core::cdr::extensibility::FINAL; }

  static const uint8_t* type_info_blob() { return type_support().type_info.data; }
  static uint32_t type_info_blob_size() { return type_support().type_info.size; }
  static const uint8_t* type_map_blob() { return type_support().type_map.data; }
  static uint32_t type_map_blob_size() { return type_support().type_map.size; }
};

}  // namespace brelvok::dds::topic
