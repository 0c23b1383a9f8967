#pragma once

// Switching the link speed of a device and of the serial port together: the
// device is told first, and only when it took the change does the port
// follow. A device that refused, or an error on the way, leaves the port at
// the safe default speed, which every device returns to by itself.

#include <cstdint>
#include <functional>

#include "comm/ComMultiPort.h"

namespace trel {

class TConfig;
class TManager;

enum TSetBaudRateAction { andClosePort, andReopenPort };

struct TLinkSpeedChange {
  // Tells the device to switch (its link-speed code); true when it agreed.
  std::function<bool(std::uint8_t Code)> ChangeBaudRate;
  // The pause before the port opens again at the new speed; the window
  // keeps drawing meanwhile.
  std::function<void(int Milliseconds)> Wait;
  // Asks the device whether it listens at the new speed. Given, the port
  // opens again at once and the device is asked until it answers, for at
  // most the pause; a device that never answers is left to the caller.
  std::function<bool()> Probe;
};

// True when device and port now run at Rate. The same rate as now, or a
// rate the devices cannot switch to, changes nothing (false).
bool ChangeLinkSpeed(TManager& Manager, const TLinkSpeedChange& Change, TComBaudRate Rate,
                     TSetBaudRateAction Action);

// The fast speeds the fitter chose in the preferences, for the next
// switch of the link and of a firmware update.
void ApplyFastBaudRates(const TConfig& Config, TManager& Manager);

}  // namespace trel
