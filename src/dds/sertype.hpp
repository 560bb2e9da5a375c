// Plugs our message types into Cyclone. Its generated C structures will not do, since they cannot
// hold a string with a NUL inside.
#pragma once

#include <dds/dds.h>

#include <memory>
#include <string>
#include <vector>

#include "brelvok/dds/entity.hpp"

namespace brelvok::dds::topic {

// Gives the new topic, or Cyclone's error code.
dds_entity_t create_topic(dds_entity_t participant, const std::string& name,
                          const TypeSupport& type, const dds_qos_t* qos);

// Empties the cache of a reader whose topic create_topic made.
std::vector<sub::Sample> take_samples(dds_entity_t reader);

}  // namespace brelvok::dds::topic
