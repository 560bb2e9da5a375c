// The state of the hand-held wireless controller, as wireless_controller.idl defines it. A plain
// value: threads may share one that none of them changes.
#pragma once

#include <cstdint>
#include <tuple>

#include "brelvok/dds/structure.hpp"
#include "brelvok/dds/topic_traits.hpp"

namespace brelvok_rk::msg::dds_ {

class WirelessController_ {
  // The axes of the left and the right stick.
  BV_IDL_MEMBER(float, lx);
  BV_IDL_MEMBER(float, ly);
  BV_IDL_MEMBER(float, rx);
  BV_IDL_MEMBER(float, ry);
  // One bit for each key, set while it is pressed.
  BV_IDL_MEMBER(uint16_t, keys);

 public:
  static constexpr auto members() {
    using Self = WirelessController_;
    return std::tuple(&Self::lx_, &Self::ly_, &Self::rx_, &Self::ry_, &Self::keys_);
  }
};

}  // namespace brelvok_rk::msg::dds_

namespace brelvok::dds::topic {

template <>
struct TopicTraits<brelvok_rk::msg::dds_::WirelessController_>
    : MessageTraits<brelvok_rk::msg::dds_::WirelessController_> {};

}  // namespace brelvok::dds::topic
