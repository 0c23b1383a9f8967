#pragma once

// Helpers shared by the variable families' sources; not for other users.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "model/Formatting.h"

namespace trel::variable_detail {

// Gives a flag a value for a scope and puts the previous value back, also on
// errors.
class TScopedBoolOverride {
 public:
  TScopedBoolOverride(bool& Flag, bool Value) : FFlag(Flag), FPrevious(Flag) { FFlag = Value; }
  ~TScopedBoolOverride() { FFlag = FPrevious; }
  TScopedBoolOverride(const TScopedBoolOverride&) = delete;
  TScopedBoolOverride& operator=(const TScopedBoolOverride&) = delete;

 private:
  bool& FFlag;
  bool FPrevious;
};

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

inline std::string Num(std::int64_t Value) { return std::to_string(Value); }

inline std::string OutOfRange(std::string_view ValueText, std::string_view RangeName) {
  return "Value (" + std::string(ValueText) + ") out of " + std::string(RangeName) + " range";
}

inline std::string WholeNumberText(double Value) { return FormatFloat("%.0f", Value, '.'); }

}  // namespace trel::variable_detail
