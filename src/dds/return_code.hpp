#pragma once

#include <dds/dds.h>

namespace brelvok::dds::core {

// Gives back a result of Cyclone's that is not an error. For an error it throws the matching kind
// of exception, whose message names `operation`.
dds_return_t check(dds_return_t result, const char* operation);

}  // namespace brelvok::dds::core
