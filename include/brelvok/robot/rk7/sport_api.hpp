// The sport service's name, its own result codes and its JSON payloads. The payloads are plain
// values, for one thread at a time; fromJson throws BadCastException for a missing or wrong value.
#pragma once

#include <cstdint>

#include "brelvok/common/json/jsonize.hpp"

namespace brelvok::robot::rk7 {

inline constexpr char kSportServiceName[] = "sport";
inline constexpr char kSportApiVersion[] = "1.0.0.1";

inline constexpr int32_t kSportErrorPointPath = 4101;
inline constexpr int32_t kSportErrorServerOvertime = 4201;
inline constexpr int32_t kSportErrorServerNotInit = 4205;

inline constexpr char kSportErrorPointPathText[] = "point path error.";
inline constexpr char kSportErrorServerOvertimeText[] = "server overtime.";
inline constexpr char kSportErrorServerNotInitText[] = "server function not init.";

template <typename T>
struct JsonizeData final : common::Jsonize {
  explicit JsonizeData(T value = {}) : data(value) {}

  void toJson(common::JsonMap& map) const override { common::ToJson(data, map["data"]); }
  void fromJson(common::JsonMap& map) override { common::FromJson(map["data"], data); }

  T data;
};
using JsonizeDataBool = JsonizeData<bool>;
using JsonizeDataInt = JsonizeData<int32_t>;

struct JsonizeVec3 final : common::Jsonize {
  JsonizeVec3() = default;
  JsonizeVec3(float x, float y, float z) : x(x), y(y), z(z) {}

  void toJson(common::JsonMap& map) const override {
    common::ToJson(x, map["x"]);
    common::ToJson(y, map["y"]);
    common::ToJson(z, map["z"]);
  }

  void fromJson(common::JsonMap& map) override {
    common::FromJson(map["x"], x);
    common::FromJson(map["y"], y);
    common::FromJson(map["z"], z);
  }

  float x = 0;
  float y = 0;
  float z = 0;
};

}  // namespace brelvok::robot::rk7
