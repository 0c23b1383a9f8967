#include "core/Procedures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Layouts.h"

namespace trel::sim {

namespace {

using W = TPhaseWait;

// clang-format off
constexpr TPhase SetupPhaseTable[] = {
    {0, 2, W::None},           // preparing
    {1, 3, W::None},           // checking injectors count
    {2, 2, W::WarmReducer},    // reducer temperature
    {3, 3, W::EngineRunning},  // checking RPM
    {4, 4, W::None},           // waiting for idle
    {5, 3, W::None},           // checking injection system type
    {6, 2, W::None},           // preparing auto-calibration (with calibration only)
};

constexpr TPhase CalibrationPhaseTable[] = {
    {0,  2, W::None},           // initializing
    {1,  3, W::None},           // waiting for complete switch to petrol
    {2,  2, W::None},           // checking errors
    {3,  3, W::None},           // checking gas injectors connection
    {4,  1, W::WarmReducer},    // reducer temperature
    {5,  5, W::EngineRunning},  // setting idle model point
    {6,  5, W::None},           // stabilization of time on petrol
    {7,  5, W::None},           // waiting for stable time on petrol
    {8,  3, W::None},           // switching to gas
    {9,  4, W::None},           // waiting for complete switch to gas
    {10, 5, W::None},           // stabilization of time on gas
    {11, 5, W::None},           // waiting for stable time on gas
    {12, 6, W::None},           // making model corrections
    {13, 3, W::None},           // checking nozzles size
    {14, 2, W::None},           // checking conditions for next step
    {15, 3, W::None},           // checking petrol time differences
    {16, 3, W::None},           // switching to petrol after model modification
};
// clang-format on

// Where a calibration that is told to fail gives up: the state whose check
// finds the fault.
struct TFailurePoint {
  uint8_t Status, State;
};
constexpr TFailurePoint CalibrationFailurePoints[] = {
    {status::Error, calibration::CheckingErrors},
    {status::NozzlesTooBig, calibration::NozzlesSize},
    {status::NozzlesTooSmall, calibration::NozzlesSize},
    {status::GasPressureTooLow, calibration::WaitingForGas},
    {status::InvalidVacuum, calibration::IdlePoint},
};

constexpr double RunningRpm = 500;
constexpr uint8_t AutoVerifyEnabledBit = 0x02;  // of ModelBitOptions
constexpr double VerifyRicher = 1.02;           // what a verification does to the gas times

// The gas time a fresh calibration gives for a petrol time.
constexpr double GasSlope = 1.08;
constexpr double MaxOffsetMs = 10;
constexpr double ModelTbMs[] = {0, 2, 3, 4, 6, 8, 10, 12, 15, 20};

// Model block: idle Tb words, idle Tg words, fifteen Tb words, fifteen Tg.
constexpr uint16_t ModelIdleTb = 0, ModelIdleTg = 4, ModelTb = 8, ModelTg = 38;
constexpr int ModelPoints = 15;

double Sum(std::span<const TPhase> phases) {
  double total = 0;
  for (const auto& p : phases) total += p.Seconds;
  return total;
}

const TField& Field(std::span<const TField> fields, std::string_view name) {
  return *FindField(fields, name);
}
}  // namespace

std::span<const TPhase> TProcedures::SetupPhases() { return SetupPhaseTable; }
std::span<const TPhase> TProcedures::CalibrationPhases() { return CalibrationPhaseTable; }

TProcedures::TProcedures(TByteStore& store, TEngine& engine, TRaiseFlag raiseFlag)
    : FStore(store), FEngine(engine), FRaiseFlag(std::move(raiseFlag)) {}

// ---------------------------------------------------------------- actions

bool TProcedures::Action(uint8_t code, std::span<const uint8_t> params, bool otherBusy) {
  const bool busy = otherBusy || FWorkType != work::Normal;
  switch (code) {
    case 1:
      if (!busy) {
        TakeCalibrationParams(params);
        FWorkType = work::Calibration;
        StartCalibrationRun();
      }
      return true;
    case 3:
    case 33:
      if (!busy) {
        if (code == 33) TakeCalibrationParams(params);
        StartSetup(code == 33);
      }
      return true;
    case 5:
      if (!busy && !Verifying()) {
        FVerifyLeft = VerificationSeconds;
        SetModelOption(AutoVerifyEnabledBit, true);
      }
      return true;
    case 2:  // stops the combined procedure too: its calibration cannot go on alone
      if (FWorkType == work::Calibration || FWorkType == work::SetupWithCalibration) Abort();
      return true;
    case 4:
      if (FWorkType == work::Setup || FWorkType == work::SetupWithCalibration) Abort();
      return true;
    case 6:
      if (Verifying()) EndVerification(false);
      return true;
    default:
      return false;
  }
}

void TProcedures::TakeCalibrationParams(std::span<const uint8_t> params) {
  // Offset and minimal injection time in ticks, options between them.
  const uint32_t offset = params.size() >= 2 ? uint32_t(params[0] << 8 | params[1]) : 0;
  FOffsetMs = std::clamp(offset / TicksPerMs, 0.0, MaxOffsetMs);
}

void TProcedures::StartSetup(bool withCalibration) {
  if (Verifying()) EndVerification(false);
  FWorkType = withCalibration ? work::SetupWithCalibration : work::Setup;
  FSetupLastPhase = withCalibration ? setup::PreparingCalibration : setup::CheckingInjection;
  FSetup = TRun{};
  FSetup.MaxStep = SetupMaxStep();
  FSetup.Total = Sum(SetupPhases().first(FSetupLastPhase + 1));
  FSetup.Running = true;
  if (withCalibration) FCalibration = TRun{};
}

void TProcedures::StartCalibrationRun() {
  if (Verifying()) EndVerification(false);
  FCalibration = TRun{};
  FCalibration.MaxStep = CalibrationMaxStep();
  FCalibration.Total = Sum(CalibrationPhases());
  FCalibration.Running = true;
  FPetrolForcedBefore = FEngine.PetrolForced();
}

// A stop leaves the procedure aborted, without a result and without
// touching the model; what auto-setup had already written stays.
void TProcedures::Abort() {
  if (FSetup.Running || FWorkType == work::SetupWithCalibration) {
    FSetup.State = setup::Aborted;
    FSetup.Status = status::Waiting;
    FSetup.Running = false;
  }
  if (FCalibration.Running) {
    FCalibration.State = calibration::Aborted;
    FCalibration.Status = status::Waiting;
    FCalibration.Running = false;
    GiveEngineBack();
  }
  FWorkType = work::Normal;
}

void TProcedures::GiveEngineBack() {
  if (!FPetrolForcedBefore) FEngine.RequestGas(false);
}

// ---------------------------------------------------------------- time

void TProcedures::Advance(double seconds) {
  double left = seconds * FSpeed;
  StepVerification(left);
  if (FSetup.Running) {
    while (FSetup.Running && Spend(FSetup, SetupPhases(), left)) SetupPhaseEnded();
  }
  if (FCalibration.Running) {
    while (FCalibration.Running && Spend(FCalibration, CalibrationPhases(), left))
      CalibrationPhaseEnded();
  }
}

bool TProcedures::Spend(TRun& run, std::span<const TPhase> phases, double& left) {
  const TPhase& phase = phases[run.Phase];
  const double need = std::max(0.0, phase.Seconds - run.Elapsed);
  if (left >= need) {
    run.Elapsed = phase.Seconds;
    left -= need;
  } else {
    run.Elapsed += left;
    left = 0;
  }
  const bool ended = run.Elapsed >= phase.Seconds && PhaseReady(phase);
  if (!ended) left = 0;  // waiting uses up the time
  const double done = run.Done + std::min(run.Elapsed, phase.Seconds);
  run.Step = run.Total > 0
                 ? static_cast<uint16_t>(std::floor(run.MaxStep * std::min(1.0, done / run.Total)))
                 : 0;
  return ended;
}

bool TProcedures::PhaseReady(const TPhase& phase) const {
  switch (phase.Wait) {
    case TPhaseWait::None:
      return true;
    case TPhaseWait::WarmReducer:
      return FEngine.TredC() > WarmReducerC;
    case TPhaseWait::EngineRunning:
      return FEngine.Rpm() > RunningRpm;
  }
  return true;
}

void TProcedures::NextPhase(TRun& run, std::span<const TPhase> phases) {
  run.Done += phases[run.Phase].Seconds;
  ++run.Phase;
  run.Elapsed = 0;
  run.State = phases[run.Phase].State;
}

void TProcedures::SetupPhaseEnded() {
  switch (FSetup.State) {
    case setup::CheckingInjection:
      if (FSetupFailure) {
        FSetup.State = setup::Aborted;
        FSetup.Status = *FSetupFailure;
        FSetupFailure.reset();
        FSetup.Running = false;
        FWorkType = work::Normal;
        return;
      }
      ApplySetupResult();
      if (FWorkType == work::Setup) {
        FSetup.State = setup::Finished;
        FSetup.Status = status::Ok;
        FSetup.Step = FSetup.MaxStep;
        FSetup.Running = false;
        FWorkType = work::Normal;
        return;
      }
      break;
    case setup::PreparingCalibration:
      // The set-up part is done: its steps are full while the calibration
      // counts its own.
      FSetup.State = setup::CalibrationPhase;
      FSetup.Step = FSetup.MaxStep;
      FSetup.Running = false;
      StartCalibrationRun();
      return;
    default:
      break;
  }
  NextPhase(FSetup, SetupPhases());
}

void TProcedures::CalibrationPhaseEnded() {
  const uint8_t state = FCalibration.State;
  for (const auto& point : CalibrationFailurePoints) {
    if (FCalibrationFailure == point.Status && state == point.State) {
      EndInCalibrationError(point.Status);
      return;
    }
  }
  switch (state) {
    case calibration::IdlePoint:
      FIdleTbMs = FEngine.AvgPetrolMs() > 0.5 ? FEngine.AvgPetrolMs() : 3.0;
      FIdleRpm = FEngine.Rpm();
      FIdlePcolBar = FEngine.PcolBar();
      break;
    case calibration::BackToPetrol:
      FinishCalibration();
      return;
    default:
      break;
  }
  NextPhase(FCalibration, CalibrationPhases());
  switch (FCalibration.State) {
    case calibration::SwitchToPetrol:
    case calibration::BackToPetrol:
      FEngine.RequestPetrol();
      break;
    case calibration::SwitchingToGas:
      FEngine.RequestGas(true);
      break;
    default:
      break;
  }
}

void TProcedures::FinishCalibration() {
  WriteCalibratedModel();
  FCalibration.State = calibration::Finished;
  FCalibration.Status = status::Ok;
  FCalibration.Step = FCalibration.MaxStep;
  FCalibration.Running = false;
  if (FWorkType == work::SetupWithCalibration) {
    FSetup.State = setup::Finished;
    FSetup.Status = status::Ok;
  }
  GiveEngineBack();
  FWorkType = work::Normal;
}

// A failed calibration reports why in its status; with auto-setup around
// it, auto-setup ends with its error status.
void TProcedures::EndInCalibrationError(uint8_t why) {
  FCalibrationFailure.reset();
  FCalibration.State = calibration::Error;
  FCalibration.Status = why;
  FCalibration.Running = false;
  if (FWorkType == work::SetupWithCalibration) {
    FSetup.State = setup::Aborted;
    FSetup.Status = status::Error;
  }
  GiveEngineBack();
  FWorkType = work::Normal;
}

// Auto-verification collects while the car runs on gas.
void TProcedures::StepVerification(double seconds) {
  if (!Verifying() || FEngine.State() != TSystemState::Gas) return;
  FVerifyLeft -= seconds;
  if (FVerifyLeft <= 0) EndVerification(true);
}

void TProcedures::EndVerification(bool changeModel) {
  FVerifyLeft = 0;
  SetModelOption(AutoVerifyEnabledBit, false);
  if (!changeModel) return;
  for (int i = 0; i < ModelPoints; ++i) {
    const uint16_t at = static_cast<uint16_t>(ModelTg + 2 * i);
    const uint32_t tg = FStore.Get(code::Model, 0, at, 2);
    if (tg == 0xFFFF ||
        FStore.Get(code::Model, 0, static_cast<uint16_t>(ModelTb + 2 * i), 2) == 0xFFFF)
      break;
    FStore.Set(code::Model, 0, at, 2, std::min<uint32_t>(0xFFFE, std::lround(tg * VerifyRicher)));
  }
  FRaiseFlag("RealAutoVerifyChanged");
}

// ---------------------------------------------------------------- results

void TProcedures::SetModelOption(uint8_t bit, bool on) {
  const TField& options = Field(CalibrationFields(), "ModelBitOptions");
  const uint32_t value = FStore.Get(code::Calibration, options);
  FStore.Set(code::Calibration, options, on ? (value | bit) : (value & ~uint32_t{bit}));
}

// Auto-setup writes what it found on the car into the configuration.
void TProcedures::ApplySetupResult() {
  FStore.Set(code::Config, Field(ConfigurationFields(), "ConfigCylindersCount"), FCar.Cylinders);
  FStore.Set(code::Config, Field(ConfigurationFields(), "ConfigInjectionSystem"),
             FCar.InjectionSystem);
  FStore.Set(code::Readings, Field(ReadingsFields(), "RealFoundInjectionSystem"),
             FCar.InjectionSystem);
  FRaiseFlag("RealConfigurationChanged");
}

// The new model: gas time = offset + slope x petrol time, through the idle
// point measured at idle; every point rises.
void TProcedures::WriteCalibratedModel() {
  auto gas = [&](double tb) { return FOffsetMs + GasSlope * tb; };
  auto& model = FStore.Block(code::Model);
  std::fill(model.begin(), model.end(), 0xFF);
  const double idle[2] = {FIdleTbMs, FIdleTbMs * 1.25};
  for (int i = 0; i < 2; ++i) {
    FStore.Set(code::Model, 0, static_cast<uint16_t>(ModelIdleTb + 2 * i), 2, Ticks(idle[i]));
    FStore.Set(code::Model, 0, static_cast<uint16_t>(ModelIdleTg + 2 * i), 2, Ticks(gas(idle[i])));
  }
  for (size_t i = 0; i < std::size(ModelTbMs); ++i) {
    const auto at = static_cast<uint16_t>(2 * i);
    FStore.Set(code::Model, 0, ModelTb + at, 2, Ticks(ModelTbMs[i]));
    FStore.Set(code::Model, 0, ModelTg + at, 2, Ticks(gas(ModelTbMs[i])));
  }
  auto calibration = [&](std::string_view name, uint32_t raw) {
    FStore.Set(code::Calibration, Field(CalibrationFields(), name), raw);
  };
  calibration("IdlePointTb", Ticks(FIdleTbMs));
  calibration("IdlePointRpm", static_cast<uint32_t>(std::lround(FIdleRpm)));
  calibration("IdlePointPcol",
              static_cast<uint32_t>(std::clamp(std::lround(FIdlePcolBar * 100), 0L, 254L)));
  calibration("IdlePointIsReady", 1);
  FRaiseFlag("RealModelWasAutoChanged");
}

// ---------------------------------------------------------------- report

// The step counts come from the session constants.
uint16_t TProcedures::SetupMaxStep() const {
  return static_cast<uint16_t>(FStore.Get(code::Session, 0, 11, 1));
}
uint16_t TProcedures::CalibrationMaxStep() const {
  return static_cast<uint16_t>(FStore.Get(code::Session, 0, 12, 2));
}

void TProcedures::Report() const {
  auto set = [&](std::string_view name, uint32_t raw) {
    FStore.Set(code::Readings, Field(ReadingsFields(), name), raw);
  };
  set("RealAutoSetupState", FSetup.State);
  set("RealAutoSetupStatus", FSetup.Status);
  set("RealAutoSetupStep", FSetup.Step);
  set("RealCalibrationState", FCalibration.State);
  set("RealCalibrationStatus", FCalibration.Status);
  set("RealCalibrationStep", FCalibration.Step);
  set("RealAutoVerificationState", Verifying() ? 1 : 0);
}

std::string TProcedures::Describe() const {
  auto failure = [](const std::optional<uint8_t>& s) {
    return s ? std::to_string(*s) : std::string("-");
  };
  char line[256];
  std::snprintf(line, sizeof line,
                "worktype %u setup %u status %u step %u/%u calibration %u status %u step %u/%u "
                "verification %s fail setup %s calibration %s speed %g",
                unsigned{FWorkType}, unsigned{FSetup.State}, unsigned{FSetup.Status},
                unsigned{FSetup.Step}, unsigned{SetupMaxStep()}, unsigned{FCalibration.State},
                unsigned{FCalibration.Status}, unsigned{FCalibration.Step},
                unsigned{CalibrationMaxStep()}, Verifying() ? "on" : "off",
                failure(FSetupFailure).c_str(), failure(FCalibrationFailure).c_str(), FSpeed);
  return line;
}

}  // namespace trel::sim
