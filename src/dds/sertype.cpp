// Cyclone's C code calls the operations in this file, so none of them lets an exception out.
#include "dds/sertype.hpp"

#include <dds/ddsi/ddsi_serdata.h>
#include <dds/ddsi/ddsi_sertype.h>
#include <dds/ddsi/q_radmin.h>
#include <dds/ddsrt/heap.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "dds/return_code.hpp"

namespace brelvok::dds::topic {
namespace {

struct Sertype : ddsi_sertype {
  const TypeSupport* support;
};

// One serialised sample. It does not change once Cyclone has it.
struct Serdata : ddsi_serdata {
  // Header and body, filled up to a multiple of four bytes.
  std::vector<uint8_t> bytes;
  // What the bytes were read as on arrival; null for a sample that this process wrote.
  std::shared_ptr<const void> message;
};

const TypeSupport& support_of(const ddsi_sertype* type) {
  return *static_cast<const Sertype*>(type)->support;
}

const Serdata& ours(const ddsi_serdata* data) { return *static_cast<const Serdata*>(data); }

// A new sample that `fill` has filled, or null if it returned false or ran out of memory.
template <typename Fill>
ddsi_serdata* make_serdata(const ddsi_sertype* type, ddsi_serdata_kind kind, Fill fill) noexcept {
  try {
    auto data = std::make_unique<Serdata>();
    ddsi_serdata_init(data.get(), type, kind);
    data->hash = type->serdata_basehash;
    return fill(*data) ? data.release() : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Our types are keyless, so a key is a header alone.
ddsi_serdata* make_key(const ddsi_sertype* type) {
  return make_serdata(type, SDK_KEY, [](Serdata& key) {
    key.bytes = {0, 0, 0, 0};
    return true;
  });
}

// Reads the bytes that `gather` appends at once, so that a malformed sample never reaches a reader.
template <typename Gather>
ddsi_serdata* receive(const ddsi_sertype* type, ddsi_serdata_kind kind, size_t size,
                      Gather gather) {
  if (kind != SDK_DATA) return make_key(type);
  return make_serdata(type, kind, [&](Serdata& data) {
    const size_t padded_size = (size + 3) / 4 * 4;
    data.bytes.reserve(padded_size);
    gather(data.bytes);
    if (data.bytes.size() < size) return false;
    data.bytes.resize(padded_size);
    data.message = support_of(type).deserialize(data.bytes.data(), size);
    return data.message != nullptr;
  });
}

ddsi_serdata* from_fragments(const ddsi_sertype* type, ddsi_serdata_kind kind,
                             const nn_rdata* fragments, size_t size) {
  return receive(type, kind, size, [&](std::vector<uint8_t>& bytes) {
    for (const nn_rdata* fragment = fragments; fragment != nullptr; fragment = fragment->nextfrag) {
      // Fragments may overlap.
      if (bytes.size() < fragment->min || bytes.size() >= fragment->maxp1) continue;
      const uint8_t* payload = NN_RMSG_PAYLOADOFF(fragment->rmsg, NN_RDATA_PAYLOAD_OFF(fragment));
      bytes.insert(bytes.end(), payload + (bytes.size() - fragment->min),
                   payload + (fragment->maxp1 - fragment->min));
    }
  });
}

ddsi_serdata* from_pieces(const ddsi_sertype* type, ddsi_serdata_kind kind,
                          ddsrt_msg_iovlen_t count, const ddsrt_iovec_t* pieces, size_t size) {
  return receive(type, kind, size, [&](std::vector<uint8_t>& bytes) {
    for (ddsrt_msg_iovlen_t i = 0; i < count; ++i) {
      const auto* piece = static_cast<const uint8_t*>(pieces[i].iov_base);
      bytes.insert(bytes.end(), piece, piece + pieces[i].iov_len);
    }
  });
}

ddsi_serdata* from_message(const ddsi_sertype* type, ddsi_serdata_kind kind, const void* message) {
  if (kind != SDK_DATA) return make_key(type);
  return make_serdata(
      type, kind, [&](Serdata& data) { return support_of(type).serialize(message, data.bytes); });
}

// cmake/tsan_defaults.cpp names this function.
void free_serdata(ddsi_serdata* data) { delete static_cast<Serdata*>(data); }

constexpr ddsi_serdata_ops make_serdata_ops() {
  ddsi_serdata_ops ops{};
  ops.from_ser = from_fragments;
  ops.from_ser_iov = from_pieces;
  ops.from_sample = from_message;
  ops.free = free_serdata;

  ops.get_size = [](const ddsi_serdata* data) {
    return static_cast<uint32_t>(ours(data).bytes.size());
  };
  ops.to_ser = [](const ddsi_serdata* data, size_t offset, size_t size, void* buffer) {
    std::memcpy(buffer, ours(data).bytes.data() + offset, size);
  };
  ops.to_ser_ref = [](const ddsi_serdata* data, size_t offset, size_t size, ddsrt_iovec_t* piece) {
    piece->iov_base = const_cast<uint8_t*>(ours(data).bytes.data() + offset);
    piece->iov_len = size;
    return ddsi_serdata_ref(data);
  };
  ops.to_ser_unref = [](ddsi_serdata* data, const ddsrt_iovec_t*) { ddsi_serdata_unref(data); };

  // All samples of a topic belong to its one instance.
  ops.eqkey = [](const ddsi_serdata*, const ddsi_serdata*) { return true; };
  ops.from_keyhash = [](const ddsi_sertype* type, const ddsi_keyhash*) { return make_key(type); };
  ops.get_keyhash = [](const ddsi_serdata*, ddsi_keyhash* hash, bool) { *hash = {}; };
  ops.to_untyped = [](const ddsi_serdata* data) {
    ddsi_serdata* key = make_key(data->type);
    if (key != nullptr) key->type = nullptr;  // It may outlive the type.
    return key;
  };

  // Readers use take_samples, so Cyclone never holds or fills a message of its own.
  ops.to_sample = [](const ddsi_serdata*, void*, void**, void*) { return false; };
  ops.untyped_to_sample = [](const ddsi_sertype*, const ddsi_serdata*, void*, void**, void*) {
    return false;
  };
  ops.print = [](const ddsi_sertype*, const ddsi_serdata* data, char* text, size_t size) {
    return static_cast<size_t>(std::snprintf(text, size, "%zu bytes", ours(data).bytes.size()));
  };
  return ops;
}

ddsi_sertype_cdr_data as_cdr_data(TypeSupport::Blob blob) {
  return {blob.size, const_cast<uint8_t*>(blob.data)};
}

ddsi_typeinfo_t* getTypeInfo(const ddsi_sertype* type) {
  const ddsi_sertype_cdr_data blob = as_cdr_data(support_of(type).type_info);
  return ddsi_typeinfo_deser(&blob);
}

ddsi_typemap_t* getTypeMap(const ddsi_sertype* type) {
  const ddsi_sertype_cdr_data blob = as_cdr_data(support_of(type).type_map);
  return ddsi_typemap_deser(&blob);
}

ddsi_typeid_t* getTypeId(const ddsi_sertype* type, ddsi_typeid_kind_t kind) {
  ddsi_typeinfo_t* info = getTypeInfo(type);
  if (info == nullptr) return nullptr;
  ddsi_typeid_t* id = ddsi_typeinfo_typeid(info, kind);
  ddsi_typeinfo_fini(info);
  ddsrt_free(info);
  return id;
}

void free_sertype(ddsi_sertype* type) {
  ddsi_sertype_fini(type);
  delete static_cast<Sertype*>(type);
}

// No derive_sertype: no data representation is ever asked for, so writers use Cyclone's default,
// XCDR1. No serialize_into either, which keeps our topics off the shared-memory transport.
constexpr ddsi_sertype_ops make_sertype_ops() {
  ddsi_sertype_ops ops{};
  ops.version = ddsi_sertype_v0;
  ops.free = free_sertype;
  ops.equal = [](const ddsi_sertype* a, const ddsi_sertype* b) {
    return &support_of(a) == &support_of(b);
  };
  ops.hash = [](const ddsi_sertype*) { return uint32_t{0}; };
  ops.type_info = getTypeInfo;
  ops.type_map = getTypeMap;
  ops.type_id = getTypeId;
  return ops;
}

constexpr ddsi_serdata_ops kSerdataOps = make_serdata_ops();
constexpr ddsi_sertype_ops kSertypeOps = make_sertype_ops();

std::shared_ptr<const void> message_of(const Serdata& data) {
  if (data.message != nullptr) return data.message;
  return support_of(data.type).deserialize(data.bytes.data(), data.bytes.size());
}

// Samples taken from a reader, which go back to Cyclone with this object.
struct Loan {
  static constexpr uint32_t kCapacity = 16;

  explicit Loan(dds_entity_t reader)
      : count(core::check(dds_takecdr(reader, data.data(), kCapacity, infos.data(), DDS_ANY_STATE),
                          "dds_takecdr")) {}
  ~Loan() {
    for (uint32_t i = 0; i < count; ++i) ddsi_serdata_unref(data[i]);
  }
  Loan(const Loan&) = delete;
  Loan& operator=(const Loan&) = delete;

  std::array<ddsi_serdata*, kCapacity> data;
  std::array<dds_sample_info_t, kCapacity> infos;
  const uint32_t count;
};

}  // namespace

dds_entity_t create_topic(dds_entity_t participant, const std::string& name,
                          const TypeSupport& type, const dds_qos_t* qos) {
  auto* created = new Sertype{};
  ddsi_sertype_init_flags(created, type.type_name, &kSertypeOps, &kSerdataOps,
                          DDSI_SERTYPE_FLAG_TOPICKIND_NO_KEY);
  created->allowed_data_representation = type.allowable_encodings;
  created->support = &type;

  // Cyclone takes the type over only with a topic.
  ddsi_sertype* sertype = created;
  const dds_entity_t topic =
      dds_create_topic_sertype(participant, name.c_str(), &sertype, qos, nullptr, nullptr);
  if (topic < 0) ddsi_sertype_unref(sertype);
  return topic;
}

std::vector<sub::Sample> take_samples(dds_entity_t reader) {
  std::vector<sub::Sample> samples;
  while (true) {
    const Loan loan(reader);
    for (uint32_t i = 0; i < loan.count; ++i) {
      samples.push_back({loan.infos[i].valid_data ? message_of(ours(loan.data[i])) : nullptr});
    }
    if (loan.count < Loan::kCapacity) return samples;
  }
}

}  // namespace brelvok::dds::topic
