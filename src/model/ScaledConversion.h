#pragma once

#include <cstdint>
#include <span>

#include "model/Variable.h"

namespace trel {

// The usual device encoding of a physical value: a big-endian integer of 1,
// 2 or 4 bytes counting 1/Scale units (187 timer ticks per millisecond,
// hundredths of a bar, thousandths of a volt). Decoding divides, encoding
// multiplies and rounds half to even, so every raw value the device can send
// comes back unchanged after raw -> value -> raw.
//
// With AllOnesDisabled the all-ones raw value (0xFF, 0xFFFF) means
// "disabled" and reads as that number itself (255, 65535), not scaled.
//
// A value whose raw form does not fit raises EVariableError; it never wraps.
struct TScaledConversion {
  std::uint8_t Length = 2;
  bool Signed = false;
  double Scale = 1.0;
  bool AllOnesDisabled = false;

  double RawToValue(std::span<const std::uint8_t> RawData) const;
  void ValueToRaw(double Value, std::span<std::uint8_t> RawData) const;
  std::int64_t MinRaw() const;
  std::int64_t MaxRaw() const;
  double DisabledValue() const;

  // Handlers for a variable of data length Length.
  TRawValueConversion RawToValueHandler() const;
  TRawValueConversion ValueToRawHandler() const;
  // Installs both handlers on Variable (TVariable::SetRawConversion): a
  // parameter keeps its default and its bytes carry it.
  void Install(TVariable& Variable) const;
};

}  // namespace trel
