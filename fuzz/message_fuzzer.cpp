// Any bytes to the readers of the three DDS messages. What is accepted must survive being written
// and read again.
#include <cstdlib>
#include <vector>

#include "brelvok_api/rpc.hpp"
#include "brelvok_rk/wireless_controller.hpp"

namespace {

template <typename Message>
void read(const uint8_t* bytes, size_t size) {
  const auto& type = brelvok::dds::topic::TopicTraits<Message>::type_support();
  const auto message = type.deserialize(bytes, size);
  if (!message) return;

  std::vector<uint8_t> first, second;
  if (!type.serialize(message.get(), first)) std::abort();
  const auto again = type.deserialize(first.data(), first.size());
  if (!again || !type.serialize(again.get(), second) || first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  read<brelvok_api::msg::dds_::Request_>(bytes, size);
  read<brelvok_api::msg::dds_::Response_>(bytes, size);
  read<brelvok_rk::msg::dds_::WirelessController_>(bytes, size);
  return 0;
}
