// What the connected hardware lets the window show: the flags handed to
// the main window and the readings panel, and the actions they hide.

#include "app/controller/Controller.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/aio/ModuleAIO.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"

namespace trel {
namespace {

// Values of the OBD state's ouOBDUegoType variable. Any other value leaves both uiOBDUegoCurrent
// and uiOBDUegoVoltage false.
constexpr int kUegoCurrent = 0;
constexpr int kUegoVoltage = 1;

}  // namespace

// Computes every flag from the current state without changing anything. Both UpdateUIToHardware
// and UpdateUIReadingsPanel call it, so the window and the readings panel follow the same rules.
// Because uiLambdaEmul is set false here, uiPnlAIOPlus always equals uiTabInOut and uiPnlAIOPro is
// always false. Flags not assigned here (uiAutoSetup, uiInjsTest, uiDiagnosticCodes) stay false
// from the value-initialised array.
TUIActiveFlags TController::PrepareUIActiveFlags() const {
  TUIActiveFlags flags;
  const bool offLine = FManager.OffLineMode();
  const TWindowView view = GetWindowView();
  flags[uiLambdaEmul] = false;
  // The in/out tab needs the AIO module enabled, or off-line mode, where there is no device to
  // ask. It is never shown in the standard device view.
  flags[uiTabInOut] = (FModules.ModuleAIO().Enabled() || offLine) && view != wvDeviceStandard;
  flags[uiPnlAIOPlus] = flags[uiTabInOut] && !flags[uiLambdaEmul];
  flags[uiPnlAIOPro] = flags[uiTabInOut] && flags[uiLambdaEmul];
  const TModuleAdapter& adapter = FModules.ModuleAdapter();
  // An adapter counts as known once it has reported info data and was compatible after connecting.
  // This keeps the OBD tab available even when the adapter is not compatible at this moment.
  const bool adapterKnown =
      adapter.DeviceInfo().HasInfoData() && adapter.ModuleWasCompatibleAfterConnect();
  // The OBD tab needs the OBD module enabled (or off-line mode) plus any one of these: the Pro_G
  // or ProPlus view, a compatible adapter now, a standalone adapter, or an adapter known from
  // earlier. For example, in the standard view with an adapter that was known but is not
  // compatible now, the tab still shows.
  flags[uiTabOBD] = (FModules.ModuleOBD().Enabled() || offLine) &&
                    (view == wvDevicePro_G || view == wvDeviceProPlus ||
                     adapter.ModuleCompatible() || FLogic.AdapterStandalone() || adapterKnown);
  flags[uiOBDErrors] = true;
  const int uego = FModules.ModuleOBD().UIStateOBD().UIVar(ouOBDUegoType).IntValue();
  flags[uiOBDUegoCurrent] = uego == kUegoCurrent;
  flags[uiOBDUegoVoltage] = uego == kUegoVoltage;
  // Adaptation needs the OBD tab and a gas ECU meeting release "C". Off-line mode enables it
  // regardless of either.
  flags[uiOBDAdapt] =
      (flags[uiTabOBD] && FModules.ModuleTrel().CheckMinReleaseVersion("C")) || offLine;
  flags[uiRecorderTwinView] = true;
  // The read/write/standard settings commands are hidden while auto-save is checked.
  flags[uiSettingsControls] = !Action("ActSettingsAutoSave").Checked();
  flags[uiDebugUI] = Action("ActShowDebugUI").Checked();
  return flags;
}

// Applies the flags to the adaptation and settings actions. It then returns them, with at most one
// page flag added for the window to open. The window view is stored in the config only when a
// device is compatible and not in adapter-standalone mode.
TUIActiveFlags TController::UpdateUIToHardware() {
  TUIActiveFlags flags = PrepareUIActiveFlags();
  if (FManager.DeviceCompatible() && !FLogic.AdapterStandalone())
    FConfig.FWindowView = static_cast<TWindowViewType>(GetWindowView());
  Action("ActOBDAdaptEnable").SetEnabled(flags[uiOBDAdapt]);
  Action("ActOBDAdaptReset").SetEnabled(flags[uiOBDAdapt]);
  for (const char* name : {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"})
    Action(name).SetVisible(flags[uiSettingsControls]);
  UpdateFastCommunicationAction();
  FLogic.AllPagesUpdateGUIToHardware();
  // In adapter-standalone mode, off-line, or without an authorised action, no page is requested
  // and the prepared flags go back unchanged.
  if (FLogic.AdapterStandalone() || FManager.OffLineMode() || !FLogic.AuthorizedAction())
    return flags;
  // One page the window should open: a procedure in progress, or the
  // stored errors right after connecting.
  TModuleTrel& trel = FModules.ModuleTrel();
  // Page priority: a calibration or auto-setup procedure first, then the injector efficiency test,
  // then stored errors. The errors page opens only on the update made right after connecting
  // (AfterConnection raises FJustConnectedToDevice around the window's UpdateGUIToHardware) and
  // only if the after-connect option is checked.
  if (trel.WorkTypeCalibrationActive() || trel.WorkTypeAutoSetupActive() ||
      trel.WorkTypeAutoSetupWithCalibrationActive())
    flags[uiAutoSetup] = true;
  else if (trel.WorkTypeGasInjsEfficiencyTestActive())
    flags[uiInjsTest] = true;
  else if (trel.UIStateTrel().Var(tvRealEepromErrorsCount).IntValue() > 0 &&
           FJustConnectedToDevice && Action("ActSwitchToDiagnosticCodesAfterConnect").Checked())
    flags[uiDiagnosticCodes] = true;
  return flags;
}

void TController::UpdateUIReadingsPanel() {
  // Gives the panel fresh flags without the config write and action changes that
  // UpdateUIToHardware makes. Without a window nothing happens.
  if (FOrvexForm) FOrvexForm->UpdateUIReadingsPanel(PrepareUIActiveFlags());
}

// Each action is made visible and enabled by the same value, so a hidden action is also disabled.
// The two emulation actions also need uiLambdaEmul, which PrepareUIActiveFlags sets false.
void TController::ShowOrHideActionsGUIToHardware(const TUIActiveFlags& Flags) {
  const auto show = [this](const char* Name, bool Value) {
    Action(Name).SetVisible(Value);
    Action(Name).SetEnabled(Value);
  };
  show("ActInOutControl", Flags[uiTabInOut]);
  show("ActInOutEmulation1", Flags[uiTabInOut] && Flags[uiLambdaEmul]);
  show("ActInOutEmulation2", Flags[uiTabInOut] && Flags[uiLambdaEmul]);
  show("ActOBDLiveData", Flags[uiTabOBD]);
  show("ActOBDTroubleCodes", Flags[uiTabOBD]);
  show("ActOBDAdaptation", Flags[uiTabOBD]);
  show("ActOBDAutoClear", Flags[uiTabOBD] && Flags[uiOBDErrors]);
}

// Hides and disables every listed gas-ECU command. Nothing in this function shows them again.
// ShowOrHideActionsGUIToHardware re-shows the in/out, emulation, adaptation and Auto-Clear
// commands among them whenever the flags allow.
void TController::HideActionsStandaloneAtStart() {
  static const char* const kGasEcuOnly[] = {
      "ActConfigAutoSetup",
      "ActConfigBasic",
      "ActConfigStrategies",
      "ActCalibrationModel",
      "ActCalibrationMap",
      "ActCalibrationCorrections",
      "ActDiagnosticCodes",
      "ActDiagnosticOtherTests",
      "ActDiagnosticInjectorsTest",
      "ActDiagnosticWorkshop",
      "ActInOutControl",
      "ActInOutEmulation1",
      "ActInOutEmulation2",
      "ActOBDAdaptation",
      "ActOBDAutoClear",
      "ActFileLoadConfig",
      "ActFileSaveConfig",
      "ActDeviceLock",
      "ActDeviceUnlock",
      "ActMenuViewSelect",
      "ActCalibrationSetModel",
      "ActDiagnosticClearErrors",
      "ActPageLiveReadings",
      "ActPagePanelSwitch",
      "ActPageFuelSwitching",
      "ActPageMultMap",
      "ActPageLinearCorrs",
      "ActPageCorrsMap",
      "ActPageAdaptation",
      "ActPageConfigCarParams",
      "ActPageConfigGasECUParams",
      "ActPageConfigStrategiesParams",
      "ActPageConfigAdvancedParams",
      "ActPageConfigDI",
      "ActPageOscilloscopeDI",
  };
  for (const char* name : kGasEcuOnly) {
    Action(name).SetVisible(false);
    Action(name).SetEnabled(false);
  }
}

}  // namespace trel
