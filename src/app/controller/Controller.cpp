/*
 * Builds the controller: it creates the actions, wires the handlers it owns, and registers
 * callbacks on the manager, the logic and the OBD code actions that capture this; the destructor
 * clears them again. The connection checks get the controller itself as their host. The small
 * helpers reach the window only through FOrvexForm and do nothing while none is set, except Form,
 * which throws.
 */
#include "app/controller/Controller.h"

#include <algorithm>
#include <stdexcept>

#include "app/controller/OBDCodeActions.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"

namespace trel {

TController::TController(TLogic& Logic, TConfig& Config)
    : FLogic(Logic),
      FConfig(Config),
      FCommon(Logic.Common()),
      FManager(Logic.Manager()),
      FModules(Logic.Modules()),
      FChecks(std::make_unique<TConnectionChecks>(Logic, Config, *this)),
      FOBDCodeActions(std::make_unique<TOBDCodeActions>(Logic)) {
  // The actions must exist before WireActions, which looks each one up by name.
  CreateActions();
  WireActions();
  // The fast-rate blockers hold for one connection: a new initialisation
  // of the link clears them.
  FManager.FClearFastBaudRateBlockers = [this] { ClearFastBaudRateBlockers(); };
  FOBDCodeActions->OnShowTroubleCodesPage = [this] {
    TAction& page = Action("ActOBDTroubleCodes");
    // With no window, the request to show the trouble-codes page is dropped.
    if (FOrvexForm) FOrvexForm->ChangePage(page.Page(), &page, true);
  };
  FLogic.OnUpdateSettingsActions = [this](bool CheckSupport) {
    UpdateSettingsActions(CheckSupport);
  };
}

TController::~TController() {
  // Each callback handed out with this captured is cleared, so none of them can reach a destroyed
  // controller.
  FModules.ModuleOBD().UIStateOBD().SetOnOBDConnectInvokeLater(nullptr);
  FManager.FClearFastBaudRateBlockers = nullptr;
  FLogic.OnUpdateSettingsActions = nullptr;
}

void TController::SetMainTimer(TMainTimerHooks Hooks) {
  FTimerMain = std::move(Hooks);
  // The logic gets only the enable hooks; the interval hooks stay with the controller.
  FLogic.SetMainTimer(FTimerMain.Enabled, FTimerMain.SetEnabled);
}

void TController::AddCyclicTarget(ICyclicTarget& Target) {
  // A target that is already listed is not added twice.
  if (std::find(FCyclicTargets.begin(), FCyclicTargets.end(), &Target) == FCyclicTargets.end())
    FCyclicTargets.push_back(&Target);
}

// Removes every entry that points at Target; an unlisted target leaves the list as it is.
void TController::RemoveCyclicTarget(ICyclicTarget& Target) { std::erase(FCyclicTargets, &Target); }

void TController::On(const std::string& Name, std::function<void()> Handler) {
  // The sender is dropped, so the handler cannot tell which action ran it.
  Action(Name).SetOnExecute([handler = std::move(Handler)](TAction&) { handler(); });
}

// Actions whose work another layer does (recorder, settings files, dialogs)
// get their handlers from there; the rest are wired here.
void TController::WireActions() {
  // Each action with a page first gets the page-change handler; the named actions are wired after
  // this loop.
  for (const auto& action : FActions.Items())
    if (!action->Page().empty())
      action->SetOnExecute([this](TAction& Sender) { ChangePage(Sender); });
  Action("ActDeviceUpdate").SetOnExecute([this](TAction& Sender) {
    // The page is refused with a beep while a bootloader update runs.
    if (FModules.ModuleBootloader().UpdateInProgress()) return Beep();
    ChangePage(Sender);
  });
  On("ActDeviceConnect", [this] { DeviceConnect(); });
  Action("ActDeviceOffLine").SetOnExecute([this](TAction& Sender) {
    // Going off-line closes the link: an edit still queued goes first.
    if (Sender.Checked()) FinishPendingSettingsWrite();
    // When the settings-file query declines, the check mark is flipped back, so the action shows
    // the state the program kept.
    if (!QuerySaveSettingsFile(false)) {
      Sender.SetChecked(!Sender.Checked());
      return;
    }
    FConfig.FOfflineMode = Sender.Checked();
    MarkDeviceOffline(Sender.Checked(), true);
  });
  On("ActDevicePort", [this] {
    ListAllCommPorts();
    if (FOrvexForm) FOrvexForm->DeviceListPorts(FCommPaths, FCommNames);
  });
  On("ActDeviceReset", [this] { DeviceReset(); });
  On("ActDeviceBootloader", [this] { DeviceBootloader(true); });
  On("ActDeviceLock", [this] { DeviceLock(); });
  On("ActDeviceUnlock", [this] { DeviceUnlock(); });
  On("ActDeviceFastCommunication", [this] {
    if (!FModules.ModuleTrel().ModuleCompatible()) return Beep();
    if (ShowWarningsBeforeChangeBaudRate(brwFastCommunication)) return;
    TLongOperation frame(FLogic, "ActDeviceBaudRateExecute");
    // At the safe default rate this switches to the fast rate, and at any other rate back to the
    // safe one; a failure beeps.
    const bool ok = FManager.CurrentBaudRate() == FManager.BaudRateSafeDefault()
                        ? DeviceSetFastBaudRate(true)
                        : DeviceSetSafeBaudRate(true);
    if (!ok) Beep();
  });
  for (const TLanguageAction& language : LanguageActions())
    On(language.Action, [this, code = std::string(language.Code)] { LanguageChange(code, true); });
  On("ActViewDeviceStandard", [this] { SetWindowView(wvDeviceStandard); });
  On("ActViewDevicePlus", [this] { SetWindowView(wvDevicePlus); });
  On("ActViewDevicePro", [this] { SetWindowView(wvDevicePro_G); });
  On("ActMenuViewSelect",
     [this] { UpdateViewMenuActions(static_cast<TWindowView>(FConfig.FWindowView)); });
  for (const char* name : {"ActSettingsRead", "ActViewSettingsRead"})
    On(name, [this] { SettingsRead(); });
  for (const char* name : {"ActSettingsStandard", "ActViewSettingsStandard"})
    On(name, [this] { SettingsStandard(); });
  for (const char* name : {"ActSettingsWrite", "ActViewSettingsWrite"})
    On(name, [this] { SettingsWrite(true); });
  On("ActSettingsAutoSave", [this] { SettingsAutoSave(); });
  for (const char* name : {"ActFactorySettings", "ActFactorySettingsFirmware"})
    On(name, [this] { FactorySettings(); });
  On("ActFileExit", [this] {
    if (FOrvexForm) FOrvexForm->Close();
  });
  On("ActShowExtraHints", [this] {
    FConfig.FShowExtraHints = Action("ActShowExtraHints").Checked();
    FLogic.SetShowExtraHints(FConfig.FShowExtraHints);
  });
  On("ActCheckVersionUpdate", [this] {
    FConfig.FCheckVersionUpdate = Action("ActCheckVersionUpdate").Checked();
    Action("ActDeviceUpdate").SetHint({});
    // The old hint is cleared and the checks restart with the default delay of 0.
    RestartUpgradeChecks();
  });
  On("ActSwitchToDiagnosticCodesAfterConnect", [this] {
    FConfig.FSwitchToDiagnosticCodesAfterConnect =
        Action("ActSwitchToDiagnosticCodesAfterConnect").Checked();
  });
  for (const char* name : {"ActInstallManual", "ActQuickInstallManual"})
    On(name, [this] { OpenManuals(); });
  for (const char* name : {"ActInstallSchemas", "ActQuickInstallSchemas"})
    On(name, [this] { OpenSchemas(); });
  On("ActHiddenSwitchFuel", [this] {
    if (!FManager.DeviceCompatible()) return Beep();
    PanelSwitchClick(true);
  });
  On("ActStartOscilloscope", [this] { Beep(); });
  WireOBDAndDiagnosticActions();
  WireCalibrationActions();
}

void TController::ChangePage(TAction& Sender) {
  if (FOrvexForm) FOrvexForm->ChangePage(Sender.Page(), &Sender, true);
}

bool TController::QuerySaveSettingsFile(bool Force) {
  // With no handler set the answer is true, so the flows go on.
  return !OnQuerySaveSettingsFile || OnQuerySaveSettingsFile(Force);
}

void TController::Beep() { FCommon.PlayBeep(TMsgDlgType::mtWarning); }

IOrvexMainForm& TController::Form() const {
  // The other helpers skip a missing window; this one throws std::logic_error instead.
  if (!FOrvexForm) throw std::logic_error("The controller has no main window");
  return *FOrvexForm;
}

void TController::ShowStatusLabel() {
  if (FOrvexForm) FOrvexForm->ShowStatusLabel();
}

void TController::Repaint() {
  if (FOrvexForm) FOrvexForm->Repaint();
}

void TController::InvokeLater(const std::string& Name) {
  // An unknown action name or a missing window leaves nothing to invoke.
  if (TAction* action = FActions.Find(Name); action && FOrvexForm) FOrvexForm->InvokeLater(*action);
}

// The manager's tick count, which is the same clock the connection checks use.
std::uint32_t TController::Now() const { return FManager.TickCount(); }

}  // namespace trel
