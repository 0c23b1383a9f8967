/*
 * Answers the auto-setup page's questions by asking the logic and the gas ECU module it holds,
 * which Module() fetches afresh on every call. Most checks read the module's UI state and
 * connection; StartMode, ContinueMode and AbortAutoVerify beep through the logic whenever they
 * refuse. SettingsAction and AbortAutoVerify talk to the ECU inside a long operation while holding
 * the manager's atomic section. DialogHost hands the progress dialog callbacks that reach back
 * into the same logic and common objects.
 */
#include "app/pages/AutoSetupPage.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/GasInjectors.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

// The configuration sections the page's Read and Write buttons transfer.
const TSectionNames kPageSettings{snAppBasic, snAppStrategies};
// Milliseconds waited after stopping verification before its results are read back.
constexpr int kSettleMs = 100;
// The panel's LEDs that say the ECU runs on gas or is switching to it.
constexpr int kGasPanelBits = 2 | 4 | 8 | 16;
// Values of tvRealSystemState that AutoVerifyOnMap compares against.
constexpr int kSystemStateGas = 5, kSystemStateSwitching = 3;

}  // namespace

TAutoSetupPage::TAutoSetupPage(TLogic& Logic, TCommon& Common) : FLogic(Logic), FCommon(Common) {}

TModuleTrel& TAutoSetupPage::Module() const { return FLogic.Modules().ModuleTrel(); }

// Both must hold: the manager has a connection and the module on it is compatible.
bool TAutoSetupPage::Connected() const {
  return FLogic.Manager().Connected() && Module().ModuleCompatible();
}

void TAutoSetupPage::Beep() const {
  if (FLogic.OnBeep) FLogic.OnBeep();
}

// The procedure is chosen from the two boxes first, then refused (with a beep) when the action is
// not authorised, a dialog of the procedure is already open, or the boxes ask for nothing.
TAutoSetupType TAutoSetupPage::StartMode(bool AutoConfig, bool AutoCalibration,
                                         bool DialogOpen) const {
  const TAutoSetupType mode = TAutoSetupProcedure::StartMode(AutoConfig, AutoCalibration);
  if (!FLogic.AuthorizedAction() || DialogOpen || mode == astNone) {
    Beep();
    return astNone;
  }
  return mode;
}

// The procedure to continue is derived from the work type the ECU reports; a beep tells the user
// when there is none.
TAutoSetupType TAutoSetupPage::ContinueMode() const {
  const TAutoSetupType mode = TAutoSetupProcedure::ContinueMode(
      Module().UIStateTrel().Var(tvRealSystemWorkType).IntValue());
  if (mode == astNone) Beep();
  return mode;
}

// Every other parameter keeps the page's value; the offset arrives in tenths, so 15 becomes 1.5.
TAutoCalibrationParams TAutoSetupPage::Params(int OffsetTenths, bool AllCylinders,
                                              bool Mazda) const {
  TAutoCalibrationParams params = PageAutoCalibrationParams(Module());
  params.InitialOffset = OffsetTenths / 10.0;
  params.OptionAllCylinders = AllCylinders;
  params.OptionMazdaCar = Mazda;
  return params;
}

// The inverse of Params' scaling, rounded half away from zero: an offset of 1.25 gives 12.5 and
// then 13.
int TAutoSetupPage::DefaultOffsetTenths() const {
  return static_cast<int>(std::lround(10 * PageAutoCalibrationParams(Module()).InitialOffset));
}

// Standard does not apply to this page. With Perform false, true only says that Read and Write do.
bool TAutoSetupPage::SettingsAction(TSettingsButton Button, bool Perform) {
  if (Button == sbStandard) return false;
  if (!Perform) return true;
  // The long operation is built before the lock, so it is destroyed after the lock is released.
  const TLongOperation operation(FLogic, "TPageAutoSetup.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // The && stops at the first failure: a failed write skips the next-inspection action, and a
  // failed read skips the change list.
  if (Button == sbWrite)
    return Module().WriteConfiguration(kPageSettings) &&
           Module().DoAction(doACT_APP_setNextInspection);
  return Module().ReadConfiguration(kPageSettings) && Module().GetChangesList();
}

TReleaseGate TAutoSetupPage::CalibrationMazdaGate() const {
  return FLogic.GasEcuReleaseGate("B", "B");
}
TReleaseGate TAutoSetupPage::NextInspectionGate() const {
  return FLogic.GasEcuReleaseGate("B", "B");
}
TReleaseGate TAutoSetupPage::EngineMazdaGate() const { return FLogic.GasEcuReleaseGate("C", "C"); }
TReleaseGate TAutoSetupPage::StartStopGate() const { return FLogic.GasEcuReleaseGate("F", "F"); }

bool TAutoSetupPage::CalibrationMazdaVisible() const {
  return Connected() && !Module().CheckMinReleaseVersion("C");
}

TStartStopLight TAutoSetupPage::StartStopLight() const {
  // A dash, not red, while no compatible module is connected.
  if (!Connected()) return {"-", false};
  // Any value above zero counts as active and lights the lamp red with the text "1".
  const bool active = Module().UIStateTrel().UIVar(tuRealStartStopActive).IntValue() > 0;
  return {active ? "1" : "0", active};
}

std::vector<int> TAutoSetupPage::NextInspectionDistances() {
  // 0 stands for "Disabled".
  return {0, 1000, 2000, 5000, 7000, 10000, 15000, 20000, 25000, 30000};
}

TAutoSetupHost TAutoSetupPage::DialogHost(
    std::function<void(TTaskbarProgress, int, int)> Taskbar) const {
  // The lambdas capture these references, not the page, so the host stays usable while the logic
  // and common objects live.
  TLogic& logic = FLogic;
  TCommon& common = FCommon;
  TAutoSetupHost host;
  host.Beep = [&logic] {
    if (logic.OnBeep) logic.OnBeep();
  };
  host.Confirm = [&common](const std::string& Text) { return common.YesNoQuestion(Text); };
  host.Wait = [&common](int Ms) { common.Sleep(Ms); };
  // The stop and restore hooks come from one call, registered under the dialog's name.
  auto timers = logic.TimerHooks("TDlgAutoSetup");
  host.StopTimers = timers.Stop;
  host.RestoreTimers = timers.Restore;
  host.ForceRefreshUI = [&logic] { logic.ForceRefreshUI(); };
  host.SetShortExit = [&logic](bool Value) { logic.Manager().SetTimerThreadShortExit(Value); };
  host.RequestCommunicationRefresh = [&logic] { logic.Manager().RequestCommunicationRefresh(); };
  host.MonitorChanges = [&logic](bool On) { logic.UIState().SetMonitorChanges(On); };
  // May be null, which is the default argument.
  host.Taskbar = std::move(Taskbar);
  return host;
}

// True only for a compatible module with auto-verification enabled and an idle point ready.
bool TAutoSetupPage::AutoVerifyOnModel() const {
  const TUIStateTrel& state = Module().UIStateTrel();
  return Module().ModuleCompatible() && state.UIVar(tuOptionAutoVerifyEnabled).IntValue() != 0 &&
         state.Var(tvIdlePointIsReady).IntValue() > 0;
}

bool TAutoSetupPage::AutoVerifyOnMap() const {
  if (!AutoVerifyOnModel()) return false;
  const TUIStateTrel& state = Module().UIStateTrel();
  // In the gas state the panel is shown outright; while switching it needs no malfunction and at
  // least one of the gas LEDs.
  const int system = state.Var(tvRealSystemState).IntValue();
  if (system == kSystemStateGas) return true;
  // For example panel outputs of 1 give 1 & 30 == 0 and false; outputs of 4 give true.
  return system == kSystemStateSwitching && state.UIVar(tuRealMalfunction).IntValue() == 0 &&
         (state.Var(tvRealPanelOutputs).IntValue() & kGasPanelBits) != 0;
}

std::string TAutoSetupPage::AutoVerifyMessage() const {
  return Module().PrepareAutoVerifyMessage();
}

// The checks run in order (authorisation, then the warranty question) before anything is sent to
// the ECU.
bool TAutoSetupPage::AbortAutoVerify() {
  if (!FLogic.AuthorizedAction()) {
    Beep();
    return false;
  }
  if (!FCommon.WarrantyYesNoQuestion(Tr("Abort Auto-Setup verification?"))) return false;
  const TLongOperation operation(FLogic, "AbortAutoVerify");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // When the stop action fails, nothing is read; the result is true only when both the stop and
  // the read succeed.
  if (!Module().DoAction(doACT_APP_autoVerification_STOP)) return false;
  // Waits kSettleMs while the lock is still held, so nothing else reaches the ECU between the stop
  // and the read.
  FCommon.Sleep(kSettleMs);
  return Module().ReadParametersAfterAutoVerify();
}

}  // namespace trel
