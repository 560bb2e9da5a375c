// What the DDS layer throws when an entity cannot be created. A plain value: one thread per object.
#pragma once

#include <cstdint>

#include "brelvok/common/exception.hpp"

namespace brelvok::common {

inline constexpr int32_t kErrorDds = 2001;
inline constexpr char kErrorDdsText[] = "dds error";

BV_DECLARE_EXCEPTION(DdsException, kErrorDds);

}  // namespace brelvok::common
