#pragma once

// How the analog in/out unit's raw bytes become values.

#include <cstdint>

#include "model/ScaledConversion.h"

namespace trel::aio_conversion {

constexpr TScaledConversion Scaled(std::uint8_t Length, bool Signed, double Scale, double Unit,
                                   std::int8_t Decimals = -1, bool ReadingOnly = false) {
  TScaledConversion c;
  c.Length = Length;
  c.Signed = Signed;
  c.Scale = Scale;
  c.Unit = Unit;
  c.Decimals = Decimals;
  c.ReadingOnly = ReadingOnly;
  return c;
}

// clang-format off
//                                                  bytes signed scale  unit  decimals
// Live voltages: signed millivolts.
inline constexpr TScaledConversion Volts       = Scaled(2, true,  1000, 1,    -1, true);
// A point of an emulation curve: signed millivolts, shown and kept to 0.1 V.
inline constexpr TScaledConversion PointVolts  = Scaled(2, true,  1000, 1,    1);
// The rectangular emulation's levels and thresholds: 0.02 V steps.
inline constexpr TScaledConversion Fiftieths   = Scaled(1, false, 50,   1);
// Its MAP ranges: hundredths of a bar.
inline constexpr TScaledConversion Hundredths  = Scaled(1, false, 100,  1);
// Its RPM ranges: hundreds of revolutions.
inline constexpr TScaledConversion RpmHundreds = Scaled(1, false, 1,    100);
// clang-format on

}  // namespace trel::aio_conversion
