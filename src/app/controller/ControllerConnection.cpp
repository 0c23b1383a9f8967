// The connection side of the controller: connect, port, off-line, reset and
// bootloader, the device lock, the link speed, the language and the views.

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/LinkSpeed.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/procedures/WorkshopOutputs.h"
#include "devices/TextFormat.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {
namespace {

// The port search's pause between two ports.
constexpr int kSearchPortDelayMs = 60;
// Pause between two polls of the port search in SearchForDevice; each poll also redraws the status
// label with the port being tried.
constexpr int kSearchPollMs = 50;

}  // namespace

// --- Ports ------------------------------------------------------------------

void TController::ListAllCommPorts() {
  // Both lists are emptied first, so ports that have disappeared since the last listing do not
  // stay behind.
  FCommPaths.clear();
  FCommNames.clear();
  FCommon.ListCommPorts(FCommPaths, &FCommNames);
  // Names are paired with paths by index, and ComputeFastBaudRateBlockers relies on that pairing.
  // Resizing pads missing names with empty strings and drops surplus ones, so FCommNames[i] always
  // exists for each FCommPaths[i].
  FCommNames.resize(FCommPaths.size());
  FPortsListed = true;
}

// The search tries the configured port first, also when the system does
// not list it (a simulator's terminal, a port given on the command line).
std::vector<std::string> TController::PortsToSearch() const {
  // With a fixed port the search tries only the configured one. It does so without listing the
  // system's ports, and even when that port is empty.
  const std::string configured = FManager.ConfiguredPort();
  if (FFixedPort) return {configured};
  std::vector<std::string> ports;
  FCommon.ListCommPorts(ports);
  std::error_code error;
  // The configured port goes to the front only when it is non-empty, not already listed, and
  // present on the file system. The error_code overload makes a failing check count as absent
  // instead of throwing.
  if (!configured.empty() && std::find(ports.begin(), ports.end(), configured) == ports.end() &&
      std::filesystem::exists(configured, error))
    ports.insert(ports.begin(), configured);
  return ports;
}

// --- Connect ------------------------------------------------------------------

bool TController::SearchForDevice() {
  // The manager receives a callback rather than a list, so the ports are listed when the manager
  // asks for them and not at this moment.
  FManager.SetPortLister([this] { return PortsToSearch(); });
  // The argument is the pause between two ports (kSearchPortDelayMs), not the polling interval
  // used below.
  FManager.SearchPortStart(kSearchPortDelayMs);
  // The search runs on its own worker; the window keeps drawing and shows
  // which port is being tried.
  while (FManager.GetSearchPortInProgress()) {
    const TSearchPortProgress progress = FManager.SearchPortProgress();
    if (FOrvexForm)
      FOrvexForm->SetStatusLabelDeviceSearching(
          FormatMessage(Tr("Searching for device: %s (%d%%)"),
                        {progress.Port, std::to_string(progress.Percent())}));
    FCommon.Sleep(kSearchPollMs, 10, false);
  }
  // The worker is stopped and the searching text cleared only after the manager reports that the
  // search is no longer in progress.
  FManager.SearchPortStop();
  if (FOrvexForm) FOrvexForm->SetStatusLabelDeviceSearching({});
  // False only when the search had no ports at all. A search that tried ports and got no answer
  // still returns true, which lets DeviceConnect choose between its two off-line messages.
  return !FManager.SearchPortProgress().NoPorts;
}

// After a connection attempt: the timers run again (the worker only for a
// device that answered) and false means the program is off-line now. A
// bootloader that answered has raised the manager's question flag itself;
// the next tick asks.
bool TController::FinishConnectionAttempt(const char* Caller) {
  // A device in the firmware updater counts as answering, which leaves off-line mode, but only an
  // application device gets its worker timer back.
  const bool deviceAnswered = FManager.DeviceCompatible();
  const bool answered = deviceAnswered || FManager.BootloaderMode();
  if (answered) FConfig.FOfflineMode = false;
  ShowStatusLabel();
  // ModifyThread is false because the caller has already stopped the timers; the port display is
  // refreshed to show the off-line state.
  if (!answered) {
    MarkDeviceOffline(true, false);
    if (FOrvexForm) FOrvexForm->DevicePortUpdatePerform();
  }
  // The main timer is always restored here, whatever StopTimers reported before the attempt.
  FLogic.RestoreTimers(true, deviceAnswered, Caller);
  return answered;
}

void TController::DeviceConnect() {
  // A new connection starts from the device's values: an edit still queued
  // for the device goes first.
  FinishPendingSettingsWrite();
  // After a reset out of the firmware updater nothing was read that could
  // be saved, and off-line work was offered before the connection that
  // found the updater.
  if (!std::exchange(FSkipSaveQuestion, false) && !QuerySaveSettingsFile(false)) return;
  // Every connect starts from a state with no device, no bootloader and no off-line mode. The
  // error count is reset so earlier failed reads do not count against this attempt.
  bool mainWasOn = false;
  bool threadWasOn = false;
  FLogic.StopTimers(mainWasOn, threadWasOn, "ActDeviceConnectExecute");
  FManager.SetDeviceCompatible(false);
  FManager.SetBootloaderMode(false);
  FManager.SetOffLineMode(false);
  FManager.ResetInitCommunicationErrorCount();
  Action("ActDeviceOffLine").SetChecked(false);
  Repaint();
  ShowStatusLabel();
  // The search blocks here while polling, so the timers must already be stopped before it starts.
  const bool portsFound = SearchForDevice();
  if (!FinishConnectionAttempt("ActDeviceConnectExecute"))
    OfferRetry(portsFound
                   ? Tr("Program is unable to connect with device. Switching to OFF-LINE mode.")
                   : Tr("No COM ports found. Switching to OFF-LINE mode."));
}

// Retry schedules ActDeviceConnect through InvokeLater instead of calling DeviceConnect directly.
// The current handler, and any modal box, therefore returns before the next attempt starts. Cancel
// leaves the program off-line.
void TController::OfferRetry(const std::string& Text) {
  const TModalResult answer =
      FCommon.RetryCancelQuestion(Text + "\n\n" + Tr("Press Retry to reconnect."), {}, true, true);
  if (answer == mrRetry) InvokeLater("ActDeviceConnect");
}

// The port is changed only after any queued automatic write has been sent and the save question
// has been answered; refusing the save question leaves the old port in place.
void TController::DeviceChangePort(const std::string& Path) {
  Repaint();
  FinishPendingSettingsWrite();
  if (!QuerySaveSettingsFile(false)) return;
  bool mainWasOn = false;
  bool threadWasOn = false;
  FLogic.StopTimers(mainWasOn, threadWasOn, "ActDeviceChangePortExecute");
  // The configured port is set before the form refreshes its port display, so the display already
  // shows the new path.
  FManager.SetConfiguredPort(Path);
  if (FOrvexForm) FOrvexForm->DevicePortUpdatePerform();
  Repaint();
  // Off-line is cleared with ModifyThread false, so no deferred connect is scheduled; InitPort
  // connects to the given port directly instead.
  MarkDeviceOffline(false, false);
  FLogic.InitPort(Path, true, true);
  // Unlike DeviceConnect, a failure here only informs the user and offers no retry.
  if (!FinishConnectionAttempt("ActDeviceChangePortExecute"))
    FCommon.InformationMessage(
        Tr("Program is unable to connect with device. Switching to OFF-LINE mode."));
}

// --- Off-line -----------------------------------------------------------------

void TController::MarkDeviceOffline(bool Checked, bool ModifyThread) {
  // Checked true goes off-line and Checked false leaves it. ModifyThread decides whether the
  // worker timer is stopped on the way in and whether a connect is scheduled on the way out.
  TAction& offLine = Action("ActDeviceOffLine");
  if (!Checked) {
    offLine.SetChecked(false);
    Repaint();
    FManager.SetOffLineMode(false);
    FManager.ResetInitCommunicationErrorCount();
    // No connect is scheduled while the firmware updater is active.
    if (ModifyThread && !FManager.BootloaderMode()) InvokeLater("ActDeviceConnect");
    ShowStatusLabel();
    return;
  }
  FLogic.UIState().SetModified(false);
  offLine.SetChecked(true);
  Repaint();
  if (ModifyThread) TimerThreadStop("MarkDeviceOffline");
  // The device is first brought back to the safe rate, with its port closed, while the link still
  // answers. Workshop outputs are then reset and the port closed for good.
  if (FManager.DeviceCompatible()) DeviceSetSafeBaudRate(false);
  // Outputs a workshop test switched go back before the link closes.
  FLogic.GoOffLine();
  FManager.Port().Close();
  ClearFastBaudRateBlockers();
  ShowStatusLabel();
  if (FOrvexForm) FOrvexForm->UpdateGUIToHardware();
  FLogic.UpdateActivePage(true);
  FLogic.ForceRefreshUI();
  // FWasBluetooth is set by ComputeFastBaudRateBlockers. The warning appears once per disconnect
  // because the flag is cleared before the message is shown.
  if (FWasBluetooth) {
    FWasBluetooth = false;
    FCommon.ErrorMessage(Tr("DISCONNECT BLUETOOTH INTERFACE FROM GAS ECU!!!"));
  }
}

void TController::SystemSlept() {
  // Already off-line: nothing to break, and no second retry box.
  if (FManager.OffLineMode()) return;
  MarkDeviceOffline(true, true);
  OfferRetry(Tr("Connection with device has been broken. Switching to OFF-LINE mode."));
}

// --- Reset and bootloader -------------------------------------------------------

void TController::DeviceReset() {
  TModuleBootloader& boot = FModules.ModuleBootloader();
  // Reset means leaving the firmware updater for the application, so it is refused outside
  // bootloader mode and while an update is running.
  if (!FManager.BootloaderMode() || boot.UpdateInProgress()) return Beep();
  std::string error;
  {
    TimerThreadStop("PopMnIDeviceResetClick");
    Repaint();
    const bool cursor = FLogic.ShowWaitCursor();
    // PrepareApplication reports problems through error; the cursor is restored whatever it wrote.
    boot.PrepareApplication(error);
    FLogic.RestoreCursor(cursor);
  }
  // Both flags are cleared even when an error was reported, because the following connect decides
  // what actually answers.
  FManager.SetDeviceCompatible(false);
  FManager.SetBootloaderMode(false);
  ShowStatusLabel();
  if (!error.empty()) FCommon.WarningMessage(error);
  // DeviceConnect consumes this flag with std::exchange, so only the next connect skips the save
  // question.
  FSkipSaveQuestion = true;
  InvokeLater("ActDeviceConnect");
}

void TController::DeviceBootloader(bool ByUser) {
  // Only a request from the user needs a connected device; other callers go straight to the
  // updater request.
  if (ByUser && !FManager.DeviceCompatible()) return Beep();
  std::string error;
  TimerThreadStop("PopMnDeviceBootloaderClick");
  Repaint();
  const bool cursor = FLogic.ShowWaitCursor();
  const bool ok = FModules.ModuleBootloader().PrepareBootloader(error);
  FLogic.RestoreCursor(cursor);
  ShowStatusLabel();
  // Success needs both a true result and an empty error. Anything else warns, using the module's
  // text when it has one, clears the device flags and schedules a reconnect.
  if (ok && error.empty()) return;
  FCommon.WarningMessage(error.empty() ? Tr("The device did not start its firmware updater.")
                                       : error);
  FManager.SetDeviceCompatible(false);
  FManager.SetBootloaderMode(false);
  InvokeLater("ActDeviceConnect");
}

// --- Device lock ----------------------------------------------------------------

bool TController::LockCodeValid(const std::string& Text) {
  // Exactly four characters, all of them consumed by from_chars, with a value of 1 to 9999. For
  // example "0042" gives 42 and is accepted, and "0000" gives 0 and is refused. In "12a4" parsing
  // stops at 'a', so the end check fails. "-123" parses to -123 and fails the range check.
  if (Text.size() != 4) return false;
  int value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  return error == std::errc() && end == Text.data() + Text.size() && value >= 1 && value <= 9999;
}

// The lambda lets the input box accept only valid codes. The result is checked again after the box
// closes, so std::stoi only ever sees four valid digits. Leading zeros are lost in the returned
// int, so "0042" becomes 42.
std::optional<int> TController::AskLockCode(const std::string& Title, const std::string& Prompt) {
  std::string text;
  const auto validate = [](const std::string& Value, bool& Accept) {
    Accept = LockCodeValid(Value);
  };
  if (!FCommon.TextInputBox(Title, validate, 4, text, Prompt)) return std::nullopt;
  if (!LockCodeValid(text)) return std::nullopt;
  return std::stoi(text);
}

// The code is stored in the module before the action that sends it; at most 9999, it fits the
// int16_t.
bool TController::SendLockAction(int Code, std::uint8_t Action) {
  TModuleTrel& trel = FModules.ModuleTrel();
  trel.SetDeviceLockCode(static_cast<std::int16_t>(Code));
  // The manager's atomic section is held across the action and the readings that follow it. The
  // guard releases it on return, and the readings' own result is ignored.
  std::lock_guard section(FManager.AtomicSection());
  const bool ok = trel.DoAction(Action);
  trel.GetReadings();
  return ok;
}

// Only the gas ECU's application locks and unlocks: not off-line, not in
// the firmware updater, not with the adapter alone.
bool TController::GasEcuLockable() const { return FModules.ModuleTrel().ModuleCompatible(); }

// Cancelling the input box is silent; only an action the device refuses beeps.
void TController::DeviceLock() {
  if (!GasEcuLockable() || !FLogic.AuthorizedAction()) return Beep();
  const std::optional<int> code = AskLockCode(Tr("Protect modifications with password"),
                                              Tr("Enter password (4 digits) to lock the device:"));
  if (!code) return;
  if (!SendLockAction(*code, doACT_APP_lockDevice)) Beep();
}

// Unlocking is offered only while the readings show the ECU locked; a successful unlock restarts
// the upgrade checks.
void TController::DeviceUnlock() {
  if (!GasEcuLockable() || !FLogic.GasEcuLocked()) return Beep();
  const std::optional<int> code = AskLockCode(
      Tr("Remove modifications password"), Tr("Enter password (4 digits) to unlock the device:"));
  if (!code) return;
  if (SendLockAction(*code, doACT_APP_unLockDevice))
    return RestartUpgradeChecks(kUpgradeCheckAfterConnectMs);
  // The ECU refuses a wrong code and stays locked; a beep alone would leave
  // the fitter guessing whether the link or the code failed.
  if (GasEcuLockedInReadings(FModules.ModuleTrel()))
    FCommon.WarningMessage(Tr("Wrong password. The device stays locked."));
  else
    Beep();
}

// While lockable, exactly one of lock and unlock is enabled, chosen by the locked state; otherwise
// neither is.
void TController::UpdateHardwareLock() {
  const bool lockable = GasEcuLockable();
  const bool locked = FLogic.GasEcuLocked();
  Action("ActDeviceLock").SetEnabled(lockable && !locked);
  Action("ActDeviceUnlock").SetEnabled(lockable && locked);
}

// --- Link speed -----------------------------------------------------------------

namespace {

// Timers are stopped for the change and put back to their earlier states on both exits. The catch
// restores them and rethrows, so an exception never leaves them stopped. Reopen picks between
// reopening and closing the port afterwards.
bool RateChange(TLogic& Logic, TManager& Manager, TCommon& Common,
                std::function<bool(std::uint8_t)> Change, TComBaudRate Rate, bool Reopen) {
  bool mainWasOn = false;
  bool threadWasOn = false;
  Logic.StopTimers(mainWasOn, threadWasOn, "SetBaudRate");
  TLinkSpeedChange change;
  change.ChangeBaudRate = std::move(Change);
  change.Wait = [&Common](int Milliseconds) { Common.Wait(Milliseconds); };
  bool ok = false;
  try {
    ok = ChangeLinkSpeed(Manager, change, Rate, Reopen ? andReopenPort : andClosePort);
  } catch (...) {
    Logic.RestoreTimers(mainWasOn, threadWasOn, "SetBaudRate");
    throw;
  }
  Logic.RestoreTimers(mainWasOn, threadWasOn, "SetBaudRate");
  return ok;
}

}  // namespace

// The flag for the chosen direction stays true for the whole change, so the status label can show
// it. It is cleared on the normal path and on the exceptional one. The action's caption is
// refreshed only after a change that did not throw.
bool TController::DeviceSetRate(bool Fast, bool ReopenPort) {
  std::atomic<bool>& changing =
      Fast ? FManager.FChangingBaudRateFast : FManager.FChangingBaudRateSafe;
  changing = true;
  ShowStatusLabel();
  bool ok = false;
  try {
    TModuleTrel& trel = FModules.ModuleTrel();
    ok = RateChange(
        FLogic, FManager, FCommon, [&trel](std::uint8_t Code) { return trel.ChangeBaudRate(Code); },
        Fast ? FManager.BaudRateFastDefault() : FManager.BaudRateSafeDefault(), ReopenPort);
    FLogic.ProcessBindingEvents({});
  } catch (...) {
    changing = false;
    ShowStatusLabel();
    throw;
  }
  changing = false;
  ShowStatusLabel();
  UpdateFastCommunicationAction();
  return ok;
}

bool TController::DeviceSetSafeBaudRate(bool ReopenPort) {
  return DeviceSetRate(false, ReopenPort);
}
bool TController::DeviceSetFastBaudRate(bool ReopenPort) { return DeviceSetRate(true, ReopenPort); }

// Each blocker is cleared and recomputed on every call. The Bluetooth test needs ListAllCommPorts
// to have filled the lists. For example, a configured path whose listed name upper-cased contains
// "BLUETOOTH" sets that blocker and FWasBluetooth.
void TController::ComputeFastBaudRateBlockers() {
  FFastBaudRateBlocker.fill(false);
  const std::string configured = FManager.ConfiguredPort();
  for (std::size_t i = 0; i < FCommPaths.size(); ++i)
    if (FCommPaths[i] == configured && i < FCommNames.size() &&
        UpperAscii(FCommNames[i]).find("BLUETOOTH") != std::string::npos) {
      FFastBaudRateBlocker[fbbBluetooth] = true;
      FWasBluetooth = true;
    }
  FFastBaudRateBlocker[fbbOBDAdapter] =
      FModules.ModuleAdapter().ModuleCompatible() || FModules.ModuleAdapterV1().ModuleCompatible();
  FFastBaudRateBlocker[fbbGasEcu] = !FModules.ModuleTrel().CheckFastCommunicationAvailable();
  std::string required;
  FFastBaudRateBlocker[fbbBootloader] =
      !FModules.ModuleBootloader().CheckFastUpdateAvailableMinVer(required);
  // The version the bootloader requires is kept for BlockerReason's text.
  FFastUpdateBootloaderMinVer = required;
}

std::string TController::BlockerReason(TFastBaudRateBlocker Which) const {
  switch (Which) {
    case fbbBluetooth:
      return Tr("Fast connection over Bluetooth port is not supported");
    case fbbOBDAdapter:
      return Tr("Detected OBD Adapter, which prevents fast connection");
    case fbbGasEcu:
      return Tr("Available from version:") + FModules.ModuleTrel().ChooseVersion("4.0F");
    case fbbBootloader:
      return Tr("Available from version:") + " " + Tr("Bootloader") +
             " >=" + FFastUpdateBootloaderMinVer;
  }
  return {};
}

// The first blocker that is set, in the given order, gives the only reason shown. For example,
// with Bluetooth and the OBD adapter both set, only the Bluetooth text appears. With none set the
// result is empty.
std::string TController::FirstBlockerReason(
    std::initializer_list<TFastBaudRateBlocker> Order) const {
  for (const TFastBaudRateBlocker which : Order)
    if (FFastBaudRateBlocker[which]) return BlockerReason(which);
  return {};
}

// Returns true when a warning was shown. A fast update looks at the bootloader blocker where fast
// communication looks at the gas ECU one.
bool TController::ShowWarningsBeforeChangeBaudRate(TBaudRateWarning Warning) {
  const std::string reason = Warning == brwFastUpdate
                                 ? FirstBlockerReason({fbbBluetooth, fbbOBDAdapter, fbbBootloader})
                                 : FirstBlockerReason({fbbBluetooth, fbbOBDAdapter, fbbGasEcu});
  if (reason.empty()) return false;
  const std::string headline = Warning == brwFastUpdate ? Tr("Fast update unavailable!")
                                                        : Tr("Fast communication unavailable!");
  FCommon.WarningMessage(headline + "\n\n" + reason);
  return true;
}

// With no device connected this is true whatever the blockers say; the bootloader blocker never
// counts here.
bool TController::CanPerformFastCommunication() const {
  return !(FManager.DeviceCompatible() &&
           (FFastBaudRateBlocker[fbbBluetooth] || FFastBaudRateBlocker[fbbOBDAdapter] ||
            FFastBaudRateBlocker[fbbGasEcu]));
}

std::string TController::PrepareWarningHintForFastCommunication() const {
  return FirstBlockerReason({fbbBluetooth, fbbOBDAdapter, fbbGasEcu});
}

std::string TController::PrepareWarningHintForFastUpdate() const {
  return FirstBlockerReason({fbbBluetooth, fbbOBDAdapter, fbbBootloader});
}

// Bluetooth or a too-old bootloader blocks every fast update. A device update is refused only when
// the gas ECU and an adapter both answer. An adapter update needs the adapter without V1, and an
// unknown type is refused.
bool TController::CanPerformFastUpdate(TDeviceUpdateType UpdateType) const {
  if (FFastBaudRateBlocker[fbbBluetooth] || FFastBaudRateBlocker[fbbBootloader]) return false;
  const bool adapter = FModules.ModuleAdapter().ModuleCompatible();
  const bool adapterV1 = FModules.ModuleAdapterV1().ModuleCompatible();
  switch (UpdateType) {
    case upDevice:
      return !(FModules.ModuleTrel().ModuleCompatible() && (adapter || adapterV1));
    case upAdapter:
      return adapter && !adapterV1;
  }
  return false;
}

// The current rate is mirrored into the UI variable. The caption then takes one of three states.
// Any rate other than the safe default offers STANDARD. The safe rate offers FAST when fast
// communication is possible or the updater is active. Otherwise FAST is marked unavailable, with
// the first blocker's reason in the hint.
void TController::UpdateFastCommunicationAction() {
  TAction& fast = Action("ActDeviceFastCommunication");
  const TComBaudRate rate = FManager.CurrentBaudRate();
  FModules.ModuleTrel().UIStateTrel().UIVar(tuLocalBaudRate).SetIntValue(static_cast<int>(rate));
  const std::string hint = Tr("Change communication speed");
  if (rate != FManager.BaudRateSafeDefault()) {
    fast.SetImage({});
    fast.SetCaptionText("->" + Tr("STANDARD"));
    fast.SetHint(hint);
  } else if (CanPerformFastCommunication() || FManager.BootloaderMode()) {
    fast.SetImage({});
    fast.SetCaptionText("->" + Tr("FAST"));
    fast.SetHint(hint);
  } else {
    fast.SetImage("unavailable");
    fast.SetCaptionText(Tr("FAST"));
    fast.SetHint(hint + " - " + Tr("unavailable:") + " " +
                 PrepareWarningHintForFastCommunication());
  }
}

// --- Language -------------------------------------------------------------------

void TController::LanguageChange(const std::string& Code, bool UpdateControls) {
  // The controls are filled from the device again below: an edit still
  // queued for it goes first, or it would be put back unsent.
  if (UpdateControls) FinishPendingSettingsWrite();
  TLongOperation frame(FLogic, "LanguageChange");
  // The guard's destructor clears the flag on every exit, including an exception thrown by the
  // translation steps.
  FLanguageChangeInProgress = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FLanguageChangeInProgress};
  // Every translatable part of the program (the variables' texts, the
  // logic with its OBD code texts) follows here.
  FCommon.SetLanguage(Code);
  // The configuration stores the short code reported after the change, not the argument as given.
  FConfig.FLanguage = FCommon.GetLanguageShort();
  UpdateLanguageSelectImage();
  TranslateUI();
  if (FOrvexForm) FOrvexForm->UpdateGUIToHardware();
  FLogic.UpdateActivePage(true);
  if (UpdateControls) FLogic.ForceRefreshUI();
}

// The language menu shows the flag of the language in use; any other code
// keeps the menu's own image.
void TController::UpdateLanguageSelectImage() {
  // The first call remembers the menu's own image, or "language" when it has none, so it can be
  // restored later. A matching code shows "flag-" followed by that code.
  TAction& select = Action("ActLanguageSelect");
  if (FLanguageSelectImage.empty())
    FLanguageSelectImage = select.Image().empty() ? "language" : select.Image();
  const std::string code = FCommon.GetLanguageShort();
  for (const TLanguageAction& language : LanguageActions())
    if (code == language.Code) return select.SetImage(std::string("flag-") + language.Code);
  select.SetImage(FLanguageSelectImage);
}

void TController::TranslateUI() {
  const std::string code = FCommon.GetLanguageShort();
  // All language actions are unchecked first, so no stale check remains; with no matching code
  // none stays checked.
  for (const TLanguageAction& language : LanguageActions())
    Action(language.Action).SetChecked(false);
  for (const TLanguageAction& language : LanguageActions())
    if (code == language.Code) Action(language.Action).SetChecked(true);
  FLogic.UpdateBindingsForExtraHints(FConfig.FShowExtraHints);
  FLogic.AllPagesRetranslateUI();
  // Composed captions are redone in the new language.
  UpdateFastCommunicationAction();
  if (FOrvexForm) FOrvexForm->RetranslateUI();
  if (FOrvexReadingsPanel) FOrvexReadingsPanel->RetranslateUI();
}

// --- Views ------------------------------------------------------------------------

TWindowView TController::GetWindowView() const {
  // With the adapter alone or no device, the configured view is used. Otherwise the device's
  // application type decides, tested from Pro Plus down to Standard.
  if (FLogic.AdapterStandalone() || !FManager.DeviceCompatible())
    return static_cast<TWindowView>(FConfig.FWindowView);
  const TModuleTrel& trel = FModules.ModuleTrel();
  if (trel.AppTypeProfessionalPlus()) return wvDeviceProPlus;
  if (trel.AppTypeProfessional()) return wvDevicePro_G;
  if (trel.AppTypePlus()) return wvDevicePlus;
  return wvDeviceStandard;
}

void TController::SetWindowView(TWindowView Value) {
  // Only the stored choice and the menu change here; the form then redraws for the hardware.
  FConfig.FWindowView = static_cast<TWindowViewType>(Value);
  UpdateViewMenuActions(Value);
  if (FOrvexForm) FOrvexForm->UpdateGUIToHardware();
}

void TController::UpdateViewMenuActions(TWindowView Value) {
  TAction& standard = Action("ActViewDeviceStandard");
  TAction& plus = Action("ActViewDevicePlus");
  TAction& pro = Action("ActViewDevicePro");
  // Without a device all three views can be chosen, and Pro is checked for both of its variants.
  if (!FManager.DeviceCompatible() || FLogic.AdapterStandalone()) {
    for (TAction* action : {&standard, &plus, &pro}) action->SetEnabled(true);
    standard.SetChecked(Value == wvDeviceStandard);
    plus.SetChecked(Value == wvDevicePlus);
    pro.SetChecked(Value == wvDevicePro_G || Value == wvDeviceProPlus);
    return;
  }
  // With a device only the item matching its application type is enabled and checked, so no other
  // view can be picked.
  const TModuleTrel& trel = FModules.ModuleTrel();
  const bool isPro = trel.AppTypeProfessional() || trel.AppTypeProfessionalPlus();
  const bool isPlus = trel.AppTypePlus();
  const bool isStandard = !isPro && !isPlus;
  standard.SetChecked(isStandard);
  standard.SetEnabled(isStandard);
  plus.SetChecked(isPlus);
  plus.SetEnabled(isPlus);
  pro.SetChecked(isPro);
  pro.SetEnabled(isPro);
}

}  // namespace trel
