#pragma once

// The analog in/out unit's commands, actions and input modes.

#include <cstdint>

namespace trel {

enum TAIOCommand : std::uint8_t {
  cmdAIODoAction = 0xD0,
  cmdAIOGetReadings = 0xD1,
  cmdAIOReadConfig = 0xD2,
  cmdAIOWriteConfig = 0xD3,
  cmdAIOReadLam1EmuRect = 0xD4,
  cmdAIOWriteLam1EmuRect = 0xD5,
  cmdAIOReadLam2EmuRect = 0xD6,
  cmdAIOWriteLam2EmuRect = 0xD7,
};

enum TDoActionAIO : std::uint8_t {
  doACT_AIO_UNKNOWN = 0,
  doACT_AIO_SET_EMU_RELAY_PIN = 1,
  doACT_AIO_CLEAR_EMU_RELAY_PIN = 2,
  doACT_AIO_SET_12Vout_PIN = 3,
  doACT_AIO_CLEAR_12Vout_PIN = 4,
  doACT_AIO_SET_AIN4_PULLUP_PIN = 5,
  doACT_AIO_CLEAR_AIN4_PULLUP_PIN = 6,
  doACT_AIO_START_XGATE_PWM_DUTY = 7,
  doACT_AIO_STOP_XGATE_PWM_DUTY = 8,
};

// The mode of an analog input (AnalogInputType1..4). Inputs 3 and 4 also
// take 6 (input 3: PPO, Valvetronic; input 4: gas temperature) and 7
// (input 4: reducer temperature).
enum TAIOInput1Type : std::uint8_t {
  AIO_TYPE_IN1_UNKNOWN = 0,
  AIO_TYPE_IN1_Disabled = 1,
  AIO_TYPE_IN1_Lambda_0_1V = 2,
  AIO_TYPE_IN1_Lambda_0_5V = 3,
  AIO_TYPE_IN1_Lambda_5_0V = 4,
  AIO_TYPE_IN1_Lambda_0_8_1_6V = 5,
};

// The emulation types of a channel (Lam1EmulationType, Lam2EmulationType).
enum TAIOEmulationType : std::uint8_t {
  aioEmuNone = 0,
  aioEmuLinear = 1,
  aioEmuRectangular = 2,
  aioEmuEZP = 3,
  aioEmuFuelPump = 4,
};

// The threshold table of the rectangular emulation: MAP ranges by RPM
// ranges.
inline constexpr int kLamEmuRectMapRanges = 4;   // TLamEmuRectMapRange
inline constexpr int kLamEmuRectRpmRanges = 12;  // TLamEmuRectRpmRange
inline constexpr int kLamEmuModelPoints = 3;

}  // namespace trel
