// The controller's commands on the device's settings and functions: the
// settings buttons, factory settings, the driver-panel switch, the
// documentation, the readings window, the wait panel and the close query.

#include <filesystem>
#include <mutex>
#include <system_error>

#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/BaseView.h"
#include "devices/adapter/AdapterCommands.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TrelCommands.h"

namespace trel {
namespace {

constexpr int kAfterResetWaitMs = 100;
// The automatic write goes half a second after the last edit; waiting for it
// gives up after this, and polls in steps that keep the window drawing.
constexpr std::uint32_t kPendingWriteLimitMs = 2000;
constexpr int kPendingWritePollMs = 20;
constexpr std::uint32_t kReadingSettingsColour = 0x80FF80;  // light green

// The document in the program's language when it ships, else the English
// one (also when that is missing, so that the warning names what the
// installation should hold).
std::filesystem::path InLanguageOrEnglish(const std::filesystem::path& InLanguage,
                                          const std::filesystem::path& English) {
  std::error_code error;
  return std::filesystem::is_regular_file(InLanguage, error) ? InLanguage : English;
}

}  // namespace

// --- Settings buttons ---------------------------------------------------------------

void TController::UpdateSettingsActions(bool CheckSupport) {
  static const char* const kAll[] = {"ActSettingsRead",      "ActSettingsWrite",
                                     "ActSettingsStandard",  "ActViewSettingsRead",
                                     "ActViewSettingsWrite", "ActViewSettingsStandard"};
  IBaseView* view = FLogic.GetActiveView();
  const bool locked = FLogic.GasEcuLocked();
  if (!CheckSupport || view || locked)
    for (const char* name : kAll) Action(name).SetEnabled(false);
  if (!CheckSupport) return;
  const bool autoSave = FLogic.GetAutoSaveChanges();
  if (view) {
    Action("ActViewSettingsRead").SetEnabled(view->SettingsAction(sbRead, false));
    if (locked) return;
    Action("ActViewSettingsWrite").SetEnabled(view->SettingsAction(sbWrite, false) && !autoSave);
    Action("ActViewSettingsStandard").SetEnabled(view->SettingsAction(sbStandard, false));
  } else if (IBasePage* page = FLogic.GetActivePage(); page && !locked) {
    Action("ActSettingsRead").SetEnabled(page->SettingsAction(sbRead, false));
    Action("ActSettingsWrite").SetEnabled(page->SettingsAction(sbWrite, false));
    Action("ActSettingsStandard").SetEnabled(page->SettingsAction(sbStandard, false));
  }
}

bool TController::SettingsRead() {
  if (!FManager.Connected()) return Beep(), false;
  if (!FLogic.CheckSettingsAction(sbRead)) {
    Action("ActSettingsRead").SetEnabled(false);
    return false;
  }
  TLongOperation frame(FLogic, "ActSettingsReadExecute");
  if (!FLogic.PerformSettingsAction(sbRead)) return false;
  FLogic.UIState().SetModified(false);
  FLogic.ForceBindingEvents({});
  return true;
}

bool TController::SettingsStandard() {
  if (!FLogic.AuthorizedStandardAction()) return Beep(), false;
  if (!FLogic.CheckSettingsAction(sbStandard)) {
    Action("ActSettingsStandard").SetEnabled(false);
    return false;
  }
  TLongOperation frame(FLogic, "ActSettingsStandardExecute");
  return FLogic.PerformSettingsAction(sbStandard);
}

bool TController::SettingsWrite(bool ByUser) {
  if (!FLogic.AuthorizedAction()) return Beep(), false;
  if (!FLogic.CheckSettingsAction(sbWrite)) {
    Action("ActSettingsWrite").SetEnabled(false);
    return false;
  }
  TGlobalUIState& state = FLogic.UIState();
  if (ByUser && !FCommon.WarrantyWarningShown() && !FCommon.WarrantyYesNoQuestion({})) {
    // The listeners of the modified flag hear the unchanged value again.
    const bool modified = state.Modified();
    state.SetModified(!modified);
    state.SetModified(modified);
    return false;
  }
  TLongOperation frame(FLogic, "ActSettingsWriteExecute");
  if (!FLogic.PerformSettingsAction(sbWrite)) return false;
  FModules.ModuleTrel().SetWriteSettingsPerformed(true);
  if (!state.Modified()) state.SetModified(true);
  state.SetModified(false);
  return true;
}

// The automatic write runs on the worker half a second after the last edit.
// What must not find an edit unsent (a save, a language change that shows
// the device's values again, a page change, a new connection) waits for it
// here, while the worker runs. True when nothing is left queued.
bool TController::FinishPendingSettingsWrite() {
  const std::uint32_t end = Now() + kPendingWriteLimitMs;
  while (FManager.GetPendingSettingsWrite() && FManager.DeviceCompatible() &&
         FManager.TimerThread().Enabled() && !TManager::Reached(Now(), end))
    FCommon.Sleep(kPendingWritePollMs);
  TakeFinishedSettingsWrite();
  return !FManager.GetPendingSettingsWrite();
}

// A finished automatic write leaves nothing unsent.
void TController::TakeFinishedSettingsWrite() {
  if (!FManager.WritingSettingsFinished()) return;
  FModules.ModuleTrel().SetWriteSettingsPerformed(true);
  FLogic.UIState().SetModified(false);
}

void TController::SettingsAutoSave() {
  const bool checked = Action("ActSettingsAutoSave").Checked();
  FLogic.SetAutoSaveChanges(false);
  FLogic.SetAutoSaveState(checked ? TAutoSaveState::asEnabled : TAutoSaveState::asDisabled);
  // The edits made so far go to the device without asking.
  if (FManager.DeviceCompatible()) SettingsWrite(false);
  FLogic.SetAutoSaveState(TAutoSaveState::asUnchanged);
  FLogic.SetAutoSaveChanges(checked);
  UpdateSettingsActions(true);
  FConfig.FAutoSave = FLogic.GetAutoSaveChanges();
  if (FOrvexForm) FOrvexForm->UpdateGUIToHardware();
}

// --- Factory settings ----------------------------------------------------------------

bool TController::FactorySettings() {
  if (FLogic.SkipBecauseOfInjTestOrUpdate() || !FManager.DeviceCompatible()) return Beep(), false;
  if (!FCommon.YesNoQuestion(Tr("Caution! Program will write default settings into device. Save?"),
                             {}, false, true))
    return false;
  TLongOperation frame(FLogic, "ActFactorySettingsFirmwareExecute");
  FManager.FResettingDeviceSettings = true;
  struct TClear {
    std::atomic<bool>& Flag;
    ~TClear() { Flag = false; }
  } clear{FManager.FResettingDeviceSettings};
  ShowStatusLabel();
  FLogic.SetNeutralDeviceState();
  if (TModuleTrel& trel = FModules.ModuleTrel(); trel.ModuleCompatible()) {
    trel.DoAction(doACT_APP_resetEepromFirmware);
    FCommon.Wait(kAfterResetWaitMs);
  }
  if (TModuleAdapter& adapter = FModules.ModuleAdapter(); adapter.ModuleCompatible()) {
    adapter.DoAction(static_cast<std::uint8_t>(doACT_ADAPTER_RESET_EEPROM_FIRMWARE));
    FCommon.Wait(kAfterResetWaitMs);
  }
  FManager.InitCommunication(true);
  return true;
}

// --- Outputs and the driver-panel switch -----------------------------------------------

void TController::ShowLiveReadingsDialog() {
  if (FLogic.SkipBecauseOfInjTestOrUpdate()) return Beep();
  if (OnShowLiveReadingsDialog) OnShowLiveReadingsDialog();
}

int TController::ShowConfigSelectDialog(const std::vector<std::string>& Items,
                                        const std::string& Caption) {
  return OnShowConfigSelectDialog ? OnShowConfigSelectDialog(Items, Caption) : -1;
}

bool TController::SetGasValveState(bool Flag) { return FLogic.SetGasValveState(Flag); }
bool TController::SetGasEmulatorState(int Number) { return FLogic.SetGasEmulatorState(Number); }
bool TController::SetAllGasEmulatorState(bool AllGas) {
  return FLogic.SetAllGasEmulatorState(AllGas);
}

// What a click on the driver-panel switch does in each system state; the
// right button (or the hidden fuel action) switches at once.
TDoActionTrel TController::PanelSwitchAction(int SystemState, bool ReleaseE, bool SwitchOn,
                                             bool RightButton) {
  switch (SystemState) {
    case 1:
      if (!ReleaseE) return doACT_APP_toPetrolImmediately;
      if (SwitchOn)
        return RightButton ? doACT_APP_toPetrolImmediately : doACT_APP_toPetrolSequentially;
      return RightButton ? doACT_APP_toGasImmediately : doACT_APP_toGasWithConditions;
    case 2:
      return doACT_APP_toGasImmediately;
    case 3:
      return RightButton ? doACT_APP_toGasImmediately : doACT_APP_toGasWithConditions;
    case 4:
    case 5:
      return RightButton ? doACT_APP_toPetrolImmediately : doACT_APP_toPetrolSequentially;
    default:
      return doACT_APP_toPetrolImmediately;
  }
}

void TController::PanelSwitchClick(bool RightButton) {
  if (!FManager.DeviceCompatible()) return Beep();
  TModuleTrel& trel = FModules.ModuleTrel();
  const TUIStateTrel& state = trel.UIStateTrel();
  const TDoActionTrel action =
      PanelSwitchAction(state.Var(tvRealSystemState).IntValue(), trel.CheckMinReleaseVersion("E"),
                        state.UIVar(tuRealSwitchOn).IntValue() != 0, RightButton);
  TLongOperation frame(FLogic, "PanelSwitchMouseDown");
  trel.DoAction(action);
}

// --- Documentation -----------------------------------------------------------------------

void TController::OpenDocumentation(const std::filesystem::path& Path) {
  // A missing file is not handed to the desktop: its handler would answer
  // with a box of its own, or with nothing at all.
  std::error_code error;
  if (std::filesystem::is_regular_file(Path, error) && FCommon.OpenDocument(Path)) return;
  FCommon.WarningMessage(Tr("Problem while opening:") + " " + Path.string() + "\n\n" +
                         Tr("The system could not open it."));
}

void TController::OpenManuals() {
  const std::filesystem::path manuals = FConfig.DocsDir() / "manual";
  OpenDocumentation(InLanguageOrEnglish(manuals / FCommon.GetLanguageShort() / "index.html",
                                        manuals / "en" / "index.html"));
}

void TController::OpenSchemas() {
  const std::string suffix = FLogic.AdapterStandalone() ? "_schemaAdapter.pdf" : "_schema.pdf";
  const std::filesystem::path& docs = FConfig.DocsDir();
  OpenDocumentation(InLanguageOrEnglish(docs / ("_" + FCommon.GetLanguageShort() + suffix),
                                        docs / ("_en" + suffix)));
}

// --- Wait panel ------------------------------------------------------------------------

std::string TController::WaitStatusText(std::uint32_t& Rgb) const {
  std::string text;
  Rgb = 0;
  if (FManager.FResettingDeviceSettings) text = Tr("Factory settings...");
  if (FManager.FReadingSettingsFromFile) text = Tr("Reading settings from file...");
  if (FManager.FWritingSettingsToFile) text = Tr("Writing settings to file...");
  if (text.empty() && FManager.DeviceCompatible() && FManager.InitCommunicationInProgress()) {
    text = Tr("Reading settings...");
    Rgb = kReadingSettingsColour;
  }
  return text;
}

void TController::ShowWaitStatusPanel() {
  if (!FOrvexForm) return;
  std::uint32_t rgb = 0;
  const std::string text = WaitStatusText(rgb);
  // Over a dialog the panel would hide nothing useful: only the main
  // window shows it.
  FOrvexForm->ShowWaitPanel(FLogic.GetActiveView() ? std::string() : text, rgb);
}

// --- Close query -------------------------------------------------------------------------

bool TController::FormCloseQuery(bool Main) {
  if (FManager.OffLineMode()) return Main ? QuerySaveSettingsFile(false) : true;
  if (FManager.GetPendingSettingsWrite()) return Beep(), false;
  bool canClose = Main ? QuerySaveSettingsFile(false) : true;
  if (!canClose) return false;
  if (FOrvexForm) FOrvexForm->ApplicationCloseQuery(canClose);
  if (!canClose) return false;
  // The running test and update belong to the program, not to a settings
  // dialog: closing the driver-panel dialog must not offer to stop them.
  if (!Main) return true;
  TModuleTrel& trel = FModules.ModuleTrel();
  if (trel.WorkTypeGasInjsEfficiencyTestActive()) {
    if (!FCommon.YesNoQuestion(Tr("Cancel gas injectors test?"), {}, false, true)) return false;
    trel.DoAction(doACT_APP_gasInjectorsTest_STOP);
  }
  TModuleBootloader& boot = FModules.ModuleBootloader();
  if (!FManager.OffLineMode() && boot.UpdateInProgress()) {
    if (!FCommon.YesNoQuestion(Tr("Cancel update?"), {}, false, true)) return false;
    boot.SetExternalBlocked(true);
    boot.CancelUpdate();
  }
  return true;
}

}  // namespace trel
