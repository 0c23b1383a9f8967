#pragma once

// How the client's raw bytes of an OBD-II service 01 PID become a value,
// one row per scaling: value = raw x Unit / Scale + Offset on the big-endian
// bytes A (high) and B (low) the car sent. The readings are never written
// back, so every row is reading-only.

#include <cstdint>

#include "model/ScaledConversion.h"

namespace trel::obd_conversion {

constexpr TScaledConversion Scaled(std::uint8_t Length, double Scale, double Unit, double Offset,
                                   bool Signed = false, std::int8_t Decimals = -1) {
  TScaledConversion c;
  c.Length = Length;
  c.Signed = Signed;
  c.Scale = Scale;
  c.Unit = Unit;
  c.Offset = Offset;
  c.Decimals = Decimals;
  c.ReadingOnly = true;
  return c;
}

// clang-format off
//                                         bytes  scale   unit        offset
inline constexpr TScaledConversion Percent             = Scaled(1, 255,   100,        0);      // A x 100 / 255
inline constexpr TScaledConversion Temperature         = Scaled(1, 1,     1,          -40);    // A - 40
inline constexpr TScaledConversion Trim                = Scaled(1, 128,   100,        -100);   // (A - 128) x 100 / 128
inline constexpr TScaledConversion FuelPressure        = Scaled(1, 100,   3,          0);      // 3 A kPa as bar
inline constexpr TScaledConversion KPaAsBar            = Scaled(1, 100,   1,          0);      // A kPa as bar
inline constexpr TScaledConversion Rpm                 = Scaled(2, 4,     1,          0, false, 0);  // (256 A + B) / 4, whole
inline constexpr TScaledConversion Whole1              = Scaled(1, 1,     1,          0);      // A
inline constexpr TScaledConversion Whole2              = Scaled(2, 1,     1,          0);      // 256 A + B
inline constexpr TScaledConversion Advance             = Scaled(1, 2,     1,          -64);    // A / 2 - 64
inline constexpr TScaledConversion Maf                 = Scaled(2, 100,   1,          0);      // (256 A + B) / 100
inline constexpr TScaledConversion O2Voltage           = Scaled(1, 1,     0.005,      0);      // A / 200 V
inline constexpr TScaledConversion RailPressure        = Scaled(2, 100,   0.079,      0);      // 0.079 (256 A + B) kPa as bar
inline constexpr TScaledConversion RailPressureDiesel  = Scaled(2, 100,   10,         0);      // 10 (256 A + B) kPa as bar
inline constexpr TScaledConversion Lambda              = Scaled(2, 1,     0.0000305,  0);      // (256 A + B) x 2 / 65536
inline constexpr TScaledConversion UegoVoltage         = Scaled(2, 1,     0.000122,   0);      // (256 A + B) x 8 / 65536 V
inline constexpr TScaledConversion UegoCurrent         = Scaled(2, 256,   1,          -128);   // (256 A + B) / 256 - 128 mA
// Two's complement, as the car sends it: 0x0000 is 0 Pa, 0x8000 -8192 Pa.
inline constexpr TScaledConversion VaporPressure       = Scaled(2, 4,     1,          0, true, 0);  // signed (256 A + B) / 4, whole
inline constexpr TScaledConversion CatalystTemperature = Scaled(2, 10,    1,          -40);    // (256 A + B) / 10 - 40
inline constexpr TScaledConversion ModuleVoltage       = Scaled(2, 1000,  1,          0);      // (256 A + B) / 1000
inline constexpr TScaledConversion AbsoluteLoad        = Scaled(2, 255,   100,        0);      // (256 A + B) x 100 / 255
// A code, not a quantity (the fuel system states).
inline constexpr TScaledConversion Raw1                = Whole1;
// The client's own counter of 2 ms ticks, in seconds.
inline constexpr TScaledConversion DelaySeconds        = Scaled(2, 1000,  2,          0);      // (256 A + B) x 2 / 1000
// clang-format on

}  // namespace trel::obd_conversion
