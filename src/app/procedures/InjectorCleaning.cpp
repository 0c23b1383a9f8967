/*
 * Runs the injector cleaning as timer steps whose position is kept in the module's
 * LocalCleaningGasInjWorkState variable. SetActive arms the timer at the start step or asks for
 * the stop step; each Tick checks authorisation, runs Step inside a TLongOperation, the manager's
 * atomic section and switched-off change monitoring, and returns the interval Step chose. Step
 * switches emulators and the valve through the workshop outputs and keeps the first failure in
 * FProblem. The cylinder selection and both intervals are read by Step on every cycle.
 */
#include "app/procedures/InjectorCleaning.h"

#include <algorithm>
#include <mutex>

#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "app/procedures/WorkshopOutputs.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/GlobalUIState.h"

namespace trel {

namespace {

// The procedure's own writes to the user-interface state are no changes
// of the fitter's: the change monitoring is off meanwhile, and afterwards
// the state counts as unmodified, however the step ends.
class TUnmonitoredStep {
 public:
  explicit TUnmonitoredStep(TGlobalUIState& State) : FState(State) {
    FState.SetMonitorChanges(false);
  }
  // Runs on every exit of the step, so even a failed step leaves the state unmodified and
  // monitoring back on.
  ~TUnmonitoredStep() {
    FState.SetModified(false);
    FState.SetMonitorChanges(true);
  }
  TUnmonitoredStep(const TUnmonitoredStep&) = delete;
  TUnmonitoredStep& operator=(const TUnmonitoredStep&) = delete;

 private:
  TGlobalUIState& FState;
};

}  // namespace

TInjectorCleaning::TInjectorCleaning(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TInjectorCleaning::Module() const { return FLogic.Modules().ModuleTrel(); }

int TInjectorCleaning::Cylinders() const {
  // Held within 0..8, so Step's cylinder index never reaches past FSelected.
  return std::clamp(Module().UIStateTrel().Var(tvConfigCylindersCount).IntValue(), 0,
                    kCleaningCylinders);
}

bool TInjectorCleaning::Active() const {
  return Module().UIStateTrel().UIVar(tuLocalActiveCleaningGasInjectors).IntValue() != 0;
}

int TInjectorCleaning::State() const {
  return Module().UIStateTrel().UIVar(tuLocalCleaningGasInjWorkState).IntValue();
}

void TInjectorCleaning::SetState(int Value) {
  Module().UIStateTrel().UIVar(tuLocalCleaningGasInjWorkState).SetIntValue(Value);
}

void TInjectorCleaning::SetActiveVar(bool Value) {
  TVariable& active = Module().UIStateTrel().UIVar(tuLocalActiveCleaningGasInjectors);
  // Writes only when the value differs.
  if ((active.IntValue() != 0) != Value) active.SetIntValue(Value ? 1 : 0);
}

void TInjectorCleaning::SetActive(bool Active) {
  if (!Active) {
    // The stop switches outputs, so it is a step of the timer like the others.
    SetActiveVar(false);
    // Without a running timer the work state is left as it is and only the variable is cleared.
    if (FTimerOn) SetState(kCleaningStateStop);
    return;
  }
  if (!FLogic.AuthorizedAction()) {
    SetActiveVar(false);
    FTimerOn = false;
    return;
  }
  SetActiveVar(true);
  // The start step keeps this interval, so the step after it follows 250 ms later.
  FInterval = kCleaningStartInterval;
  SetState(kCleaningStateStart);
  FTimerOn = true;
}

std::optional<int> TInjectorCleaning::Tick() {
  if (!FTimerOn) return std::nullopt;
  // Checked before every step; once lost, the timer stops and Active is cleared without the stop
  // step.
  if (!FLogic.AuthorizedAction()) {
    FTimerOn = false;
    SetActiveVar(false);
    if (FLogic.OnBeep) FLogic.OnBeep();
    return std::nullopt;
  }
  {
    // Destroyed in reverse order, so monitoring is back on before the atomic section's lock is
    // released.
    const TLongOperation operation(FLogic, "CleaningGasInjectors");
    const std::lock_guard lock(FLogic.Manager().AtomicSection());
    const TUnmonitoredStep unmonitored(FLogic.UIState());
    Step();
  }
  // The stop step turned the timer off, so its tick returns nothing.
  if (!FTimerOn) return std::nullopt;
  return FInterval;
}

void TInjectorCleaning::Step() {
  FProblem.clear();
  TUIStateTrel& state = Module().UIStateTrel();
  const int s = State();
  // A run: start (all on petrol, state -1, pressure baseline); -1 keeps petrol and goes to 0; each
  // state s below Cylinders() gives cylinder s gas alone if ticked; the state after the last
  // cylinder checks the valve and waits the cycle delay before 0 again.
  if (s == kCleaningStateStart) {
    SendMask(kAllEmulatorsOnPetrol);
    SetState(kCleaningStateRunning);
    FStartPsys = state.Var(tvRealPsys).DoubleValue();
  } else if (s == kCleaningStateStop) {
    SendMask(kAllEmulatorsOnGas);
    // In system state 5 the ECU runs on gas: the valve stays open.
    SendValve(state.Var(tvRealSystemState).IntValue() != kCleaningSystemStateValveOpen);
    SetState(kCleaningStateRunning);
    FTimerOn = false;
  } else if (s < Cylinders()) {
    FInterval = FCylTime;
    // State -1 has no cylinder, so that step keeps all on petrol for one cylinder time.
    const bool ticked = s >= 0 && FSelected[static_cast<std::size_t>(s)];
    SetState(s + 1);
    SendMask(ticked ? static_cast<std::uint8_t>(1u << s) : kAllEmulatorsOnPetrol);
  } else {
    // Every cylinder had its turn: the gas line is refilled when the
    // pressure has fallen, and all stay on petrol for the cycle delay.
    FInterval = FCycleDelay;
    // E.g. started at 2.0 bar and now at 1.5, below 1.6: Flag is false, so SetValve gets true.
    SendValve(!(state.Var(tvRealPsys).DoubleValue() < FStartPsys - kCleaningPsysDrop));
    SetState(0);
    SendMask(kAllEmulatorsOnPetrol);
  }
}

void TInjectorCleaning::SendMask(std::uint8_t Mask) {
  TWorkshopOutputs& outputs = FLogic.WorkshopOutputs();
  // Only the first failure of a step is kept; Step cleared it at the beginning.
  if (!outputs.SetEmulatorMask(Mask) && FProblem.empty()) FProblem = outputs.Problem();
}

void TInjectorCleaning::SendValve(bool Flag) {
  TWorkshopOutputs& outputs = FLogic.WorkshopOutputs();
  // SetValve takes the inverse of Flag.
  if (!outputs.SetValve(!Flag) && FProblem.empty()) FProblem = outputs.Problem();
}

// --- Cylinders.

void TInjectorCleaning::SetCylinderSelected(int Cylinder, bool Selected) {
  if (Cylinder < 1 || Cylinder > kCleaningCylinders) return;
  FSelected[static_cast<std::size_t>(Cylinder - 1)] = Selected;
}

bool TInjectorCleaning::CylinderSelected(int Cylinder) const {
  return Cylinder >= 1 && Cylinder <= kCleaningCylinders &&
         FSelected[static_cast<std::size_t>(Cylinder - 1)];
}

bool TInjectorCleaning::CylinderVisible(int Cylinder) const {
  return Cylinder >= 1 && Cylinder <= Cylinders();
}

void TInjectorCleaning::CheckAll() {
  // Cylinders beyond the configured count are cleared.
  for (int c = 1; c <= kCleaningCylinders; ++c) SetCylinderSelected(c, CylinderVisible(c));
}

void TInjectorCleaning::UncheckAll() { FSelected.fill(false); }

// --- Track bars.

void TInjectorCleaning::SetCylTime(int Ms) {
  FCylTime = std::clamp(Ms, kCleaningCylTimeMin, kCleaningCylTimeMax);
}

void TInjectorCleaning::SetCycleDelay(int Ms) {
  FCycleDelay = std::clamp(Ms, kCleaningCycleDelayMin, kCleaningCycleDelayMax);
}

std::string TInjectorCleaning::IntervalText(int Ms) {
  return StrFormat("%.1f [%s]", Ms / 1000.0, Tr("s"));
}

}  // namespace trel
