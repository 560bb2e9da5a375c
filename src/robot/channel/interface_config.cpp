/*
 * Builds Cyclone's XML configuration for one network interface by putting the escaped name into a
 * fixed template.
 */
#include "robot/channel/interface_config.hpp"

#include <utility>

#include "brelvok/common/string_tool.hpp"

namespace brelvok::robot {
namespace {

// The name lands between double quotes, so an apostrophe in it needs no escaping.
constexpr char kTemplate[] =
    R"(<?xml version="1.0" encoding="UTF-8" ?><CycloneDDS><Domain Id="any"><General><Interfaces>)"
    R"(<NetworkInterface name="$__NETWORK_INTERFACE__$" priority="default" multicast="default" />)"
    R"(</Interfaces></General></Domain></CycloneDDS>)";

std::string EscapeXmlAttribute(std::string text) {
  // The ampersand first, since the others bring in ampersands of their own.
  constexpr std::pair<const char*, const char*> kEntities[] = {
      {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}};
  // For example, a<b&c first becomes a<b&amp;c and then a&lt;b&amp;c. With the ampersand last, the
  // &lt; would turn into &amp;lt;.
  for (const auto& [character, entity] : kEntities) text = common::Replace(text, character, entity);
  return text;
}

}  // namespace

std::string NetworkInterfaceConfig(const std::string& name) {
  if (name.empty()) return "";
  return common::Replace(kTemplate, "$__NETWORK_INTERFACE__$", EscapeXmlAttribute(name));
}

}  // namespace brelvok::robot
