#pragma once

// What the cylinder switches and the gas valve button of the readings panel
// show, decided from the device state alone so that the rules can be
// checked without widgets.

#include <string>

namespace trel::ui {

struct TSwitchView {
  std::string Caption;
  std::string Hint;
  bool Down = false;
  bool Enabled = false;
  bool operator==(const TSwitchView&) const = default;
};

// Cylinder Number (1..8): with a compatible device an active cylinder's
// switch is down on gas (GasBit) and up on petrol, and can be clicked; an
// inactive cylinder's, or any without a device, shows ": ---" and cannot.
TSwitchView CylinderSwitchView(int Number, bool DeviceCompatible, bool CylinderActive, bool GasBit);

// The gas valve: with a compatible device down and "Valve OPEN" while the
// pin reads 1 or more, up and "Valve CLOSED" otherwise; without a device it
// cannot be clicked and says so.
TSwitchView GasValveView(bool DeviceCompatible, int ValvePin);

}  // namespace trel::ui
