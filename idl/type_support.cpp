/*
 * Builds one TypeSupport for each message type, joining the generated name and XTypes blobs with
 * functions that write and read the C++ class through core::cdr. The type picks its descriptor by
 * overload, and serialize<T> and deserialize<T> restore it behind untyped pointers.
 */
#include "brelvok/dds/cdr.hpp"
#include "brelvok_api/rpc.h"
#include "brelvok_api/rpc.hpp"
#include "brelvok_rk/wireless_controller.h"
#include "brelvok_rk/wireless_controller.hpp"

namespace brelvok::dds::topic {
namespace {

using brelvok_api::msg::dds_::Request_;
using brelvok_api::msg::dds_::Response_;
using brelvok_rk::msg::dds_::WirelessController_;

// What idlc made of the .idl files. Only the names and the XTypes blobs are taken from it.
const dds_topic_descriptor_t& descriptor(Request_*) { return brelvok_api_msg_dds__Request__desc; }
const dds_topic_descriptor_t& descriptor(Response_*) { return brelvok_api_msg_dds__Response__desc; }
const dds_topic_descriptor_t& descriptor(WirelessController_*) {
  return brelvok_rk_msg_dds__WirelessController__desc;
}

template <typename T>
bool serialize(const void* message, std::vector<uint8_t>& sample) {
  // The cast is unchecked: `message` must point to a T, as what deserialize<T> returns does.
  return core::cdr::serialize<core::cdr::basic_cdr_stream>(*static_cast<const T*>(message), sample);
}

template <typename T>
std::shared_ptr<const void> deserialize(const uint8_t* sample, size_t size) {
  auto message = std::make_shared<T>();
  if (!core::cdr::deserialize(sample, size, *message)) return nullptr;
  // The shared_ptr still destroys a T after the conversion to const void.
  return message;
}

}  // namespace

template <typename T>
const TypeSupport& MessageTraits<T>::type_support() {
  // The null pointer only selects the overload and is never dereferenced.
  const dds_topic_descriptor_t& generated = descriptor(static_cast<T*>(nullptr));
  // Built once, at the first call for this T, even if several threads make it together.
  static const TypeSupport kSupport{
      generated.m_typename,
      allowableEncodings(),
      {generated.type_information.data, generated.type_information.sz},
      {generated.type_mapping.data, generated.type_mapping.sz},
      serialize<T>,
      deserialize<T>};
  return kSupport;
}

// The template is defined only in this file, so other files link against these instantiations.
template const TypeSupport& MessageTraits<Request_>::type_support();
template const TypeSupport& MessageTraits<Response_>::type_support();
template const TypeSupport& MessageTraits<WirelessController_>::type_support();

}  // namespace brelvok::dds::topic
