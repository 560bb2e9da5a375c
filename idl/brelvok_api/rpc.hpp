// The request and the reply of a call to a robot service, as rpc.idl defines them. Plain values:
// threads may share one that none of them changes.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "brelvok/dds/structure.hpp"
#include "brelvok/dds/topic_traits.hpp"

namespace brelvok_api::msg::dds_ {

// A reply carries the identity of the request that it answers.
class RequestIdentity_ {
  BV_IDL_MEMBER(int64_t, id);
  BV_IDL_MEMBER(int64_t, api_id);

 public:
  // Pointers to the members in declaration order, under the names with an underscore that
  // BV_IDL_MEMBER gives them. A member added above must be added here too, or code that walks the
  // tuple passes over it.
  static constexpr auto members() {
    return std::tuple(&RequestIdentity_::id_, &RequestIdentity_::api_id_);
  }
};

class RequestLease_ {
  BV_IDL_MEMBER(int64_t, id);  // 0 is no lease.

 public:
  // A tuple even for one member, so callers of members() need no special case.
  static constexpr auto members() { return std::tuple(&RequestLease_::id_); }
};

class RequestPolicy_ {
  BV_IDL_MEMBER(int32_t, priority);
  BV_IDL_MEMBER(bool, noreply);

 public:
  static constexpr auto members() {
    return std::tuple(&RequestPolicy_::priority_, &RequestPolicy_::noreply_);
  }
};

class RequestHeader_ {
  BV_IDL_MEMBER(RequestIdentity_, identity);
  BV_IDL_MEMBER(RequestLease_, lease);
  BV_IDL_MEMBER(RequestPolicy_, policy);

 public:
  // The parts stay nested: the tuple has three entries, and reaching the five plain values (2 + 1
  // + 2) takes the members() of each part.
  static constexpr auto members() {
    return std::tuple(&RequestHeader_::identity_, &RequestHeader_::lease_,
                      &RequestHeader_::policy_);
  }
};

class Request_ {
  BV_IDL_MEMBER(RequestHeader_, header);
  BV_IDL_MEMBER(std::string, parameter);
  BV_IDL_MEMBER(std::vector<uint8_t>, binary);

 public:
  static constexpr auto members() {
    return std::tuple(&Request_::header_, &Request_::parameter_, &Request_::binary_);
  }
};

class ResponseStatus_ {
  BV_IDL_MEMBER(int32_t, code);  // 0 is success.

 public:
  static constexpr auto members() { return std::tuple(&ResponseStatus_::code_); }
};

// Uses the same RequestIdentity_ as the request header, so a reply can take over the identity
// whole.
class ResponseHeader_ {
  BV_IDL_MEMBER(RequestIdentity_, identity);
  BV_IDL_MEMBER(ResponseStatus_, status);

 public:
  static constexpr auto members() {
    return std::tuple(&ResponseHeader_::identity_, &ResponseHeader_::status_);
  }
};

class Response_ {
  BV_IDL_MEMBER(ResponseHeader_, header);
  BV_IDL_MEMBER(std::string, data);
  BV_IDL_MEMBER(std::vector<uint8_t>, binary);

 public:
  static constexpr auto members() {
    return std::tuple(&Response_::header_, &Response_::data_, &Response_::binary_);
  }
};

}  // namespace brelvok_api::msg::dds_

namespace brelvok::dds::topic {

// type_support() comes from the base and is defined in type_support.cpp. A further topic needs a
// specialization like this one, visible before its traits are first used, and over there a
// descriptor overload and an instantiation.
template <>
struct TopicTraits<brelvok_api::msg::dds_::Request_>
    : MessageTraits<brelvok_api::msg::dds_::Request_> {};

template <>
struct TopicTraits<brelvok_api::msg::dds_::Response_>
    : MessageTraits<brelvok_api::msg::dds_::Response_> {};

}  // namespace brelvok::dds::topic
