/*
 * Turns a count of nanoseconds into a DDS duration: 1500000000 becomes 1 second and 500000000
 * nanoseconds.
 */
#include "brelvok/common/dds/dds_qos_policy.hpp"

namespace brelvok::common {
namespace {

using dds::core::Duration;

Duration ToDuration(int64_t nanoseconds) {
  // Tested first, since a negative remainder would wrap in the unsigned cast below.
  if (nanoseconds < 0) return Duration::infinite();
  return Duration(nanoseconds / Duration::kNanosecondsPerSecond,
                  static_cast<uint32_t>(nanoseconds % Duration::kNanosecondsPerSecond));
}

}  // namespace

DdsDuration::DdsDuration(int64_t nanoseconds) : DdsNative(ToDuration(nanoseconds)) {}

}  // namespace brelvok::common
