// The foundation's error codes and their texts. Constants: any thread may read them.
#pragma once

#include <cstdint>
#include <string>

namespace brelvok::common {

inline constexpr int32_t kErrorNone = 0;
inline constexpr int32_t kErrorCommon = 1001;
inline constexpr int32_t kErrorBadCast = 1002;
inline constexpr int32_t kErrorFuture = 1003;
inline constexpr int32_t kErrorFutureFault = 1004;
inline constexpr int32_t kErrorJson = 1005;
inline constexpr int32_t kErrorSystem = 1006;
inline constexpr int32_t kErrorFile = 1007;
inline constexpr int32_t kErrorSocket = 1008;
inline constexpr int32_t kErrorIO = 1009;
inline constexpr int32_t kErrorLock = 1010;
inline constexpr int32_t kErrorNetwork = 1011;
inline constexpr int32_t kErrorTimeout = 1012;
inline constexpr int32_t kErrorUnknown = -1;

// Hosts may match on these texts, so their spelling stays.
inline const std::string kErrorNoneText = "Success";
inline const std::string kErrorCommonText = "common error";
inline const std::string kErrorBadCastText = "Bad cast error";
inline const std::string kErrorFutureText = "Future error";
inline const std::string kErrorFutureFaultText = "Future fault error";
inline const std::string kErrorJsonText = "Json data error";
inline const std::string kErrorSystemText = "System error";
inline const std::string kErrorFileText = "File operation error";
inline const std::string kErrorSocketText = "Socket operaton error";
inline const std::string kErrorIOText = "IO operaton error";
inline const std::string kErrorLockText = "Lock operation error";
inline const std::string kErrorNetworkText = "Network error";
inline const std::string kErrorTimeoutText = "Timeout error";
inline const std::string kErrorUnknownText = "Unknown error";

// Equal to what a function returns when it has no text to give.
inline const std::string kEmptyText;

}  // namespace brelvok::common
