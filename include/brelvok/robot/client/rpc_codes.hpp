// The result codes of RPC calls, their texts, and the API ids that every service has. Constants:
// any thread may read them.
#pragma once

#include <cstdint>

namespace brelvok::robot {

inline constexpr int32_t kApiIdVersion = 1;
inline constexpr int32_t kApiIdNoop = 2;
// Ids up to this one need no registration, and carry neither a priority nor a lease.
inline constexpr int32_t kLastInternalApiId = 100;
// Of a service's lease service.
inline constexpr int32_t kApiIdLeaseApply = 101;
inline constexpr int32_t kApiIdLeaseRenewal = 102;

// The client itself makes only 3102 to 3105. Every other code, listed or not, is a reply's status.
inline constexpr int32_t kRpcOk = 0;
inline constexpr int32_t kRpcErrorUnknown = 3001;
inline constexpr int32_t kRpcErrorSendRequest = 3102;
inline constexpr int32_t kRpcErrorApiNotRegistered = 3103;
inline constexpr int32_t kRpcErrorTimeout = 3104;
inline constexpr int32_t kRpcErrorApiMismatch = 3105;
inline constexpr int32_t kRpcErrorResponseData = 3106;
inline constexpr int32_t kRpcErrorLeaseInvalid = 3107;
inline constexpr int32_t kRpcErrorSendResponse = 3201;
inline constexpr int32_t kRpcErrorServerInternal = 3202;
inline constexpr int32_t kRpcErrorApiNotImplemented = 3203;
inline constexpr int32_t kRpcErrorApiParameter = 3204;
inline constexpr int32_t kRpcErrorLeaseDenied = 3205;
inline constexpr int32_t kRpcErrorLeaseNotExist = 3206;
inline constexpr int32_t kRpcErrorLeaseExists = 3207;

// Hosts may match on these texts, so their spelling stays.
inline constexpr char kRpcOkText[] = "Success.";
inline constexpr char kRpcErrorUnknownText[] = "Unknown error.";
inline constexpr char kRpcErrorSendRequestText[] = "Send request error.";
inline constexpr char kRpcErrorApiNotRegisteredText[] = "Api is not registed.";
inline constexpr char kRpcErrorTimeoutText[] = "Call api timeout error.";
inline constexpr char kRpcErrorApiMismatchText[] = "Response api not match error.";
inline constexpr char kRpcErrorResponseDataText[] = "Response data error.";
inline constexpr char kRpcErrorLeaseInvalidText[] = "Lease is invalid.";
inline constexpr char kRpcErrorSendResponseText[] = "Send response error.";
inline constexpr char kRpcErrorServerInternalText[] = "Server internal error.";
inline constexpr char kRpcErrorApiNotImplementedText[] = "Api not implement error.";
inline constexpr char kRpcErrorApiParameterText[] = "Api parameter error.";
inline constexpr char kRpcErrorLeaseDeniedText[] = "Request denied by lease.";
inline constexpr char kRpcErrorLeaseNotExistText[] = "Lease not exist in server cache.";
inline constexpr char kRpcErrorLeaseExistsText[] = "Lease is already exist in server cache.";

}  // namespace brelvok::robot
