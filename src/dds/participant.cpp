#include <dds/dds.h>

#include <map>
#include <mutex>

#include "brelvok/dds/entity.hpp"
#include "dds/cyclone_qos.hpp"
#include "dds/return_code.hpp"

namespace brelvok::dds::domain {
namespace {

// Cyclone makes and deletes a domain by itself only with its default configuration. This keeps
// the domains that we made from a configuration text, each until its last participant is gone.
class Domains {
 public:
  // Participants hold it too, since they may outlive the statics.
  static std::shared_ptr<Domains> instance() {
    static const auto domains = std::make_shared<Domains>();
    return domains;
  }

  dds_entity_t join(dds_domainid_t id, const dds_qos_t* qos, const std::string& config) {
    const std::lock_guard lock(mutex_);
    // If the last to leave was a participant of the host's, the old configuration still stands.
    delete_if_unused(id);
    if (!config.empty()) {
      const dds_entity_t domain = dds_create_domain(id, config.c_str());
      const bool already_live = domain == DDS_RETCODE_PRECONDITION_NOT_MET;
      if (!already_live) made_[id] = core::check(domain, "dds_create_domain");
    }
    const dds_entity_t participant = dds_create_participant(id, qos, nullptr);
    if (participant < 0) delete_if_unused(id);
    return core::check(participant, "dds_create_participant");
  }

  void leave(dds_entity_t participant) {
    const std::lock_guard lock(mutex_);
    dds_domainid_t id = DDS_DOMAIN_DEFAULT;
    dds_get_domainid(participant, &id);
    dds_delete(participant);
    delete_if_unused(id);
  }

 private:
  // Needs mutex_. Cyclone does the counting, as the host may have participants of its own.
  void delete_if_unused(dds_domainid_t id) {
    const auto made = made_.find(id);
    if (made == made_.end() || dds_lookup_participant(id, nullptr, 0) > 0) return;
    dds_delete(made->second);
    made_.erase(made);
  }

  std::mutex mutex_;
  std::map<dds_domainid_t, dds_entity_t> made_;  // Guarded by mutex_.
};

}  // namespace

DomainParticipant::DomainParticipant(uint32_t domain_id, const std::string& config,
                                     const core::DomainParticipantQos& qos) {
  const std::shared_ptr<Domains> domains = Domains::instance();
  const dds_entity_t participant = domains->join(domain_id, core::to_cyclone(qos).get(), config);
  owner_.reset(static_cast<const void*>(nullptr),
               [domains, participant](const void*) { domains->leave(participant); });
  handle_ = participant;
}

}  // namespace brelvok::dds::domain
