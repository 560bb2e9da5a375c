#include "brelvok/dds/entity.hpp"

#include <dds/dds.h>

#include <string>
#include <utility>

#include "brelvok/dds/exception.hpp"
#include "dds/cyclone_qos.hpp"
#include "dds/return_code.hpp"
#include "dds/sertype.hpp"

namespace brelvok::dds {

using core::check;
using core::to_cyclone;

int32_t core::Entity::handle() const {
  if (handle_ == 0) throw NullReferenceError("The reference names no entity");
  return handle_;
}

void core::Entity::adopt(int32_t handle, std::vector<Entity> parents) {
  // dds_delete takes an entity's children with it, so the parents go only after this one.
  owner_.reset(static_cast<const void*>(nullptr),
               [handle, parents = std::move(parents)](const void*) { dds_delete(handle); });
  handle_ = handle;
}

topic::AnyTopic::AnyTopic(const domain::DomainParticipant& participant, const std::string& name,
                          const TypeSupport& type, const core::TopicQos& qos) {
  const dds_entity_t topic = create_topic(participant.handle(), name, type, to_cyclone(qos).get());
  adopt(check(topic, "dds_create_topic_sertype"), {participant});
}

pub::Publisher::Publisher(const domain::DomainParticipant& participant,
                          const core::PublisherQos& qos) {
  const dds_entity_t publisher =
      dds_create_publisher(participant.handle(), to_cyclone(qos).get(), nullptr);
  adopt(check(publisher, "dds_create_publisher"), {participant});
}

namespace {

// Cyclone's timer spins on a writer's deadline of 0 from its first sample on, and the writer can
// then not be deleted; on an AUTOMATIC writer's liveliness lease of 0 it spins from the writer's
// creation on. A writer takes none of its topic's policies, so only its own count. A reader's zero
// deadline does no harm.
void refuse_spinning(const core::DataWriterQos& qos) {
  using namespace core::policy;
  if (qos.policy<TDeadline>().period == core::Duration::zero()) {
    throw core::InvalidArgumentError(std::string(TDeadline::kName) +
                                     " of 0 for a writer is refused: a writer needs a period "
                                     "above 0, or -1 for none");
  }
  const TLiveliness& liveliness = qos.policy<TLiveliness>();
  if (liveliness.kind == LivelinessKind::AUTOMATIC &&
      liveliness.lease_duration == core::Duration::zero()) {
    throw core::InvalidArgumentError(std::string(TLiveliness::kName) +
                                     " lease of 0 for an AUTOMATIC writer is refused: it needs a "
                                     "lease above 0, or -1 for none");
  }
}

}  // namespace

pub::AnyDataWriter::AnyDataWriter(const Publisher& publisher, const topic::AnyTopic& topic,
                                  const core::DataWriterQos& qos) {
  refuse_spinning(qos);
  const dds_entity_t writer =
      dds_create_writer(publisher.handle(), topic.handle(), to_cyclone(qos).get(), nullptr);
  adopt(check(writer, "dds_create_writer"), {publisher, topic});
}

core::status::PublicationMatchedStatus pub::AnyDataWriter::publication_matched_status() const {
  dds_publication_matched_status_t status{};
  check(dds_get_publication_matched_status(handle(), &status),
        "dds_get_publication_matched_status");
  return {status.current_count};
}

void pub::AnyDataWriter::write_any(const void* message) const {
  check(dds_write(handle(), message), "dds_write");
}

sub::Subscriber::Subscriber(const domain::DomainParticipant& participant,
                            const core::SubscriberQos& qos) {
  const dds_entity_t subscriber =
      dds_create_subscriber(participant.handle(), to_cyclone(qos).get(), nullptr);
  adopt(check(subscriber, "dds_create_subscriber"), {participant});
}

sub::AnyDataReader::AnyDataReader(const Subscriber& subscriber, const topic::AnyTopic& topic,
                                  const core::DataReaderQos& qos) {
  const dds_entity_t reader =
      dds_create_reader(subscriber.handle(), topic.handle(), to_cyclone(qos).get(), nullptr);
  adopt(check(reader, "dds_create_reader"), {subscriber, topic});
}

void sub::AnyDataReader::listener(DataReaderListener* listener,
                                  core::status::StatusMask mask) const {
  const std::unique_ptr<dds_listener_t, decltype(&dds_delete_listener)> callbacks(
      dds_create_listener(listener), dds_delete_listener);
  if (listener != nullptr && mask == core::status::StatusMask::data_available) {
    dds_lset_data_available(callbacks.get(), notify);
  }
  check(dds_set_listener(handle(), callbacks.get()), "dds_set_listener");
}

std::vector<sub::Sample> sub::AnyDataReader::take() const { return topic::take_samples(handle()); }

void sub::AnyDataReader::notify(int32_t handle, void* listener) noexcept {
  AnyDataReader lent;
  lent.handle_ = handle;
  try {
    static_cast<DataReaderListener*>(listener)->on_data_available(lent);
  } catch (...) {
    // Nothing may unwind into Cyclone. The ordinary cause is a take from a reader that another
    // thread has begun to delete.
  }
}

}  // namespace brelvok::dds
