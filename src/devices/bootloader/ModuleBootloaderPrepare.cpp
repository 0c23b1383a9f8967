// Taking the target device out of its application into the bootloader and
// back. Both run on the caller's thread; their waits go through the wait
// handler so that a window stays alive.

#include "devices/DeviceInfo.h"
#include "devices/DeviceStartProbe.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "model/Translator.h"

namespace trel {

namespace {
// The longest the device needs to come up after the jump and after the
// reset.
constexpr std::uint32_t kBootloaderStartMs = 500;
constexpr std::uint32_t kApplicationStartMs = 1500;

// Sets a flag for the time of a scope, also when it is left by an exception.
class TInProgress {
 public:
  explicit TInProgress(std::atomic<bool>& Flag) : FFlag(Flag) { FFlag = true; }
  ~TInProgress() { FFlag = false; }
  TInProgress(const TInProgress&) = delete;
  TInProgress& operator=(const TInProgress&) = delete;

 private:
  std::atomic<bool>& FFlag;
};
}  // namespace

bool TModuleBootloader::AwaitStart(const std::function<bool()>& Probe,
                                   std::uint32_t MaxMilliseconds) {
  return AwaitDeviceStart(Manager().ComPort(), Probe, MaxMilliseconds,
                          [this](std::uint32_t Ms) { Wait(Ms); });
}

bool TModuleBootloader::PrepareBootloader(std::string& Error) {
  Error.clear();
  if (!Manager().OffLineMode() && FOpenPort) {
    try {
      FOpenPort();
    } catch (...) {
      // A port that does not open shows as a bootloader that does not answer.
    }
  }
  {
    TInProgress busy(FPrepareBootloaderInProgress);
    if (!Manager().BootloaderMode() && FDeviceInfo) {
      FDeviceInfo->GetTest(true);
      FDeviceInfo->GetInfo();
      FDeviceInfo->GoToBootloader();
      AwaitStart([this] { return GetTest(false); }, kBootloaderStartMs);
      ClearReceiveBuffer();
    }
    GetTest(true);
    GetInfo();
  }
  if (Manager().BootloaderMode() && ModuleCompatible()) return true;
  Error = TranslateText(TrNoop("Bootloader does not respond."));
  return false;
}

bool TModuleBootloader::PrepareApplication(std::string& Error) {
  Error.clear();
  if (!Manager().BootloaderMode()) {
    Error = TranslateText(TrNoop("Bootloader error or device not connected"));
    return false;
  }
  bool reset = false;
  bool answered = false;
  {
    TInProgress busy(FPrepareApplicationInProgress);
    DoAction(doACT_BOOT_clearEmergencyActive);
    if (FUIState.EmergencyActive().IntValue() != 0) {
      Error = TranslateText(TrNoop("Problem with restarting ECU."));
      return false;
    }
    reset = ResetECU();
    if (reset && FDeviceInfo)
      AwaitStart([this] { return FDeviceInfo->GetTest(false); }, kApplicationStartMs);
    ClearReceiveBuffer();
    answered = reset && FDeviceInfo && FDeviceInfo->GetTest(true);
  }
  // A bootloader that took the reset is gone, whether or not the
  // application came up; one that refused it still holds the device.
  if (reset) SetModuleCompatible(false);
  if (answered) return true;
  Manager().SetDeviceCompatible(false);
  Error = TranslateText(TrNoop("ECU does not respond after reset."));
  return false;
}

}  // namespace trel
