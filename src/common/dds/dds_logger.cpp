/*
 * Turns an exception caught around a DDS call into one line of text with its class and message,
 * logs it and returns it. The class is found by trying the entries of a table in order, so the
 * text names a DDS class without relying on compiler-specific type names.
 */
#include "brelvok/common/dds/dds_logger.hpp"

#include "brelvok/common/log/log.hpp"
#include "brelvok/dds/exception.hpp"

namespace brelvok::common {
namespace {

namespace core = dds::core;

template <typename Kind>
bool IsA(const std::exception& error) {
  // The cast of a pointer gives null on a mismatch instead of throwing, and it also matches
  // classes derived from Kind.
  return dynamic_cast<const Kind*>(&error) != nullptr;
}

struct ErrorClass {
  // Points to one instance of IsA, so each entry carries its own type test.
  bool (*matches)(const std::exception&);
  const char* text;
};

// The first match counts.
constexpr ErrorClass kErrorClasses[] = {
    {IsA<core::Error>, "::dds::core::Error"},
    {IsA<core::InvalidArgumentError>, "::dds::core::InvalidArgumentError"},
    {IsA<core::TimeoutError>, "::dds::core::TimeoutError"},
    {IsA<core::UnsupportedError>, "::dds::core::UnsupportedError"},
    {IsA<core::AlreadyClosedError>, "::dds::core::AlreadyClosedError"},
    {IsA<core::IllegalOperationError>, "::dds::core::IllegalOperationError"},
    {IsA<core::NotEnabledError>, "::dds::core::NotEnabledError"},
    {IsA<core::PreconditionNotMetError>, "::dds::core::PreconditionNotMetError"},
    {IsA<core::ImmutablePolicyError>, "::dds::core::ImmutablePolicyError"},
    {IsA<core::InconsistentPolicyError>, "::dds::core::InconsistentPolicyError"},
    {IsA<core::OutOfResourcesError>, "::dds::core::OutOfResourcesError"},
    {IsA<core::InvalidDowncastError>, "::dds::core::InvalidDowncastError"},
    {IsA<core::NullReferenceError>, "::dds::core::NullReferenceError"},
    {IsA<core::InvalidDataError>, "::dds::core::InvalidDataError"},
    {IsA<core::Exception>, "::dds::core::Exception"},
};

// An entry for a base class hides derived classes listed after it, so the general
// dds::core::Exception has to stay last.
std::string ClassText(const std::exception& error) {
  for (const ErrorClass& errorClass : kErrorClasses) {
    if (errorClass.matches(error)) return errorClass.text;
  }
  return "std::exception";
}

}  // namespace

DdsLogger::DdsLogger() : logger_(GetLogger("/brelvok/dds/dds_entity_wrapper")) {}

// A timeout gives "Catch dds::core exception. Class:::dds::core::TimeoutError, Message:" and then
// what(). The text is returned even without a logger.
std::string DdsLogger::Report(const std::exception& error) const {
  std::string text =
      "Catch dds::core exception. Class:" + ClassText(error) + ", Message:" + error.what();
  if (logger_ != nullptr) logger_->Log(kLogError, text);
  return text;
}

}  // namespace brelvok::common
