/*
 * Packs a PC identifier and a local date and time into eight big-endian bytes, and reads the local
 * time.
 */
#include "devices/PcStamp.h"

namespace trel {

TByteArray PcStampData(std::uint32_t Identifier, const std::tm& Now) {
  // tm_year counts from 1900 and tm_mon from 0, hence the additions; minute fills bits 0 to 5,
  // hour 6 to 10, day 11 to 15, month 16 to 19.
  const auto stamp = static_cast<std::uint32_t>(Now.tm_year + 1900) << 20 |
                     static_cast<std::uint32_t>(Now.tm_mon + 1) << 16 |
                     static_cast<std::uint32_t>(Now.tm_mday) << 11 |
                     static_cast<std::uint32_t>(Now.tm_hour) << 6 |
                     static_cast<std::uint32_t>(Now.tm_min);
  TByteArray data;
  // Identifier first, each value high byte first.
  for (std::uint32_t v : {Identifier, stamp})
    for (int shift = 24; shift >= 0; shift -= 8)
      data.push_back(static_cast<std::uint8_t>(v >> shift));
  return data;
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace trel
