/*
 * Switches the device and the serial port to a new speed in order. With the manager's timers
 * stopped, the device is asked to switch first. The port is then closed and set to the new rate;
 * with andReopenPort it is also reopened, its receive buffer cleared and, if a probe is given,
 * polled until the device answers. A refusal or a port error ends with the port at the safe
 * default rate, and afterwards the timers go back to their earlier state.
 */
#include "app/core/LinkSpeed.h"

#include "app/core/Config.h"
#include "app/core/Manager.h"
#include "devices/BaudRate.h"
#include "devices/DeviceStartProbe.h"

namespace trel {

namespace {
// The device needs a moment to switch before it listens at the new speed.
constexpr int kSwitchPauseMs = 500;

void BackToSafeSpeed(TManager& Manager) {
  try {
    // A port error here is swallowed, so the failure path itself never throws a port error.
    Manager.Port().SetBaudRate(Manager.BaudRateSafeDefault());
  } catch (const EComPortError&) {
    // The next connection attempt reports a port that does not work.
  }
}
}  // namespace

bool ChangeLinkSpeed(TManager& Manager, const TLinkSpeedChange& Change, TComBaudRate Rate,
                     TSetBaudRateAction Action) {
  // Nothing is stopped or touched when the rate is already current.
  if (Rate == Manager.Port().BaudRate()) return false;
  const TBaudRateType code = BaudRateFromBitsPerSecond(ComBaudRateToNumber(Rate));
  // A rate with no device code returns before the timers stop and before the device is asked.
  if (code == BR_UNKNOWN) return false;
  // StopTimers reports whether the timers were running, so RestoreTimers restarts only timers that
  // were running.
  const bool wasRunning = Manager.StopTimers();
  bool done = false;
  try {
    if (Change.ChangeBaudRate(code)) {
      Manager.Port().Close();
      Manager.Port().SetBaudRate(Rate);
      if (Action == andReopenPort) {
        // The fixed pause is used only without a probe. With a probe, AwaitDeviceStart polls for
        // up to kSwitchPauseMs and passes its waits to Change.Wait, so the window keeps drawing.
        if (Change.Wait && !Change.Probe) Change.Wait(kSwitchPauseMs);
        Manager.Port().Open();
        // Received bytes are discarded so nothing that arrived before the reopen is read as the
        // device's answer.
        Manager.Port().ClearBuffer(cbRxOnly);
        if (Change.Probe)
          AwaitDeviceStart(&Manager.Port(), Change.Probe, kSwitchPauseMs,
                           [&Change](std::uint32_t Ms) {
                             if (Change.Wait) Change.Wait(static_cast<int>(Ms));
                           });
      }
      done = true;
    }
  } catch (const EComPortError&) {
    done = false;
  }
  // Both a refused switch and a port error reach this line. The port's rate is reset, but it is
  // not reopened here.
  if (!done) BackToSafeSpeed(Manager);
  Manager.RestoreTimers(wasRunning);
  return done;
}

void ApplyFastBaudRates(const TConfig& Config, TManager& Manager) {
  const auto rate = [](int BitsPerSecond) {
    const TComBaudRate r = NumberToComBaudRate(static_cast<std::uint32_t>(BitsPerSecond));
    // An unknown bits-per-second value from the preferences falls back to kDefaultFastBaudRate.
    return r == comBRUnknown ? NumberToComBaudRate(kDefaultFastBaudRate) : r;
  };
  Manager.SetBaudRateFastDefault(rate(Config.FFastBaudRate));
  Manager.SetBaudRateFastUpdate(rate(Config.FFastUpdateBaudRate));
}

}  // namespace trel
