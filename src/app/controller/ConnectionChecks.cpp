/*
 * Runs the connection checks of each main-timer tick and the questions they lead to. RunTickChecks
 * is the entry point: it gives way to a bootloader update, ends the program through the host for a
 * standalone first-generation adapter or a refused identity, then shows the once-per-connection
 * warnings and, when the due tick arrives, the upgrade reminder whose text becomes the update
 * hint. A modal box lets later ticks run inside it, so each box is wrapped by a TGuard on a
 * semaphore field that makes re-entered checks return early. The shown flags stop repeats until
 * ResetForNewConnection, and FCheckUpgradeTickCount holds the next due tick, 0 meaning none.
 */
#include "app/controller/ConnectionChecks.h"

#include <array>
#include <cctype>
#include <functional>
#include <mutex>

#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/i18n/Translator.h"
#include "devices/DeviceInfo.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Sets a one-shot guard for the lifetime of a check and clears it again,
// also when a box throws.
class TGuard {
 public:
  // Sets the flag on construction and clears it in the destructor, so unwinding from a throwing
  // box clears it too; only a reference is kept, so the flag must outlive the guard.
  explicit TGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TGuard() { FFlag = false; }
  // A copy's destructor would clear the flag while the original still holds it, so copies are
  // deleted.
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

 private:
  bool& FFlag;
};

// Reads under TVariable::AtomicSection whether the device filled its identity record;
// FatalIdentityCheck does not judge an unfilled record.
bool IdentityRead(const TDeviceInfo& Info) {
  std::lock_guard section(TVariable::AtomicSection());
  return Info.HasInfoData();
}

// Reads the record's release byte under the same lock; the release tests treat 0 as no release.
int ReleaseOf(const TDeviceInfo& Info) {
  std::lock_guard section(TVariable::AtomicSection());
  return Info.AppReleaseVersion().IntValue();
}

// Puts a newline only between lines: appending b to an empty text gives b, then appending c gives
// b, newline, c.
void AppendLine(std::string& Text, const std::string& Line) {
  if (!Text.empty()) Text += "\n";
  Text += Line;
}

std::string GasEcuNotSupportedText() {
  return Tr("* This PC software does not support all the functionality for this gas ECU version.");
}

std::string AdapterNotSupportedText() {
  return Tr("* This PC software does not support all the functionality for this OBD adapter.");
}

// The legend matches the box ShowWrongPanelDialogWarning opens: OK/Cancel while the panel dialog
// is open, Yes/No/Cancel otherwise.
std::string ChangeOptions(bool DialogOpen) {
  if (DialogOpen) return Tr("OK - Change to detected type") + "\n" + Tr("CANCEL - No changes");
  return Tr("YES - Change to detected type and open configuration dialog") + "\n" +
         Tr("NO - Open driver panel configuration dialog") + "\n" + Tr("CANCEL - No changes");
}

}  // namespace

// Values outside 1...255 hold no letter and are never upgradable. With Newest 'K', 'J' and 'j' are
// upgradable because their upper case is below 'K', and 'k' is upgradable as Newest's lower-case
// letter; 'K' and 'L' are not.
bool ReleaseUpgradable(int Release, char Newest) {
  if (Release <= 0 || Release > 0xFF) return false;
  const char letter = static_cast<char>(Release);
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return upper < Newest ||
         letter == static_cast<char>(std::tolower(static_cast<unsigned char>(Newest)));
}

// Compares case-blind: with Newest 'K', 'L' and 'l' are newer, while 'K' and 'k' are not. 0 and
// values above 255 never are.
bool ReleaseNewerThanProgram(int Release, char Newest) {
  if (Release <= 0 || Release > 0xFF) return false;
  return std::toupper(Release) > static_cast<unsigned char>(Newest);
}

std::string DriverPanelTypeName(int Type) { return Tr(DriverPanelTypeText(Type)); }

// Selected 1 or 2 shows type 4 as detected and proposes 4. Selected 4 shows types 1 and 2 joined
// by a slash and proposes 1. Any other value shows type 0 and proposes 1.
TPanelProposal ProposePanelType(int Selected) {
  if (Selected == 1 || Selected == 2) return {DriverPanelTypeName(4), 4};
  if (Selected == 4) return {DriverPanelTypeName(1) + "/" + DriverPanelTypeName(2), 1};
  return {DriverPanelTypeName(0), 1};
}

TConnectionChecks::TConnectionChecks(TLogic& Logic, TConfig& Config, IConnectionCheckHost& Host)
    : FLogic(Logic), FConfig(Config), FHost(Host) {}

std::uint32_t TConnectionChecks::Now() const { return FLogic.Manager().TickCount(); }

// Also clears FSemaphoreSessionWarning, which a failed fatal check leaves set, and plans the
// upgrade check kFirstCheckDelay ahead.
void TConnectionChecks::ResetForNewConnection() {
  ScheduleUpgradeCheck(kFirstCheckDelay);
  FSemaphoreSessionWarning = false;
  FServiceModeWarningShown = false;
  FIncompatibleFirmSoftWarningShown = false;
}

// The 32-bit sum wraps: Now() 4294967196 plus 100 gives 0, which is bumped to 1 so the check stays
// planned.
void TConnectionChecks::ScheduleUpgradeCheck(std::uint32_t DelayMs) {
  FCheckUpgradeTickCount = Now() + DelayMs;
  // 0 means "no check planned".
  if (FCheckUpgradeTickCount == 0) FCheckUpgradeTickCount = 1;
}

bool TConnectionChecks::UpgradeCheckDue() const {
  if (FCheckUpgradeTickCount == 0) return false;
  return TManager::Reached(Now(), FCheckUpgradeTickCount);
}

// A standalone adapter always counts as at work; otherwise the gas ECU must be in its normal work
// and unlocked.
bool TConnectionChecks::DeviceAtWork() const {
  if (FLogic.Modules().AdapterStandalone()) return true;
  return FLogic.Modules().ModuleTrel().WorkTypeNormalActive() && !FLogic.GasEcuLocked();
}

// ---------------------------------------------------------------------------
// The tick.

TConnectionCheckResult TConnectionChecks::RunTickChecks(bool EmptyDevice) {
  TModuleSet& modules = FLogic.Modules();
  // While the bootloader writes a device the result is empty: not terminated, and with no hint.
  if (modules.ModuleBootloader().UpdateInProgress()) return {};
  const bool standalone = modules.AdapterStandalone();
  // CheckAdapterV1Connected runs first, so its box shows even when the adapter does not work
  // alone. Only a standalone adapter ends the program, and only after its box closed: while the
  // box is open FSemaphoreAdapterV1 is set and nested ticks pass on.
  if (CheckAdapterV1Connected() && standalone && !FSemaphoreAdapterV1) {
    FHost.StopTimers("CheckAdapterV1Connected");
    FHost.Terminate();
    return {true, std::nullopt};
  }
  const bool connected = FLogic.Manager().DeviceCompatible();
  const bool adapter = modules.ModuleAdapter().ModuleCompatible();
  // The && chains stop at the first failure, so the application type is judged only after the
  // product name passed. A false check has already terminated the program, which the result
  // reports. No gas ECU is judged behind a standalone adapter.
  if (connected && !standalone && !(CheckGasEcuProductName() && CheckGasEcuApplicationType()))
    return {true, std::nullopt};
  if (adapter && !(CheckAdapterProductName() && CheckAdapterApplicationType()))
    return {true, std::nullopt};

  TConnectionCheckResult result;
  const bool noView = FLogic.GetActiveView() == nullptr;
  if (connected && EmptyDevice && !FSemaphoreUpdateMessage && noView) CheckEmptyDevice();
  if (!(connected || adapter) || !noView || !DeviceAtWork()) return result;
  // Skipped while an upgrade box is open, so no warning stacks on top of it.
  if (!FSemaphoreUpdateMessage) {
    CheckGasEcuOrAdapterServiceMode();
    CheckIncompatibleFirmwareSoftware();
  }
  // The next check is planned before any box opens, so a nested tick does not find it due again.
  // The firmware check also leaves Text empty after showing its box, so the software check then
  // follows in the same tick. ShowMessage is read from the config at each call, so a reminder
  // turned off in the first box leaves the second check only filling its text. UpdateHint is set
  // even when empty, which clears the old hint.
  if (UpgradeCheckDue() && !FSemaphoreSessionWarning && !FSemaphoreUpdateMessage) {
    ScheduleUpgradeCheck(kCheckInterval);
    std::string text;
    CheckIfFirmwareUpgradePossible(FConfig.FCheckVersionUpdate, text);
    if (text.empty()) CheckSoftwareCompatible(FConfig.FCheckVersionUpdate, text);
    result.UpdateHint = text;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Fatal identity checks.

bool TConnectionChecks::FatalIdentityCheck(const TDeviceInfo& Info, bool Valid,
                                           const char* CallerName,
                                           const std::function<std::string()>& Text) {
  // A record the information answer never filled holds zeros, not a product
  // this program refuses: the caption tells the identity is unknown, and
  // ending the program over it would turn a garbled answer into a verdict.
  if (Valid || FSemaphoreSessionWarning || !IdentityRead(Info)) return true;
  // Left set: the program ends, no other warning may follow.
  FSemaphoreSessionWarning = true;
  // The timers stop before the box so no tick runs inside it; Text is called only on this path, so
  // the message is built only for a refusal.
  FHost.StopTimers(CallerName);
  FLogic.Common().ErrorMessage(Text());
  FHost.Terminate();
  return false;
}

namespace {

// The refused product name is shown as a number after the translated message and the name this
// program supports.
std::string ProductNameText(const char* Message, const std::string& Supported, int Found) {
  return FormatDisplay(RuntimeFormat(Tr("%s\n\n(Software: %s | Firmware: %d)")), Tr(Message),
                       Supported, Found);
}

std::string ApplicationTypeText(const char* Message, const std::string& Supported,
                                const std::string& Found) {
  return FormatMessage(Tr("%s\n\n(Software: %s | Firmware: %s)"), {Tr(Message), Supported, Found});
}

}  // namespace

bool TConnectionChecks::CheckGasEcuProductName() {
  const TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  std::string supported;
  const bool valid = trel.CheckProductNameValid(supported);
  // The lambda holds references to supported and trel; FatalIdentityCheck calls it before
  // returning, while both are alive.
  return FatalIdentityCheck(trel.DeviceInfo(), valid, "CheckGasEcuProductName", [&] {
    return ProductNameText(TrNoop("Incorrect version of Gas ECU"), supported,
                           trel.DeviceInfo().TesterProductName().IntValue());
  });
}

bool TConnectionChecks::CheckAdapterProductName() {
  const TModuleAdapter& adapter = FLogic.Modules().ModuleAdapter();
  std::string supported;
  const bool valid = adapter.CheckProductNameValid(supported);
  return FatalIdentityCheck(adapter.DeviceInfo(), valid, "CheckAdapterProductName", [&] {
    return ProductNameText(TrNoop("Incorrect version of OBD Adapter"), supported,
                           adapter.DeviceInfo().TesterProductName().IntValue());
  });
}

bool TConnectionChecks::CheckGasEcuApplicationType() {
  const TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  std::string supported;
  const bool valid = trel.CheckApplicationTypeValid(supported);
  return FatalIdentityCheck(trel.DeviceInfo(), valid, "CheckGasEcuApplicationType", [&] {
    const int type = trel.DeviceInfo().TesterApplicationType().IntValue();
    return ApplicationTypeText(
        TrNoop("* Newer version of PC software is required for this Gas ECU type."), supported,
        trel.GetApplicationTypeString(type, false));
  });
}

bool TConnectionChecks::CheckAdapterApplicationType() {
  const TModuleAdapter& adapter = FLogic.Modules().ModuleAdapter();
  std::string supported;
  const bool valid = adapter.CheckApplicationTypeValid(supported);
  return FatalIdentityCheck(adapter.DeviceInfo(), valid, "CheckAdapterApplicationType", [&] {
    const int type = adapter.DeviceInfo().TesterApplicationType().IntValue();
    return ApplicationTypeText(
        TrNoop("* Newer version of PC software is required for this Adapter type."), supported,
        adapter.GetApplicationTypeString(type, false));
  });
}

// ---------------------------------------------------------------------------
// Warnings of a connection.

bool TConnectionChecks::CheckAdapterV1Connected() {
  // While its box is open the flag is set, so a nested tick reports the adapter present without
  // opening the box again.
  if (FSemaphoreAdapterV1) return true;
  TModuleAdapterV1& v1 = FLogic.Modules().ModuleAdapterV1();
  if (!v1.ModuleCompatible()) return false;
  // The present mark is cleared before the box, so the box shows once each time the adapter
  // appears; true is returned while the adapter stays compatible.
  if (v1.PresentInSession()) {
    v1.SetPresentInSession(false);
    const TGuard guard(FSemaphoreAdapterV1);
    FLogic.Common().ErrorMessage(
        Tr("Unsupported version of OBD Adapter.") + "\n\n" +
            Tr("Disconnect this device or contact manufacturer for doing an upgrade."),
        Tr("Adapter") + " " + TModuleAdapterV1::GetApplicationTypeString(false));
  }
  return true;
}

void TConnectionChecks::CheckGasEcuOrAdapterServiceMode() {
  const bool gasEcu = FLogic.Modules().ModuleTrel().ServiceModeActive();
  const bool adapter = FLogic.Modules().ModuleAdapter().ServiceModeActive();
  // Returns when neither module is in service mode, when the warning was told this connection, or
  // when another session box is open. The shown flag is set only after the box returns, so a
  // throwing box leaves the warning for a later tick.
  if (!(gasEcu || adapter) || FServiceModeWarningShown || FSemaphoreSessionWarning) return;
  const TGuard guard(FSemaphoreSessionWarning);
  std::string first;
  if (gasEcu)
    AppendLine(first, Tr("* Connected with service Gas ECU, which has some options limited."));
  if (adapter)
    AppendLine(first, Tr("* Connected with service OBD Adapter, which has some options limited."));
  FLogic.Common().WarningMessage(FormatMessage(
      Tr("%s\n\n%s\n\n%s"),
      {first,
       Tr("It is a temporary substitute for customer, while original device is serviced or "
          "repaired."),
       Tr("Remember to remove such device from customer's vehicle after repair!!!")}));
  FServiceModeWarningShown = true;
}

void TConnectionChecks::CheckIncompatibleFirmwareSoftware() {
  if (FIncompatibleFirmSoftWarningShown || FSemaphoreSessionWarning) return;
  // Each module compares the program's file version with what its firmware needs; Firmware is the
  // required version shown.
  const std::string version = FLogic.Common().VerInfo().FileVersion;
  const TFirmwareSoftwareCheck gasEcu =
      FLogic.Modules().ModuleTrel().IncompatibleFirmwareSoftware(version);
  const TFirmwareSoftwareCheck adapter =
      FLogic.Modules().ModuleAdapter().IncompatibleFirmwareSoftware(version);
  if (!gasEcu.Incompatible && !adapter.Incompatible) return;
  const TGuard guard(FSemaphoreSessionWarning);
  std::string text;
  if (gasEcu.Incompatible)
    AppendLine(text,
               GasEcuNotSupportedText() + "\n" + Tr("Required version:") + " " + gasEcu.Firmware);
  if (adapter.Incompatible)
    AppendLine(text,
               AdapterNotSupportedText() + "\n" + Tr("Required version:") + " " + adapter.Firmware);
  FLogic.Common().WarningMessage(
      FormatMessage(Tr("%s\n\n%s"), {text, Tr("It is recommended to download the new version.")}));
  FIncompatibleFirmSoftWarningShown = true;
}

void TConnectionChecks::CheckForUnlockDevice() {
  // A yes posts ActDeviceUnlock to run after the tick instead of unlocking inside the question.
  if (!FLogic.GasEcuLocked()) return;
  if (FLogic.Common().YesNoQuestion(Tr("Connected to a locked device.") + "\n\n" +
                                        Tr("Would you like to unlock the device now?"),
                                    {}, false, true))
    FHost.PostAction("ActDeviceUnlock");
}

// ---------------------------------------------------------------------------
// The upgrade reminder.

bool TConnectionChecks::GasEcuUpgradable() const {
  const TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  // ModuleCompatible is tested first, so the release byte is read only from a compatible module.
  return trel.ModuleCompatible() &&
         ReleaseUpgradable(ReleaseOf(trel.DeviceInfo()), kNewestGasEcuRelease);
}

bool TConnectionChecks::AdapterUpgradable() const {
  const TModuleAdapter& adapter = FLogic.Modules().ModuleAdapter();
  return adapter.ModuleCompatible() &&
         ReleaseUpgradable(ReleaseOf(adapter.DeviceInfo()), kNewestAdapterRelease);
}

bool TConnectionChecks::GasEcuNewerThanProgram() const {
  const TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  return trel.ModuleCompatible() &&
         ReleaseNewerThanProgram(ReleaseOf(trel.DeviceInfo()), kNewestGasEcuRelease);
}

bool TConnectionChecks::AdapterNewerThanProgram() const {
  const TModuleAdapter& adapter = FLogic.Modules().ModuleAdapter();
  return adapter.ModuleCompatible() &&
         ReleaseNewerThanProgram(ReleaseOf(adapter.DeviceInfo()), kNewestAdapterRelease);
}

// Unchecks the reminder in the window and the config and makes the check due at once;
// RunTickChecks passes the now-false config value, so that run only fills the hint. 0 is bumped to
// 1 as in ScheduleUpgradeCheck.
void TConnectionChecks::TurnReminderOff() {
  FHost.SetCheckVersionUpdate(false);
  FConfig.FCheckVersionUpdate = false;
  // From now on the check only fills the hint, at once.
  FCheckUpgradeTickCount = Now();
  if (FCheckUpgradeTickCount == 0) FCheckUpgradeTickCount = 1;
}

void TConnectionChecks::CheckIfFirmwareUpgradePossible(bool ShowMessage, std::string& Text) {
  // Both upgrade checks share FSemaphoreUpdateMessage, so neither runs while a box of the other is
  // open.
  if (FSemaphoreUpdateMessage) return;
  const TGuard guard(FSemaphoreUpdateMessage);
  Text.clear();
  // With the update page active nothing is offered and Text stays empty; the schedule
  // RunTickChecks set stands.
  if (FHost.UpdatePageActive()) return;
  std::string lines, question, moduleName;
  // With both modules upgradable, the lines hold both notes but the question and moduleName are
  // the gas ECU's; the adapter's are used only when it alone is upgradable.
  if (GasEcuUpgradable()) {
    lines = Tr("* A new firmware version for gas ECU is available.");
    question = Tr("It is recommended to update the firmware of gas ECU. Update?");
    moduleName = TModuleTrel::kModuleName;
  }
  if (AdapterUpgradable()) {
    AppendLine(lines, Tr("* A new firmware version for OBD adapter is available."));
    if (moduleName.empty()) {
      question = Tr("It is recommended to update the firmware of OBD adapter. Update?");
      moduleName = TModuleAdapter::kModuleName;
    }
  }
  if (lines.empty()) return;
  // No check is planned while the answer is pending, so a nested tick cannot find it due.
  FCheckUpgradeTickCount = 0;
  // Without a box the lines become the hint and the check repeats after kCheckInterval.
  if (!ShowMessage) {
    Text = lines;
    ScheduleUpgradeCheck(kCheckInterval);
    return;
  }
  const TModalResult answer = FLogic.Common().YesNoCancelQuestion(
      lines + "\n\n" + question + "\n" + Tr("(press CANCEL to disable update reminder)"), {}, false,
      true);
  // Cancel turns the reminder off. Any other answer plans the next check, and only Yes
  // reconfigures the chosen module and posts ActUpdateDevice.
  if (answer == mrCancel) return TurnReminderOff();
  ScheduleUpgradeCheck(kCheckInterval);
  if (answer != mrYes) return;
  FLogic.ReconfigureModules(moduleName, true);
  FHost.PostAction("ActUpdateDevice");
}

void TConnectionChecks::CheckSoftwareCompatible(bool ShowMessage, std::string& Text) {
  if (FSemaphoreUpdateMessage) return;
  const TGuard guard(FSemaphoreUpdateMessage);
  Text.clear();
  if (FHost.UpdatePageActive()) return;
  std::string text;
  if (GasEcuNewerThanProgram()) text = GasEcuNotSupportedText();
  if (AdapterNewerThanProgram()) AppendLine(text, AdapterNotSupportedText());
  if (text.empty()) return;
  FCheckUpgradeTickCount = 0;
  if (!ShowMessage) {
    Text = text;
    ScheduleUpgradeCheck(kCheckInterval);
    return;
  }
  const TModalResult answer = FLogic.Common().OkCancelQuestion(
      text + "\n\n" + Tr("It is recommended to download the new version.") + "\n" +
          Tr("(press CANCEL not to show this message)"),
      Tr("More recent PC software is available"), true, true);
  // Cancel turns the reminder off; OK only plans the next check.
  if (answer == mrCancel) return TurnReminderOff();
  ScheduleUpgradeCheck(kCheckInterval);
}

// ---------------------------------------------------------------------------
// The driver panel.

bool TConnectionChecks::PanelChangeAllowed() const {
  // The warranty question is asked only when auto-save is off and the warranty warning was not
  // shown; a no blocks the change.
  TCommon& common = FLogic.Common();
  return FLogic.GetAutoSaveChanges() || common.WarrantyWarningShown() ||
         common.WarrantyYesNoQuestion({}, {}, false, true);
}

void TConnectionChecks::ChangePanelType(int Proposal) {
  TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  IUserInterface& ui = FLogic.Common().UserInterface();
  // The timer thread is stopped during the write and put back to its earlier state afterwards.
  // When the write throws, the cursor and the thread are restored first and the exception goes on
  // to the caller.
  const bool wasRunning = FLogic.StopTimerThread();
  ui.SetBusyCursor(true);
  try {
    trel.UIStateTrel().Var(tvDriverPanelType).SetIntValue(Proposal);
    trel.WriteConfiguration({snAppPanel});
  } catch (...) {
    ui.SetBusyCursor(false);
    FLogic.RestoreTimerThread(wasRunning);
    throw;
  }
  ui.SetBusyCursor(false);
  FLogic.RestoreTimerThread(wasRunning);
}

void TConnectionChecks::ShowWrongPanelDialogWarning() {
  TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  const int selected = trel.UIStateTrel().Var(tvDriverPanelType).IntValue();
  const TPanelProposal proposal = ProposePanelType(selected);
  const bool dialogOpen = FHost.DriverPanelDialogOpen();
  const std::string text = Tr("Selected driver panel type is different than connected") + "\n\n" +
                           "  " + Tr("selected:") + "     " + DriverPanelTypeName(selected) + "\n" +
                           "  " + Tr("detected:") + "     " + proposal.Detected + "\n\n" +
                           ChangeOptions(dialogOpen);
  TCommon& common = FLogic.Common();
  bool change = false, openDialog = false;
  // With the dialog open, OK changes the type. Otherwise Yes changes it and opens the dialog, No
  // only opens the dialog, and Cancel does nothing.
  if (dialogOpen) {
    change = common.OkCancelQuestion(text, {}, false, true) == mrOk;
  } else {
    const TModalResult answer = common.YesNoCancelQuestion(text, {}, false, true);
    change = answer == mrYes;
    openDialog = answer == mrYes || answer == mrNo;
  }
  // The change is written before the dialog opens, and only when PanelChangeAllowed agrees.
  if (change && PanelChangeAllowed()) ChangePanelType(proposal.Proposal);
  if (openDialog) FHost.ShowPanelConfigDialog();
}

}  // namespace trel
