#pragma once

// Whether a device's firmware accepts this PC program: the identity record
// carries the oldest program version the firmware was built to work with.

#include <string>
#include <string_view>

namespace trel {

class TDeviceInfo;

// Firmware and PC software do not fit: the device asks for a newer program.
struct TFirmwareSoftwareCheck {
  bool Incompatible = false;
  std::string Firmware;  // the device's minimal PC software "1.2.3.4"
  std::string Software;  // this program's version
};

// The record's minimal PC software against AppVersion ("1.1.9.9"), compared
// part by part as numbers; the first part that differs decides, so 1.3.0.0
// is compatible with a requirement of 1.2.9.9. Missing or unreadable parts
// of AppVersion count as 0. Only a record whose firmware carries the
// requirement (Carried) can find the program too old.
TFirmwareSoftwareCheck CheckMinimumSoftware(const TDeviceInfo& Info, std::string_view AppVersion,
                                            bool Carried);

}  // namespace trel
