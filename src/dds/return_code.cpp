/*
 * Sorts Cyclone's signed results into values and exceptions, so that callers can wrap a call in
 * check and go on with what it returns.
 */
#include "dds/return_code.hpp"

#include <string>

#include "brelvok/dds/exception.hpp"

namespace brelvok::dds::core {

dds_return_t check(dds_return_t result, const char* operation) {
  // Zero and above are successes, and the number may carry meaning, such as an entity handle or a
  // count of samples, so it is passed through unchanged.
  if (result >= 0) return result;

  const std::string message = std::string(operation) + " failed: " + dds_strretcode(result);
  switch (result) {
    case DDS_RETCODE_BAD_PARAMETER:
      throw InvalidArgumentError(message);
    case DDS_RETCODE_TIMEOUT:
      throw TimeoutError(message);
    case DDS_RETCODE_UNSUPPORTED:
      throw UnsupportedError(message);
    case DDS_RETCODE_ALREADY_DELETED:
      throw AlreadyClosedError(message);
    case DDS_RETCODE_ILLEGAL_OPERATION:
      throw IllegalOperationError(message);
    case DDS_RETCODE_NOT_ENABLED:
      throw NotEnabledError(message);
    case DDS_RETCODE_PRECONDITION_NOT_MET:
      throw PreconditionNotMetError(message);
    case DDS_RETCODE_IMMUTABLE_POLICY:
      throw ImmutablePolicyError(message);
    case DDS_RETCODE_INCONSISTENT_POLICY:
      throw InconsistentPolicyError(message);
    case DDS_RETCODE_OUT_OF_RESOURCES:
      throw OutOfResourcesError(message);
    // Codes without a class of their own still throw, so no negative result ever returns.
    default:
      throw Error(message);
  }
}

}  // namespace brelvok::dds::core
