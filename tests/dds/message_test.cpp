/*
 * Holds the message types to their exact wire format. Each type has an example that pairs a filled
 * message with its body written out by hand; the typed tests serialize the message, read the bytes
 * back in both byte orders, and try truncated samples and short buffers. Further tests damage
 * single fields by offset, check size limits, and compare the type descriptions and names that DDS
 * announces. A sample is a 4-byte header followed by the body.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "brelvok/dds/cdr.hpp"
#include "brelvok_api/rpc.hpp"
#include "brelvok_rk/wireless_controller.hpp"
#include "support/matchers.hpp"

namespace brelvok::dds {
namespace {

namespace cdr = core::cdr;
using namespace brelvok_api::msg::dds_;
using brelvok_rk::msg::dds_::WirelessController_;
using Bytes = std::vector<uint8_t>;

// One message with its body, written out by hand, and the place of each number in that body.
template <typename T>
struct Example {
  // The body is in little-endian order, without header or final padding. Offsets in numbers count
  // from the start of the body; single bytes and text are left out because byte order does not
  // affect them.
  T message;
  Bytes body;
  std::vector<std::pair<size_t, size_t>> numbers;  // Offset and size.

  // Builds a whole sample. An odd identifier means little-endian and keeps the body as written; an
  // even one reverses each listed number. The header goes in last, since the offsets do not count
  // it.
  Bytes Sample(uint8_t identifier) const {
    Bytes sample = body;
    if (identifier % 2 == 0) {
      for (const auto& [offset, size] : numbers) {
        std::reverse(sample.begin() + offset, sample.begin() + offset + size);
      }
    }
    sample.insert(sample.begin(), {0, identifier, 0, 0});
    return sample;
  }
};

template <typename T>
Example<T> MakeExample();

template <>
Example<Request_> MakeExample() {
  Request_ request;
  // Eight different bytes, so that any misplaced one shows; the lowest, 8, comes first in the
  // body.
  request.header().identity().id(0x0102030405060708);
  request.header().identity().api_id(-2);
  request.header().lease().id(5);
  request.header().policy().priority(7);
  request.header().policy().noreply(true);
  // The explicit length of 4 keeps the NUL bytes inside the text. On the wire the length is 5 with
  // the terminator, which then sits at offset 40, and three padding bytes bring the count of
  // binary to offset 44.
  request.parameter(std::string("a\0b\0", 4));
  request.binary({0xB1, 0xB2, 0xB3});
  return {request,
          {8,    7,    6,    5,    4,    3,    2,    1,     // id
           0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // api_id
           5,    0,    0,    0,    0,    0,    0,    0,     // lease
           7,    0,    0,    0,    1,    0,    0,    0,     // priority, noreply, padding
           5,    0,    0,    0,    'a',  0,    'b',  0,     // parameter
           0,    0,    0,    0,    3,    0,    0,    0,     // terminator, padding, count
           0xB1, 0xB2, 0xB3},
          {{0, 8}, {8, 8}, {16, 8}, {24, 4}, {32, 4}, {44, 4}}};
}

template <>
Example<Response_> MakeExample() {
  Response_ response;
  response.header().identity().id(9);
  response.header().identity().api_id(0x0403);
  response.header().status().code(-3);
  // Three letters and the terminator give length 4 and end at offset 28, so the count that follows
  // needs no padding.
  response.data("abc");
  response.binary({0xB1});
  return {response,
          {9,    0,    0,    0,    0, 0, 0, 0,  // id
           3,    4,    0,    0,    0, 0, 0, 0,  // api_id
           0xFD, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0,  // code, length
           'a',  'b',  'c',  0,    1, 0, 0, 0,  // data, count
           0xB1},
          {{0, 8}, {8, 8}, {16, 4}, {20, 4}, {28, 4}}};
}

template <>
Example<WirelessController_> MakeExample() {
  WirelessController_ controller;
  // Each float is written lowest byte first: 1.0 is 0x3F800000 and appears as 00 00 80 3F. keys
  // takes the last two bytes, at offset 16.
  controller.lx(1.0f);
  controller.ly(-2.0f);
  controller.rx(0.5f);
  controller.ry(0.25f);
  controller.keys(0x8001);
  return {controller,
          {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0x01, 0x80},
          {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 2}}};
}

template <typename Stream = cdr::basic_cdr_stream, typename T>
Bytes Serialize(const T& message) {
  Bytes sample;
  EXPECT_TRUE(cdr::serialize<Stream>(message, sample));
  return sample;
}

template <typename T>
bool Reads(const Bytes& sample, T&& message) {
  return cdr::deserialize(sample.data(), sample.size(), message);
}

// Serialized samples are padded to a multiple of 4: the request example has 4 + 51 = 55 bytes and
// is written as 56.
Bytes RoundedUp(Bytes sample) {
  while (sample.size() % 4 != 0) sample.push_back(0);
  return sample;
}

template <typename T>
class WireFormat : public testing::Test {
 protected:
  const Example<T> example = MakeExample<T>();
};
using Messages = testing::Types<Request_, Response_, WirelessController_>;
TYPED_TEST_SUITE(WireFormat, Messages, );

TYPED_TEST(WireFormat, BothEncodingsWriteTheAgreedBytes) {
  const auto& example = this->example;
  // Identifier 0x01 is plain CDR and 0x07 plain XCDR2, both little-endian. XCDR2 aligns 8-byte
  // values to 4 and not 8, but here they all fall on multiples of 8, so one body serves both
  // encodings.
  EXPECT_EQ(Serialize<cdr::basic_cdr_stream>(example.message), RoundedUp(example.Sample(0x01)));
  EXPECT_EQ(Serialize<cdr::xcdr_v2_stream>(example.message), RoundedUp(example.Sample(0x07)));
  EXPECT_EQ(cdr::body_size<cdr::basic_cdr_stream>(example.message), example.body.size());
}

TYPED_TEST(WireFormat, ReadsFinalEncodingsInEitherByteOrderAndRefusesTheRest) {
  for (int identifier = 0; identifier <= 0xFF; ++identifier) {
    SCOPED_TRACE(identifier);
    const bool is_final = identifier <= 1 || identifier == 6 || identifier == 7;
    Bytes sample = this->example.Sample(static_cast<uint8_t>(identifier));
    // Only the second header byte selects the encoding. The other three, and a spare byte after
    // the body, hold junk that a reader must ignore.
    sample[0] = sample[2] = sample[3] = 0xAA;
    sample.push_back(0xAA);

    TypeParam message;
    ASSERT_EQ(Reads(sample, message), is_final);
    if (is_final) {
      // Messages are compared through their serialized bytes, which covers every field that is
      // written.
      EXPECT_EQ(Serialize(message), Serialize(this->example.message));
    }
  }
}

TYPED_TEST(WireFormat, EveryTruncationIsRefused) {
  const Bytes whole = this->example.Sample(0x01);
  // Shows first that the sample is readable without its final padding, so each refusal below is
  // due to the missing bytes. The cuts start at size 0 and so include incomplete headers.
  EXPECT_TRUE(Reads(whole, TypeParam()));
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(Reads(Bytes(whole.begin(), whole.begin() + size), TypeParam())) << size;
  }
}

TYPED_TEST(WireFormat, WritingStopsAtTheEndOfTheBuffer) {
  // One byte short of the body, so the write must fail at the last field and not run past the end.
  Bytes buffer(this->example.body.size() - 1);
  cdr::basic_cdr_stream stream;
  stream.set_buffer(buffer.data(), buffer.size());
  EXPECT_FALSE(cdr::write(stream, this->example.message, false));
}

TEST(Cdr, BadLengthsAreRefusedBeforeAnythingIsReserved) {
  // In an empty request the length of parameter is at body offset 32. Its terminator at 36 and
  // three padding bytes put the count of binary at 40.
  constexpr size_t kLength = cdr::kHeaderSize + 32;
  constexpr size_t kCount = cdr::kHeaderSize + 40;
  // A string length includes the terminator, so 0 is invalid. Four bytes of 0xFF claim about 4
  // GiB, far more than the sample holds.
  for (const auto& [offset, fill] : {std::pair(kLength, 0x00), {kLength, 0xFF}, {kCount, 0xFF}}) {
    Bytes sample = Serialize(Request_());
    std::fill_n(sample.begin() + offset, 4, fill);
    Request_ request;
    EXPECT_FALSE(Reads(sample, request)) << offset;
    // A reader that trusted the length would have reserved that much before it failed.
    EXPECT_LT(request.parameter().capacity() + request.binary().capacity(), sample.size());
  }
}

TEST(Cdr, AnyNonZeroByteIsTrueAndTheTerminatorIsNotChecked) {
  Bytes sample = Serialize(Request_());
  // Offset 28 is noreply and 36 is the terminator of the empty parameter.
  sample[cdr::kHeaderSize + 28] = 0x80;
  sample[cdr::kHeaderSize + 36] = 'x';
  Request_ request;
  ASSERT_TRUE(Reads(sample, request));
  EXPECT_TRUE(request.header().policy().noreply());
  EXPECT_EQ(request.parameter(), "");
}

// Gives the largest body a type can have, without the header; with key set, only key members
// count.
template <typename T>
size_t MaxSize(bool key = false) {
  cdr::basic_cdr_stream stream;
  EXPECT_TRUE(cdr::max(stream, T(), key));
  return stream.position();
}

TEST(Cdr, SizesAndBounds) {
  // Header included: 4 + 44 bytes for the empty request, 4 + 32 for the empty response.
  EXPECT_EQ(Serialize(Request_()).size(), 48u);
  EXPECT_EQ(Serialize(Response_()).size(), 36u);
  // Three 8-byte ids, a 4-byte priority and a 1-byte flag make 29. A request holds a string and a
  // sequence, so it has no upper bound, and it has no key members, which gives 0.
  EXPECT_EQ(MaxSize<RequestHeader_>(), 29u);
  EXPECT_EQ(MaxSize<WirelessController_>(), 18u);
  EXPECT_EQ(MaxSize<Request_>(), cdr::cdr_stream::kUnbounded);
  EXPECT_EQ(MaxSize<Request_>(/*key=*/true), 0u);
}

TEST(TypeSupport, PropertyTableListsNestedMembersInWireOrder) {
  using Entry = std::tuple<uint32_t, uint32_t, uint32_t>;  // Depth, member id, bit bound.
  std::vector<Entry> entries;
  for (const auto& entry : cdr::get_type_props<Request_>()) {
    entries.emplace_back(entry.depth, entry.member_id, entry.bit_bound);
    // Only the entry for the request itself, at depth 0, has the flag set.
    EXPECT_EQ(entry.must_understand, entry.depth == 0);
  }
  // Each struct is followed directly by its own members, and ids start again at 0 in each. Numbers
  // and the flag give their width in bits; structs, the string and the sequence give 0.
  EXPECT_EQ(entries, (std::vector<Entry>{{0, 0, 0},
                                         {1, 0, 0},
                                         {2, 0, 0},
                                         {3, 0, 64},
                                         {3, 1, 64},
                                         {2, 1, 0},
                                         {3, 0, 64},
                                         {2, 2, 0},
                                         {3, 0, 32},
                                         {3, 1, 8},
                                         {1, 1, 0},
                                         {1, 2, 0}}));
}

template <typename T>
auto Traits() {
  using Traits = topic::TopicTraits<T>;
  return std::tuple(std::string(Traits::getTypeName()), Traits::isSelfContained(),
                    Traits::type_info_blob_size(), Traits::type_map_blob_size());
}

TEST(TypeSupport, TypesAreAnnouncedAsPeersKnowThem) {
  using mervick::test::HasFields;
  // Peers match topics by type name, so the name must stay exact. The two sizes are those of the
  // serialized type descriptions, so a change in them points to a changed type. Only the
  // controller message, which has neither string nor sequence, is self-contained.
  EXPECT_THAT(Traits<Request_>(), HasFields("brelvok_api::msg::dds_::Request_", false, 292, 1382));
  EXPECT_THAT(Traits<Response_>(),
              HasFields("brelvok_api::msg::dds_::Response_", false, 244, 1068));
  EXPECT_THAT(Traits<WirelessController_>(),
              HasFields("brelvok_rk::msg::dds_::WirelessController_", true, 100, 382));
}

}  // namespace
}  // namespace brelvok::dds
