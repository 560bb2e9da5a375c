#pragma once

#include <dds/dds.h>

#include <functional>
#include <list>
#include <string>

namespace mervick::test {

// Gives back a result of Cyclone's, and throws if it is an error.
dds_return_t checked(dds_return_t result);

// A participant on Cyclone's C API alone, for idlc's generated types. Its readers and writers go
// with it. It talks on the loopback interface, unless this process has set the domain up already.
class BareParticipant {
 public:
  using Handler = std::function<void(const void* sample)>;

  // Its writers write `representation`.
  explicit BareParticipant(dds_domainid_t domain, dds_data_representation_id_t representation =
                                                      DDS_DATA_REPRESENTATION_XCDR1);
  ~BareParticipant();
  BareParticipant(const BareParticipant&) = delete;
  BareParticipant& operator=(const BareParticipant&) = delete;

  // Both have Cyclone's default QoS: a reliable writer, a best-effort reader, one sample deep.
  dds_entity_t createWriter(const std::string& topic, const dds_topic_descriptor_t& type);
  // `handler` runs on Cyclone's thread, for each valid sample.
  dds_entity_t createReader(const std::string& topic, const dds_topic_descriptor_t& type,
                            Handler handler);

 private:
  dds_entity_t createTopic(const std::string& name, const dds_topic_descriptor_t& type) const;

  const dds_data_representation_id_t representation_;
  const dds_entity_t domain_;  // Negative when it is not ours.
  const dds_entity_t participant_;
  std::list<Handler> handlers_;
};

}  // namespace mervick::test
