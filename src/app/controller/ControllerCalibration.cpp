// The controller's calibration and service commands on the gas ECU: set the
// model, clear the maps, stop the auto-setup verification, detect the
// ignition sequence, determine the camshaft divider, and the debug helpers.
// The three map commands may also run on a worker (automatic procedures):
// there they leave the timers and the screen alone.

#include <thread>

#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/EngineConfiguration.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {
namespace {

// Pause in TMapCommandFrame's destructor, taken only on the main thread, before the screen is
// refreshed after a map command.
constexpr int kAfterMapClearWaitMs = 300;
// Pause between sending the stop action and reading the parameters back.
constexpr int kAfterVerifyStopWaitMs = 100;

}  // namespace

// Decides whether a map command may touch the timers and the screen; TMapCommandFrame reads it
// once, at construction.
bool TController::OnMainThread() const { return std::this_thread::get_id() == FMainThread; }

// Stops the timers on the main thread only, and after the map commands
// refreshes the screen there (also when the device work threw).
class TController::TMapCommandFrame {
 public:
  // On the main thread StopTimers records the previous timer states in FMainWasOn and
  // FThreadWasOn, and the destructor restores them. On a worker both stay false and nothing is
  // stopped.
  TMapCommandFrame(TController& Owner, const char* Caller)
      : FOwner(Owner), FMain(Owner.OnMainThread()), FCaller(Caller) {
    if (FMain) FOwner.FLogic.StopTimers(FMainWasOn, FThreadWasOn, FCaller);
  }
  // Restoring the timers comes last, so they run again only after the wait, the forced refresh and
  // the page update.
  ~TMapCommandFrame() {
    if (!FMain) return;
    FOwner.FCommon.Wait(kAfterMapClearWaitMs);
    FOwner.FLogic.ForceRefreshUI();
    FOwner.FLogic.UpdateActivePage(true);
    FOwner.FLogic.RestoreTimers(FMainWasOn, FThreadWasOn, FCaller);
  }
  // Copying is forbidden: a second frame would run the destructor twice, refreshing again and
  // restoring the same timer states twice.
  TMapCommandFrame(const TMapCommandFrame&) = delete;
  TMapCommandFrame& operator=(const TMapCommandFrame&) = delete;
  bool Main() const { return FMain; }

 private:
  TController& FOwner;
  bool FMain;
  const char* FCaller;
  bool FMainWasOn = false;
  bool FThreadWasOn = false;
};

// The comma expression beeps and then returns false when the action is not authorized. With ByUser
// false (automatic procedures) the question is skipped and authorization alone decides.
bool TController::MapCommandAllowed(bool ByUser, const char* Question) {
  if (!FLogic.AuthorizedAction()) return Beep(), false;
  return !ByUser || FCommon.WarrantyYesNoQuestion(Tr(Question));
}

// Shared by the set-model and clear-gas commands. It resets the last gas map point index to 0 and
// passes false to ReadAllMapBlocksNext, where the petrol command passes true.
void TController::ClearGasMapOnDevice() {
  TModuleTrel& trel = FModules.ModuleTrel();
  trel.DoAction(doACT_APP_clearMapGas);
  trel.UIStateTrel().UIVar(tuLocalLastGasMapPointIdx).SetIntValue(0);
  trel.ReadAllMapBlocksNext(false);
}

// The frame is created only after permission is given, so a refusal returns without stopping the
// timers. The page callback runs before WriteModel, and the gas map is cleared after the model is
// written.
bool TController::CalibrationSetModel(bool ByUser) {
  if (!MapCommandAllowed(ByUser, TrNoop("Set model and clear GAS map?"))) return false;
  TMapCommandFrame frame(*this, "ActCalibrationSetModelExecute");
  if (FOnPageModelDoSetModel) FOnPageModelDoSetModel();
  TModuleTrel& trel = FModules.ModuleTrel();
  trel.WriteModel();
  ClearGasMapOnDevice();
  trel.UIStateTrel().UIVar(tuLocalModelManualChange).SetIntValue(0);
  // On a worker, frame.Main() is false, so the page callbacks after a map clear run only on the
  // main thread.
  if (frame.Main() && FOnPageMapAfterClearGasMap) FOnPageMapAfterClearGasMap();
  return true;
}

bool TController::CalibrationClearMapGas(bool ByUser) {
  if (!MapCommandAllowed(ByUser, TrNoop("Clear GAS map?"))) return false;
  TMapCommandFrame frame(*this, "ActCalibrationClearMapGasExecute");
  ClearGasMapOnDevice();
  if (frame.Main() && FOnPageMapAfterClearGasMap) FOnPageMapAfterClearGasMap();
  return true;
}

bool TController::CalibrationClearMapPetrol(bool ByUser) {
  if (!MapCommandAllowed(ByUser, TrNoop("Clear PETROL map?"))) return false;
  TMapCommandFrame frame(*this, "ActCalibrationClearMapPetrolExecute");
  TModuleTrel& trel = FModules.ModuleTrel();
  trel.DoAction(doACT_APP_clearMapPetrol);
  trel.UIStateTrel().UIVar(tuLocalLastPetrolMapPointIdx).SetIntValue(0);
  trel.ReadAllMapBlocksNext(true);
  if (frame.Main() && FOnPageMapAfterClearPetrolMap) FOnPageMapAfterClearPetrolMap();
  return true;
}

// Always asks, whatever the caller. The parameters are read back only after the stop action and
// the wait.
bool TController::CalibrationAbortAutoVerify() {
  if (!FLogic.AuthorizedAction()) return Beep(), false;
  if (!FCommon.WarrantyYesNoQuestion(Tr("Abort Auto-Setup verification?"))) return false;
  TLongOperation frame(FLogic, "BtnCancelAutoverify");
  TModuleTrel& trel = FModules.ModuleTrel();
  trel.DoAction(doACT_APP_autoVerification_STOP);
  FCommon.Wait(kAfterVerifyStopWaitMs);
  trel.ReadParametersAfterAutoVerify();
  FLogic.ForceRefreshUI();
  return true;
}

bool TController::ConfigDetectIgnitionSeq() {
  if (!FLogic.AuthorizedAction()) return Beep(), false;
  TModuleTrel& trel = FModules.ModuleTrel();
  if (!trel.CheckMinReleaseVersion("K")) {
    FCommon.WarningMessage(Tr("Available from version:") + trel.ChooseVersion("4.0K, 5.0K"));
    return false;
  }
  if (!trel.CanDetectIgnitionSequence()) {
    // The value shown is fixed: StrFormat(" [%.02f].", 0.0) gives " [0.00].".
    FCommon.InformationMessage(Tr("Ignition sequence can only be detected on petrol") + ".\n" +
                               Tr("All petrol time readings must be greather than") +
                               StrFormat(" [%.02f].", 0.0));
    return false;
  }
  TLongOperation frame(FLogic, "ActConfigDetectIgnitionSeqExecute");
  // The strategies configuration is read back whether or not the action succeeded; ok is returned
  // afterwards.
  const bool ok = trel.DoAction(doACT_APP_detectIgnitionSequence);
  trel.ReadConfiguration({snAppStrategies});
  return ok;
}

bool TController::DetermineCamshaftDivider() {
  if (!FLogic.AuthorizedAction()) return Beep(), false;
  if (!FCommon.WarrantyYesNoQuestion(Tr("Determine RPM divider?"))) return false;
  TModuleTrel& trel = FModules.ModuleTrel();
  // The RPM comes from the formatted text of the UI variable. Zero and negative values are refused
  // before anything is written.
  const int rpm =
      TCommon::StringToInt(trel.UIStateTrel().UIVar(tuLocalCamshaftRpmValue).Formatted());
  if (rpm <= 0) {
    FCommon.WarningMessage(Tr("Incorrect actual RPM value"));
    return false;
  }
  TLongOperation frame(FLogic, "DetermineCamshaftDivider");
  trel.WriteConfiguration({snAppBasic});
  // Clamped to fit 16 bits: 70000 becomes 65535, while 3000 passes unchanged. The basic
  // configuration is written first.
  trel.SetSetRpmFromCamshaft(static_cast<std::uint16_t>(std::min(rpm, 0xFFFF)));
  return trel.DoAction(doACT_APP_determineCamshaftRpmDivider);
}

// Only counters 1 and 2 have an action. Any other value still passes the question and opens the
// long operation, then only beeps and returns false.
bool TController::ClearDebugCounters(int Counter) {
  if (!FLogic.AuthorizedAction()) return Beep(), false;
  if (!FCommon.WarrantyYesNoQuestion(Tr("Clear debug counters?") + StrFormat(" [%d]", Counter)))
    return false;
  TLongOperation frame(FLogic, "ClearDebugCounters");
  if (Counter == 1) return FModules.ModuleTrel().DoAction(doACT_APP_clearDebugCounters1);
  if (Counter == 2) return FModules.ModuleTrel().DoAction(doACT_APP_clearDebugCounters2);
  Beep();
  return false;
}

void TController::ShowAutoConfigDriveGasInjFromRpmInfo() {
  FCommon.WarningMessage(TEngineConfiguration::MergeModeInfo());
}

// keys is false only when ModelActions is false and FuelAction is true. Then Esc and Return leave
// the read/write actions and Space goes to the fuel action. With both false, keys is true: the
// read/write actions keep their keys but are disabled.
void TController::EnableHiddenModelActions(bool ModelActions, bool FuelAction) {
  const bool keys = ModelActions || !FuelAction;
  TAction& read = Action("ActHiddenModelManualRead");
  TAction& write = Action("ActHiddenModelManualWrite");
  read.SetShortcut(keys ? "Esc" : "");
  write.SetShortcut(keys ? "Return" : "");
  read.SetEnabled(keys && ModelActions);
  write.SetEnabled(keys && ModelActions);
  TAction& fuel = Action("ActHiddenSwitchFuel");
  fuel.SetShortcut(FuelAction ? "Space" : "");
  fuel.SetEnabled(FuelAction);
}

void TController::WireCalibrationActions() {
  On("ActCalibrationSetModel", [this] { CalibrationSetModel(true); });
  On("ActCalibrationClearMapGas", [this] { CalibrationClearMapGas(true); });
  On("ActCalibrationClearMapPetrol", [this] { CalibrationClearMapPetrol(true); });
  On("ActCalibrationAbortAutoVerify", [this] { CalibrationAbortAutoVerify(); });
  On("ActConfigDetectIgnitionSeq", [this] { ConfigDetectIgnitionSeq(); });
  On("ActShowDebugUI", [this] { UpdateUIReadingsPanel(); });
  // Unchecked clears the option bit and returns. Checked sets the bit and also turns
  // ActShowDebugUI on, refreshing the readings panel only if that action was off.
  On("ActGetCyclicLinPanelInfo", [this] {
    const TThreadOptions option = ThreadOption(optLinPanelInfo);
    if (!Action("ActGetCyclicLinPanelInfo").Checked()) {
      FManager.SetThreadOptions(FManager.ThreadOptions() & ~option);
      return;
    }
    FManager.SetThreadOptions(FManager.ThreadOptions() | option);
    if (!Action("ActShowDebugUI").Checked()) {
      Action("ActShowDebugUI").SetChecked(true);
      UpdateUIReadingsPanel();
    }
  });
  // Either failed check, authorization or a release older than "J", ends with a beep and no device
  // action.
  On("ActGetLinPanelInfo", [this] {
    if (!FLogic.AuthorizedAction() || !FModules.ModuleTrel().CheckMinReleaseVersion("J"))
      return Beep();
    TLongOperation frame(FLogic, "ActGetLinPanelInfoExecute");
    FModules.ModuleTrel().DoAction(doACT_APP_panelRGB_getInfo);
  });
}

}  // namespace trel
