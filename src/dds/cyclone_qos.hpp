#pragma once

#include <dds/dds.h>

#include <memory>

#include "brelvok/dds/qos.hpp"

namespace brelvok::dds::core {

using CycloneQos = std::unique_ptr<dds_qos_t, decltype(&dds_delete_qos)>;

// Every policy is set, also one at its default: Cyclone would fill a gap from the topic.
CycloneQos to_cyclone(const DomainParticipantQos& qos);
CycloneQos to_cyclone(const TopicQos& qos);
CycloneQos to_cyclone(const PublisherQos& qos);
CycloneQos to_cyclone(const SubscriberQos& qos);
CycloneQos to_cyclone(const DataWriterQos& qos);
CycloneQos to_cyclone(const DataReaderQos& qos);

}  // namespace brelvok::dds::core
