/*
 * Sets up a Cyclone DDS participant on a loopback domain and hands out raw writer and reader
 * handles under it. Negative return codes become exceptions through one check. Each reader's
 * listener carries a pointer to its stored handler, and arriving data is drained into that
 * handler.
 */
#include "peer/bare_participant.hpp"

#include <memory>
#include <stdexcept>
#include <utility>

namespace mervick::test {
namespace {

dds_entity_t createLoopbackDomain(dds_domainid_t id) {
  const dds_entity_t domain = dds_create_domain(
      id, R"(<General><Interfaces><NetworkInterface name="lo"/></Interfaces></General>)");
  // A domain that already exists in this process is accepted, and the negative code is kept so the
  // destructor knows not to delete it.
  return domain == DDS_RETCODE_PRECONDITION_NOT_MET ? domain : checked(domain);
}

void deliver(dds_entity_t reader, void* handler) {
  void* sample = nullptr;
  dds_sample_info_t info;
  // Takes one sample at a time until none is left or an error comes back; a null pointer asks
  // Cyclone to lend its own buffer.
  while (dds_take(reader, &sample, &info, 1, 1) > 0) {
    // Samples without valid data only report a state change, such as a disposed instance.
    if (info.valid_data) (*static_cast<BareParticipant::Handler*>(handler))(sample);
    dds_return_loan(reader, &sample, 1);
    sample = nullptr;
  }
}

}  // namespace

dds_return_t checked(dds_return_t result) {
  if (result < 0) throw std::runtime_error(std::string("Cyclone DDS: ") + dds_strretcode(result));
  return result;
}

BareParticipant::BareParticipant(dds_domainid_t domain, dds_data_representation_id_t representation)
    : representation_(representation),
      domain_(createLoopbackDomain(domain)),
      participant_(checked(dds_create_participant(domain, nullptr, nullptr))) {}

BareParticipant::~BareParticipant() {
  // Goes before the handlers are destroyed, since its readers' listeners point at them.
  dds_delete(participant_);
  if (domain_ > 0) dds_delete(domain_);
}

dds_entity_t BareParticipant::createWriter(const std::string& topic,
                                           const dds_topic_descriptor_t& type) {
  const std::unique_ptr<dds_qos_t, decltype(&dds_delete_qos)> qos(dds_create_qos(), dds_delete_qos);
  dds_qset_data_representation(qos.get(), 1, &representation_);
  return checked(dds_create_writer(participant_, createTopic(topic, type), qos.get(), nullptr));
}

dds_entity_t BareParticipant::createReader(const std::string& topic,
                                           const dds_topic_descriptor_t& type, Handler handler) {
  // The list keeps element addresses stable, so earlier listeners' pointers survive later
  // additions.
  const std::unique_ptr<dds_listener_t, decltype(&dds_delete_listener)> listener(
      dds_create_listener(&handlers_.emplace_back(std::move(handler))), dds_delete_listener);
  dds_lset_data_available(listener.get(), deliver);
  return checked(
      dds_create_reader(participant_, createTopic(topic, type), nullptr, listener.get()));
}

dds_entity_t BareParticipant::createTopic(const std::string& name,
                                          const dds_topic_descriptor_t& type) const {
  return checked(dds_create_topic(participant_, &type, name.c_str(), nullptr, nullptr));
}

}  // namespace mervick::test
