/*
 * Updates the firmware of the device the bootloader module targets. Perform checks the device, the
 * file and the user's answers. Prepare then stops polling, prepares the bootloader, optionally
 * raises the link speed, erases the device and hands the image to the bootloader module. Tick is
 * polled until the module reports the transfer finished. Finish then either records the error or
 * restarts the application and reconnects, and EndProcedure restores polling. FRunning blocks a
 * second update. Report copies the module's counters into FProgress and passes it to OnProgress.
 * Fail records the outcome and message and shows them.
 */
#include "app/procedures/FirmwareUpdate.h"

#include <algorithm>

#include "app/core/Common.h"
#include "app/core/LinkSpeed.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/DeviceInfo.h"
#include "devices/TextFormat.h"
#include "devices/Versions.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {
// The pause after the application answered again, before the new connection.
constexpr int kApplicationSettleMs = 1000;
// Slice in which FCommon.Sleep waits, for every pause here.
constexpr int kWaitSliceMs = 50;

// Spells out the flags in the erase error details.
std::string BoolText(bool Value) { return Value ? "TRUE" : "FALSE"; }
}  // namespace

TFirmwareUpdate::TFirmwareUpdate(TLogic& Logic, TCommon& Common) : FLogic(Logic), FCommon(Common) {}

TModuleBootloader& TFirmwareUpdate::Boot() const { return FLogic.Modules().ModuleBootloader(); }

// May be null; Perform checks for that before anything reads it.
TDeviceInfo* TFirmwareUpdate::TargetInfo() const { return Boot().DeviceInfo(); }

bool TFirmwareUpdate::GasEcuTarget() const {
  // Pointer identity: the target is the gas ECU when the bootloader's device info is the gas ECU
  // module's own object.
  return TargetInfo() == &FLogic.Modules().ModuleTrel().DeviceInfo();
}

bool TFirmwareUpdate::Connected() const {
  // Either the application or the bootloader answers.
  return FLogic.Manager().DeviceCompatible() || FLogic.Manager().BootloaderMode();
}

// --- Checks and questions --------------------------------------------------

bool TFirmwareUpdate::FileMatchesDevice(const TUpdateFile& File, std::string& Warning) const {
  // Cleared so that a match, or a missing target, leaves no warning.
  Warning.clear();
  const TDeviceInfo* info = TargetInfo();
  if (!info) return false;
  // The file's device family must equal the application family that the bootloader reports as
  // compatible.
  if (static_cast<int>(File.Device) == info->BootCompatAppFamily().IntValue()) return true;
  Warning = Tr("Selected device:") + "\r\n * " + info->BootCompatAppFamily().Formatted() +
            "\r\n\r\n" + Tr("This update file is for different device:") + "\r\n * " +
            GetProductFamilyString(static_cast<int>(File.Device));
  return false;
}

std::string TFirmwareUpdate::ConfirmationText(const TUpdateFile& File, bool DoFastUpdate) const {
  const TManager& manager = FLogic.Manager();
  // Shows the speed that the chosen mode will use.
  const TComBaudRate rate =
      DoFastUpdate ? manager.BaudRateFastUpdate() : manager.BaudRateSafeDefault();
  const std::string speed = FormatComBaudRateAsString(rate, false, manager.BaudRateSafeDefault(),
                                                      manager.BaudRateFastDefault());
  // Dereferences without a check; Perform has already checked it.
  const TDeviceInfo& info = *TargetInfo();
  return Tr("Update the device using selected firmware?") +
         FormatMessage("\r\n[%s %s]", {Tr("Communication speed:"), speed}) + "\r\n\r\n" +
         info.BootCompatAppFamily().Formatted() + " - " + info.TesterProductName().Formatted() +
         " " + info.TesterApplicationType().Formatted() + "\r\n\r\n" +
         FormatMessage("%s:  %s", {Tr("Release"), File.ReleaseDate}) + "\r\n" +
         FormatMessage("%s:  %s", {Tr("Version"), File.Firmware});
}

bool TFirmwareUpdate::AskBeforeUpdate() {
  const TManager& manager = FLogic.Manager();
  // The hook is asked only in the application's interactive mode; everyone else goes ahead.
  if (ProductionVersion || !Hooks.OnBefore || manager.BootloaderMode() ||
      FLogic.AdapterStandalone())
    return true;
  int answer = 0;
  // Only kHookCancel stops the update; the answer starts at 0.
  Hooks.OnBefore(GasEcuTarget(), answer);
  return answer != kHookCancel;
}

// --- The preparation ---------------------------------------------------------

bool TFirmwareUpdate::Perform(const TUpdateFile& File, bool DoFastUpdate) {
  // Outcome, message and progress belong to this call alone.
  FOutcome = TUpdateOutcome::None;
  FCancelRequested = false;
  FMessage.clear();
  FProgress = {};
  // Refusals here beep but show no message.
  if (FRunning || !TargetInfo() || !Connected() || !File.Valid || File.Image().empty()) {
    FOutcome = TUpdateOutcome::NotStarted;
    FCommon.PlayBeep(TMsgDlgType::mtError);
    return false;
  }
  std::string warning;
  if (!FileMatchesDevice(File, warning)) {
    Fail(TUpdateOutcome::NotStarted, Tr("Incorrect update file"), warning);
    return false;
  }
  // The file may have changed since it was listed: only the image that was
  // checked is ever sent, and only while the file still holds it.
  if (!RecheckUpdateFile(File)) {
    Fail(TUpdateOutcome::NotStarted, Tr("Update error"),
         Tr("The update file has changed since it was checked. Select it again."));
    return false;
  }
  // Declining while in the bootloader sets up the communication again.
  if (!ProductionVersion && !FCommon.YesNoQuestion(ConfirmationText(File, DoFastUpdate),
                                                   Tr("Update firmware"), false, true)) {
    Fail(TUpdateOutcome::NotStarted, {}, Tr("Update cancelled"));
    if (FLogic.Manager().BootloaderMode()) FLogic.Manager().InitCommunication(false);
    return false;
  }
  if (!AskBeforeUpdate()) {
    Fail(TUpdateOutcome::NotStarted, {}, Tr("Update cancelled"));
    return false;
  }
  // Checked again once the questions are answered.
  if (!Connected()) {
    FOutcome = TUpdateOutcome::NotStarted;
    FCommon.PlayBeep(TMsgDlgType::mtError);
    return false;
  }
  return Prepare(File, DoFastUpdate);
}

bool TFirmwareUpdate::Prepare(const TUpdateFile& File, bool DoFastUpdate) {
  TManager& manager = FLogic.Manager();
  TModuleBootloader& boot = Boot();
  // Every update begins at the safe speed. The polling state is saved so the end can restore it.
  SetSafeSpeed();
  FRunning = true;
  boot.SetUpdateFinished(false);
  FPollingWasRunning = manager.StopTimers();
  // The neutral state is set only when the application, not the bootloader, is connected.
  if (!manager.BootloaderMode()) FLogic.SetNeutralDeviceState();
  boot.SetUpdateInProgress(true);

  Report(TUpdateStage::PreparingBootloader);
  std::string error;
  if (!boot.PrepareBootloader(error)) {
    Fail(TUpdateOutcome::NotStarted, Tr("Update error"), error);
    CleanUpAfterFailedStart();
    return false;
  }
  // The fast speed is tried only once the bootloader is ready. The elapsed time counts from this
  // point.
  if (DoFastUpdate) SetFastSpeed();
  FUpdateStartTime = std::chrono::steady_clock::now();
  Report(TUpdateStage::Erasing);
  if (!EraseDevice()) {
    CleanUpAfterFailedStart();
    return false;
  }
  // Only now are the device's settings gone: the window shows what the new
  // firmware starts with. A start that failed before left both as they were.
  FLogic.SetStandardSettings({});
  FLogic.ForceBindingEvents("");
  FLogic.UIState().SetModified(false);
  // By now the device is erased, so a refused start counts as Failed, not NotStarted.
  if (!boot.StartUpdate(File.Image())) {
    Fail(TUpdateOutcome::Failed, Tr("Update error"), boot.UpdateError());
    CleanUpAfterFailedStart();
    return false;
  }
  FTransferStartTime = std::chrono::steady_clock::now();
  Report(TUpdateStage::Transferring);
  return true;
}

bool TFirmwareUpdate::EraseDevice() {
  TModuleBootloader& boot = Boot();
  bool error = false;
  std::uint8_t status = 0;
  // Captures error and status by reference, so the message shows the values left by the failing
  // call. Result is always printed as FALSE.
  auto failed = [&](const char* What) {
    Fail(TUpdateOutcome::Failed, Tr("Update error"),
         Tr(What) + "\r\n" +
             FormatPlain("[Result=%s, Error=%s, Status=0x%.2X]", BoolText(false).c_str(),
                         BoolText(error).c_str(), static_cast<unsigned>(status)));
  };
  // Mass erase first, then the first-time flag; either failure stops the update.
  if (!boot.FlashMassErase(error, status)) {
    failed(TrNoop("FlashMassErase error."));
    return false;
  }
  if (!boot.EepromSetFirstTimeFlag(error, status)) {
    failed(TrNoop("EepromSetFirstTimeFlag error."));
    return false;
  }
  return true;
}

void TFirmwareUpdate::CleanUpAfterFailedStart() {
  TModuleBootloader& boot = Boot();
  boot.SetUpdateInProgress(false);
  // As in EndProcedure, polling is restored only outside bootloader mode.
  if (!FLogic.Manager().BootloaderMode()) FLogic.Manager().RestoreTimers(FPollingWasRunning);
  FRunning = false;
  Report(TUpdateStage::Idle);
}

// --- The transfer and its end --------------------------------------------

void TFirmwareUpdate::Tick() {
  TModuleBootloader& boot = Boot();
  // Nothing happens while no update runs or while the bootloader module is blocked.
  if (!FRunning || boot.ExternalBlocked()) return;
  if (!boot.UpdateFinished()) {
    Report(TUpdateStage::Transferring);
    return;
  }
  // Finish ends in EndProcedure, which clears FRunning, so later ticks return at once.
  Finish();
}

void TFirmwareUpdate::Cancel() {
  // Only asks the module to cancel. Finish decides the outcome once the module reports its error.
  if (!FRunning || !Boot().UpdateInProgress() || Boot().UpdateFinished()) return;
  FCancelRequested = true;
  Boot().CancelUpdate();
}

void TFirmwareUpdate::Finish() {
  TModuleBootloader& boot = Boot();
  TManager& manager = FLogic.Manager();
  FLogic.UIState().SetModified(false);
  // Back to the safe speed on both the failure path and the success path.
  SetSafeSpeed();
  const std::string error = boot.UpdateError();
  if (!error.empty()) {
    // An error after a cancel request counts as Cancelled; any other error counts as Failed.
    Fail(FCancelRequested ? TUpdateOutcome::Cancelled : TUpdateOutcome::Failed, {}, error);
    // The device is left in its bootloader, even where the last failed
    // exchange made the program lose it: a new connection finds it again.
    if (!manager.OffLineMode()) manager.InitCommunication(false);
  } else if (ReturnToApplication()) {
    FOutcome = TUpdateOutcome::Succeeded;
    // A hook that leaves the answer at kHookAnswered keeps the success message.
    int answer = kHookAnswered;
    if (Hooks.OnAfter && !FLogic.AdapterStandalone()) Hooks.OnAfter(GasEcuTarget(), answer);
    if (answer == kHookAnswered && !ProductionVersion)
      FCommon.InformationMessage(Tr("Update finished successfully."));
  }
  EndProcedure();
}

bool TFirmwareUpdate::ReturnToApplication() {
  TModuleBootloader& boot = Boot();
  TManager& manager = FLogic.Manager();
  boot.StopUpdate();
  // Marked in progress again while the application is restarted.
  boot.SetUpdateInProgress(true);
  Report(TUpdateStage::ReturningToApplication);
  std::string error;
  const bool gasEcu = GasEcuTarget();
  // Appended to both failures below.
  const std::string nextStep =
      Tr("The new firmware has been written, but the device did not start it. Switch the ignition "
         "off and on, connect again, and run the update once more if the device stays in its "
         "bootloader.");
  if (!boot.PrepareApplication(error)) {
    Fail(TUpdateOutcome::Failed, Tr("Update error"), error + "\r\n\r\n" + nextStep);
    return false;
  }
  Report(TUpdateStage::Reconnecting);
  FCommon.Sleep(kApplicationSettleMs, kWaitSliceMs, true);
  // Drops whatever arrived during the restart before the new connection is made.
  manager.Port().ClearBuffer(cbRxOnly);
  // The module name follows the target, so that the new connection looks for the right device.
  manager.SetDefaultModuleName(gasEcu ? TModuleTrel::kModuleName : "Adapter");
  manager.InitCommunication(true);
  // The application answered its test; a connection that still fails is
  // no success either.
  if (!manager.DeviceCompatible()) {
    Fail(TUpdateOutcome::Failed, Tr("Update error"),
         Tr("ECU does not respond after reset.") + "\r\n\r\n" + nextStep);
    return false;
  }
  return true;
}

void TFirmwareUpdate::EndProcedure() {
  TManager& manager = FLogic.Manager();
  Boot().SetUpdateInProgress(false);
  if (!manager.BootloaderMode()) manager.RestoreTimers(FPollingWasRunning);
  FRunning = false;
  Report(TUpdateStage::Idle);
}

// --- Speeds, failures, progress ------------------------------------------

void TFirmwareUpdate::SetSafeSpeed() {
  TManager& manager = FLogic.Manager();
  // Nothing is done when the port already runs at the safe speed.
  if (manager.Port().BaudRate() == manager.BaudRateSafeDefault()) return;
  TModuleBootloader& boot = Boot();
  TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  const bool viaBootloader = manager.BootloaderMode();
  TLinkSpeedChange change;
  change.ChangeBaudRate = [&](std::uint8_t Code) {
    // The command goes through whichever side currently answers: the bootloader or the gas ECU
    // application.
    return viaBootloader ? boot.ChangeBaudRate(Code) : trel.ChangeBaudRate(Code);
  };
  change.Wait = [this](int Ms) { FCommon.Sleep(Ms, kWaitSliceMs); };
  // Only the bootloader has a probe to confirm the new speed.
  if (viaBootloader) change.Probe = [&boot] { return boot.GetTest(false); };
  ChangeLinkSpeed(manager, change, manager.BaudRateSafeDefault(), andReopenPort);
}

void TFirmwareUpdate::SetFastSpeed() {
  TManager& manager = FLogic.Manager();
  TModuleBootloader& boot = Boot();
  TLinkSpeedChange change;
  // The fast speed is always set through the bootloader.
  change.ChangeBaudRate = [&](std::uint8_t Code) { return boot.ChangeBaudRate(Code); };
  change.Wait = [this](int Ms) { FCommon.Sleep(Ms, kWaitSliceMs); };
  change.Probe = [&boot] { return boot.GetTest(false); };
  // A bootloader that refuses the speed gets the image at the safe one.
  ChangeLinkSpeed(manager, change, manager.BaudRateFastUpdate(), andReopenPort);
}

void TFirmwareUpdate::Fail(TUpdateOutcome Outcome, const std::string& Caption,
                           const std::string& Text) {
  FOutcome = Outcome;
  FMessage = Text;
  // An empty caption shows a warning; a caption shows an error box.
  if (Caption.empty())
    FCommon.WarningMessage(Text);
  else
    FCommon.ErrorMessage(Text, Caption);
}

void TFirmwareUpdate::Report(TUpdateStage Stage) {
  const TModuleBootloader& boot = Boot();
  FProgress.Stage = Stage;
  FProgress.BlocksTotal = boot.UpdateMax();
  // Clamped, so that the sent count never exceeds the total.
  FProgress.BlocksSent = std::min(boot.UpdateStep(), FProgress.BlocksTotal);
  FProgress.RejectionsActive = boot.UpdateActErrRepeatCnt();
  FProgress.RejectionsPrevious = boot.UpdatePrevErrRepeatCnt();
  FProgress.RejectionsTotal = boot.UpdateSumErrRepeatCnt();
  FProgress.LostAnswers = boot.UpdateSumLostCnt();
  // Counted from the erase; the last figure stays once the procedure is over.
  if (Stage == TUpdateStage::PreparingBootloader) {
    FProgress.Elapsed = {};
  } else if (Stage != TUpdateStage::Erasing && Stage != TUpdateStage::Idle) {
    FProgress.Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - FUpdateStartTime);
  }
  // The rate of the transfer alone (the erase before it says nothing of it).
  FProgress.Remaining.reset();
  // For example, 40 of 200 blocks sent in 8000 ms gives 8000 × 160 / 40 = 32000 ms remaining.
  if (Stage == TUpdateStage::Transferring && FProgress.BlocksSent > 0) {
    const auto sending = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - FTransferStartTime);
    FProgress.Remaining =
        sending * (FProgress.BlocksTotal - FProgress.BlocksSent) / FProgress.BlocksSent;
  }
  if (OnProgress) OnProgress(FProgress);
}

}  // namespace trel
