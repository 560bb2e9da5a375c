#pragma once

#include <string>

namespace brelvok::robot {

// The Cyclone configuration that confines DDS to one network interface; empty for the empty name.
std::string NetworkInterfaceConfig(const std::string& name);

}  // namespace brelvok::robot
