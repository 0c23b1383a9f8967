#pragma once

// What the gas ECU's automatic procedures report, in words: the states of
// Auto-Setup and Auto-Calibration and their end statuses. A code outside a
// table reads as the table's last text with the code while a device is
// connected, else "Device disconnected".

#include <string>

#include "model/Translator.h"

namespace trel {

inline constexpr const char* kDeviceDisconnectedText = TrNoop("Device disconnected");

// Compatible: a compatible device is connected.
std::string AutoSetupStateText(int State, bool Compatible);
std::string CalibrationStateText(int State, bool Compatible);
std::string AutoSetupStatusText(int Status, bool Compatible);
std::string CalibrationStatusText(int Status, bool Compatible);

}  // namespace trel
