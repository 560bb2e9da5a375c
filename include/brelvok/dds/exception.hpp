// What the binding throws. Plain values, usable on any thread.
#pragma once

#include <stdexcept>

namespace brelvok::dds::core {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The kinds are siblings: catching Error does not catch the others.
template <typename Tag>
class ExceptionKind : public Exception {
 public:
  using Exception::Exception;
};

using Error = ExceptionKind<struct ErrorTag>;
using InvalidArgumentError = ExceptionKind<struct InvalidArgumentTag>;
using TimeoutError = ExceptionKind<struct TimeoutTag>;
using UnsupportedError = ExceptionKind<struct UnsupportedTag>;
using AlreadyClosedError = ExceptionKind<struct AlreadyClosedTag>;
using IllegalOperationError = ExceptionKind<struct IllegalOperationTag>;
using NotEnabledError = ExceptionKind<struct NotEnabledTag>;
using PreconditionNotMetError = ExceptionKind<struct PreconditionNotMetTag>;
using ImmutablePolicyError = ExceptionKind<struct ImmutablePolicyTag>;
using InconsistentPolicyError = ExceptionKind<struct InconsistentPolicyTag>;
using OutOfResourcesError = ExceptionKind<struct OutOfResourcesTag>;
using InvalidDowncastError = ExceptionKind<struct InvalidDowncastTag>;
using NullReferenceError = ExceptionKind<struct NullReferenceTag>;
using InvalidDataError = ExceptionKind<struct InvalidDataTag>;

}  // namespace brelvok::dds::core
