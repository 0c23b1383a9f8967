#pragma once

#include <cstdint>

namespace trel {

// Link-speed code that a device's baud-rate change command carries.
enum TBaudRateType : std::uint8_t {
  BR_UNKNOWN = 0,
  BR_9600 = 1,
  BR_19200 = 2,
  BR_38400 = 3,
  BR_57600 = 4,
  BR_115200 = 5,
};

struct TBaudRateEntry {
  TBaudRateType Code;
  std::uint32_t BitsPerSecond;
};

inline constexpr TBaudRateEntry kBaudRates[] = {
    {BR_9600, 9600}, {BR_19200, 19200}, {BR_38400, 38400}, {BR_57600, 57600}, {BR_115200, 115200},
};

// Bits per second of a code; 0 for BR_UNKNOWN and any code the devices do not define.
constexpr std::uint32_t BaudRateToBitsPerSecond(TBaudRateType code) {
  for (const auto& entry : kBaudRates)
    if (entry.Code == code) return entry.BitsPerSecond;
  return 0;
}

// Code of a serial speed; BR_UNKNOWN for a speed the devices cannot switch to.
constexpr TBaudRateType BaudRateFromBitsPerSecond(std::uint32_t bitsPerSecond) {
  for (const auto& entry : kBaudRates)
    if (entry.BitsPerSecond == bitsPerSecond) return entry.Code;
  return BR_UNKNOWN;
}

}  // namespace trel
