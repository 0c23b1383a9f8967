/*
 * Turns the gas ECU module's user-interface state into indicator views and counter labels for the
 * installation tests page, and passes the page's clicks on to the logic, which switches the valve
 * and the emulators. Every view method reads live values, so the page can redraw from them at any
 * time. When no compatible module is present, the indicators are disabled and dashed. Counter
 * resets and the emergency-start limit depend on the logic's authorisation and beep when refused.
 * Device transfers run as a long operation under the manager's atomic section.
 */
#include "app/pages/InstallationTests.h"

#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {

// The highest emergency-start limit the arrows may reach; the lowest is 0.
constexpr int kMaxEmergencyStartsLimit = 255;

// Ties a counter to the caption of its question and to the ECU action that clears it.
struct TCounterRow {
  TEcuCounter Counter;
  const char* Caption;  // of the question
  TDoActionTrel Action;
};

// clang-format off
constexpr TCounterRow kCounterRows[] = {
    {TEcuCounter::EmergencyStarts, TrNoop("Emergency starts"), doACT_APP_clearNumberOfEmergencyStarts},
    {TEcuCounter::HighestTempPCB,  TrNoop("ECU temperature"),  doACT_APP_clearRealHighestTempPCBerature},
    {TEcuCounter::Resets,          TrNoop("Number of resets"), doACT_APP_clearNumberOfResets},
};
// clang-format on

const TCounterRow& CounterRow(TEcuCounter Counter) {
  // A linear search; a counter with no row falls back to the first row.
  for (const TCounterRow& row : kCounterRows)
    if (row.Counter == Counter) return row;
  return kCounterRows[0];
}

}  // namespace

TInstallationTests::TInstallationTests(TLogic& Logic, TCommon& Common)
    : FLogic(Logic), FCommon(Common) {}

TModuleTrel& TInstallationTests::Module() const { return FLogic.Modules().ModuleTrel(); }

// Connected here means a compatible module, not merely a link.
bool TInstallationTests::Connected() const { return Module().ModuleCompatible(); }

void TInstallationTests::Beep() const {
  // OnBeep is optional; without a handler nothing sounds.
  if (FLogic.OnBeep) FLogic.OnBeep();
}

// --- Outputs.

TOutputIndicatorView TInstallationTests::ValveIndicator() const {
  TOutputIndicatorView view;
  // Without a compatible module the indicator stays disabled, with a dashed caption and the
  // default colours.
  if (!Connected()) {
    view.Caption = "---";
    return view;
  }
  view.Enabled = true;
  // A pin value below 1 counts as closed; 1 and above counts as open.
  if (Module().UIStateTrel().Var(tvRealValvePin).IntValue() < 1) {
    view.Caption = Tr("Valve CLOSED");
    view.Hint = Tr("Valve power PLUS is OFF");
    view.Color = kIndicatorOlive;
    view.TextColor = kIndicatorWhite;
  } else {
    view.Caption = Tr("Valve OPEN");
    view.Hint = Tr("Valve power PLUS is ON");
    view.Color = kIndicatorYellow;
    view.TextColor = kIndicatorBlack;
  }
  return view;
}

TOutputIndicatorView TInstallationTests::EmulatorIndicator(int Cylinder) const {
  TOutputIndicatorView view;
  // Cylinders outside 1..8 are hidden outright.
  if (Cylinder < 1 || Cylinder > kInstallationTestCylinders) {
    view.Visible = false;
    return view;
  }
  TUIStateTrel& state = Module().UIStateTrel();
  // Visibility follows the configured cylinder count even while disconnected: with 4 cylinders,
  // indicators 5 to 8 are hidden.
  view.Visible = Cylinder <= state.Var(tvConfigCylindersCount).IntValue();
  const std::string number = StrFormat("%d", Cylinder);
  if (!Connected()) {
    view.Caption = number + ": ---";
    return view;
  }
  view.Enabled = true;
  const std::string prefix = StrFormat("%d: ", Cylinder);
  // The mask is read one element per cylinder, zero-based, so cylinder 1 reads element 0; a
  // non-zero value means gas.
  if (state.UIVar(tuRealEmulatorMask, static_cast<std::size_t>(Cylinder - 1)).IntValue() != 0) {
    view.Caption = number + Tr(": Gas");
    view.Hint = prefix + Tr("Click to switch to PETROL");
    view.Color = kIndicatorGreen;
    view.TextColor = kIndicatorBlack;
  } else {
    view.Caption = number + Tr(": Petrol");
    view.Hint = prefix + Tr("Click to switch to GAS");
    view.Color = kIndicatorRed;
    view.TextColor = kIndicatorWhite;
  }
  return view;
}

std::array<TOutputIndicatorView, kInstallationTestCylinders>
TInstallationTests::EmulatorIndicators() const {
  std::array<TOutputIndicatorView, kInstallationTestCylinders> views;
  for (int c = 1; c <= kInstallationTestCylinders; ++c)
    views[static_cast<std::size_t>(c - 1)] = EmulatorIndicator(c);
  return views;
}

bool TInstallationTests::ValveClicked() {
  // The flag tells that the valve is open now: the controller toggles it.
  return FLogic.SetGasValveState(Module().UIStateTrel().Var(tvRealValvePin).IntValue() > 0);
}

bool TInstallationTests::EmulatorClicked(int Cylinder) {
  return FLogic.SetGasEmulatorState(Cylinder);
}

bool TInstallationTests::SwitchAllEmulators(bool AllGas) {
  return FLogic.SetAllGasEmulatorState(AllGas);
}

// --- Counters.

TEcuCountersView TInstallationTests::Counters() const {
  TUIStateTrel& state = Module().UIStateTrel();
  TEcuCountersView view;
  view.EmergencyStarts = StrFormat("%d", state.Var(tvRealNumOfEmergencyStarts).IntValue());
  view.HighestTempPCB =
      StrFormat("%.1f ", state.Var(tvRealHighestTempPCB).DoubleValue()) + Tr("[C.deg]");
  view.Resets = StrFormat("%d", state.Var(tvRealNumOfResets).IntValue());
  return view;
}

bool TInstallationTests::ResetCounter(TEcuCounter Counter) {
  // Authorisation is checked before the question, so an unauthorised user is never asked.
  if (!FLogic.AuthorizedAction()) {
    Beep();
    return false;
  }
  const TCounterRow& row = CounterRow(Counter);
  // Answering No returns false without a beep and leaves the counter untouched.
  if (!FCommon.WarrantyYesNoQuestion(Tr(kResetCounterQuestion), Tr(row.Caption))) return false;
  const TLongOperation operation(FLogic, "ResetCounter");
  // The lock is taken only after a Yes, so the question never holds the manager's atomic section.
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Module().DoAction(row.Action);
}

bool TInstallationTests::StepMaxEmergencyStarts(bool Up, bool Shift) {
  // Only the standard authorisation is needed here.
  if (!FLogic.AuthorizedStandardAction()) {
    Beep();
    return false;
  }
  TVariable& limit = Module().UIStateTrel().Var(tvMaxEmergencyStarts);
  const int step = Shift ? 5 : 1;
  const int value = limit.IntValue() + (Up ? step : -step);
  // Results out of range are refused, not clamped. For example, 253 stepped up with Shift gives
  // 258 and leaves 253; 2 stepped down with Shift gives -3 and leaves 2.
  if (value < 0 || value > kMaxEmergencyStartsLimit) return false;
  limit.SetIntValue(value);
  return true;
}

// --- Page protocol.

bool TInstallationTests::SettingsAction(TSettingsButton Button, bool Perform) {
  // Any other button is refused, even as a query.
  if (Button != sbRead && Button != sbWrite && Button != sbStandard) return false;
  if (!Perform) return true;
  const TSectionNames sections{snAppDiagnTests};
  if (Button == sbStandard) {
    // Standard runs without the device lock and without a long operation.
    FLogic.SetStandardSettings(sections);
    return true;
  }
  const TLongOperation operation(FLogic, "TPageDiagnosticOtherTests.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // Write copies the user-interface values into the device state first; without this step the
  // command would send the previous device values.
  if (Button == sbWrite) {
    // The command takes its values from the device state.
    FLogic.Modules().CopySectionsToDevState(sections, vcopyWriteOnly);
    return Module().WriteDiagnosticParams(sections);
  }
  // A failed read leaves the user-interface state as it was, because the copy back runs only on
  // success.
  if (!Module().ReadDiagnosticParams(sections)) return false;
  FLogic.Modules().CopySectionsFromDevState(sections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
  return true;
}

void TInstallationTests::UpdateUI(bool PageActive) {
  // Refreshes only the diagnostic tests section, and only while the page is active, using both the
  // read-only and the write-only copy options.
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState({snAppDiagnTests},
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

TReleaseGate TInstallationTests::MaxEmergencyStartsGate() const {
  return FLogic.GasEcuReleaseGate("J", "J");
}

}  // namespace trel
