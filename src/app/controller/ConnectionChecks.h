#pragma once

// What the main timer checks once a device is connected: an identity this
// program cannot serve (fatal), a first-generation adapter, a service-mode
// substitute, a firmware newer than this program, a locked gas ECU, the
// upgrade reminder and a driver panel that differs from the selected type.
// Each question is guarded so that it appears once, although a tick that
// opens a modal box lets further ticks run while the box is open.
//
// Runs on the user-interface thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace trel {

class TLogic;
class TConfig;
class TDeviceInfo;

// What only the controller and its window can do for the checks.
class IConnectionCheckHost {
 public:
  virtual ~IConnectionCheckHost() = default;
  // Stops the poll worker and the main timer for good, before a fatal box.
  virtual void StopTimers(const std::string& CallerName) = 0;
  // Ends the program (after a fatal box).
  virtual void Terminate() = 0;
  // Runs the named action after the current tick ("ActDeviceUnlock",
  // "ActUpdateDevice").
  virtual void PostAction(const std::string& Name) = 0;
  // Checks or unchecks the version-update reminder action.
  virtual void SetCheckVersionUpdate(bool Value) = 0;
  virtual bool DriverPanelDialogOpen() const = 0;
  virtual void ShowPanelConfigDialog() = 0;
  // The firmware-update page is the active page.
  virtual bool UpdatePageActive() const = 0;
};

// The newest application releases this program knows.
inline constexpr char kNewestGasEcuRelease = 'K';
inline constexpr char kNewestAdapterRelease = 'E';

// Release is the identity record's release byte (0: none). A release before
// Newest can be upgraded, and so can Newest's lower-case letter (a
// pre-release of it).
bool ReleaseUpgradable(int Release, char Newest);
// The firmware is newer than this program knows.
bool ReleaseNewerThanProgram(int Release, char Newest);

// The translated name of a driver-panel type (the DriverPanelType value);
// "Unknown" for any value without a name.
std::string DriverPanelTypeName(int Type);

// What the wrong-panel warning shows as detected and which type it offers.
struct TPanelProposal {
  std::string Detected;
  int Proposal = 1;
};
TPanelProposal ProposePanelType(int Selected);

// The outcome of the checks of one tick.
struct TConnectionCheckResult {
  // A fatal check ended the program: the tick must stop here.
  bool Terminated = false;
  // The upgrade check ran: the new hint of the device-update action.
  std::optional<std::string> UpdateHint;
};

class TConnectionChecks {
 public:
  static constexpr std::uint32_t kFirstCheckDelay = 100;
  static constexpr std::uint32_t kCheckInterval = 50000;

  TConnectionChecks(TLogic& Logic, TConfig& Config, IConnectionCheckHost& Host);

  // A connection was initialised: the one-shot warnings may show again and
  // the upgrade check comes soon. Call before CheckForUnlockDevice.
  void ResetForNewConnection();
  // The next upgrade check DelayMs from now (after an unlock, say).
  void ScheduleUpgradeCheck(std::uint32_t DelayMs);

  // The tick's checks after the per-connection refreshes; skipped while the
  // bootloader updates a device. EmptyDevice: the manager's flag as this
  // tick read it.
  TConnectionCheckResult RunTickChecks(bool EmptyDevice);

  // The fatal identity checks: false after the error box, with the program
  // ending (timers stopped first). A record the device never filled is not
  // judged.
  bool CheckGasEcuProductName();
  bool CheckAdapterProductName();
  bool CheckGasEcuApplicationType();
  bool CheckAdapterApplicationType();
  // True while a first-generation adapter is connected; its box shows once
  // each time it appears.
  bool CheckAdapterV1Connected();
  void CheckGasEcuOrAdapterServiceMode();
  void CheckIncompatibleFirmwareSoftware();
  // An emptied device needs nothing of the checks.
  void CheckEmptyDevice() {}
  void CheckForUnlockDevice();
  void CheckIfFirmwareUpgradePossible(bool ShowMessage, std::string& Text);
  void CheckSoftwareCompatible(bool ShowMessage, std::string& Text);
  void ShowWrongPanelDialogWarning();

  bool GasEcuUpgradable() const;
  bool AdapterUpgradable() const;
  bool GasEcuNewerThanProgram() const;
  bool AdapterNewerThanProgram() const;

  std::uint32_t CheckUpgradeTickCount() const { return FCheckUpgradeTickCount; }
  bool SemaphoreSessionWarning() const { return FSemaphoreSessionWarning; }
  bool SemaphoreUpdateMessage() const { return FSemaphoreUpdateMessage; }
  bool ServiceModeWarningShown() const { return FServiceModeWarningShown; }
  bool IncompatibleFirmSoftWarningShown() const { return FIncompatibleFirmSoftWarningShown; }

 private:
  // Text is made only for the box.
  bool FatalIdentityCheck(const TDeviceInfo& Info, bool Valid, const char* CallerName,
                          const std::function<std::string()>& Text);
  std::uint32_t Now() const;
  bool UpgradeCheckDue() const;
  // The adapter alone, or the gas ECU in its normal work and not locked.
  bool DeviceAtWork() const;
  void TurnReminderOff();
  void ChangePanelType(int Proposal);
  bool PanelChangeAllowed() const;

  TLogic& FLogic;
  TConfig& FConfig;
  IConnectionCheckHost& FHost;
  std::uint32_t FCheckUpgradeTickCount = 0;
  bool FSemaphoreUpdateMessage = false;
  bool FSemaphoreSessionWarning = false;
  bool FServiceModeWarningShown = false;
  bool FIncompatibleFirmSoftWarningShown = false;
  bool FSemaphoreAdapterV1 = false;
};

}  // namespace trel
