#include "app/LinkSpeed.h"

#include "app/Manager.h"
#include "devices/BaudRate.h"

namespace trel {

namespace {
// The device needs a moment to switch before it listens at the new speed.
constexpr int kSwitchPauseMs = 500;

void BackToSafeSpeed(TManager& Manager) {
  try {
    Manager.Port().SetBaudRate(Manager.BaudRateSafeDefault());
  } catch (const EComPortError&) {
    // The next connection attempt reports a port that does not work.
  }
}
}  // namespace

bool ChangeLinkSpeed(TManager& Manager, const TLinkSpeedChange& Change, TComBaudRate Rate,
                     TSetBaudRateAction Action) {
  if (Rate == Manager.Port().BaudRate()) return false;
  const TBaudRateType code = BaudRateFromBitsPerSecond(ComBaudRateToNumber(Rate));
  if (code == BR_UNKNOWN) return false;
  const bool wasRunning = Manager.StopTimers();
  bool done = false;
  try {
    if (Change.ChangeBaudRate(code)) {
      Manager.Port().Close();
      Manager.Port().SetBaudRate(Rate);
      if (Action == andReopenPort) {
        if (Change.Wait) Change.Wait(kSwitchPauseMs);
        Manager.Port().Open();
        Manager.Port().ClearBuffer(cbRxOnly);
      }
      done = true;
    }
  } catch (const EComPortError&) {
    done = false;
  }
  if (!done) BackToSafeSpeed(Manager);
  Manager.RestoreTimers(wasRunning);
  return done;
}

}  // namespace trel
