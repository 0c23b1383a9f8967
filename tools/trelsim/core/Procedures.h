#pragma once
// The ECU's automatic procedures: auto-setup (checks the car and adjusts the
// basic configuration), auto-calibration (builds the model from idle data)
// and the two together, each walking its states over simulated time, and
// auto-verification, which refines the model while the car runs on gas.
//
// A procedure reports its work type, states, statuses and steps in the
// readings; at its end it leaves the work type at 0 and its final state,
// status and step in place until the next one starts.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/ByteStore.h"
#include "core/Engine.h"

namespace trel::sim {

// Work types of the readings that belong to these procedures.
namespace work {
constexpr uint8_t Normal = 0, Calibration = 1, Setup = 2, GasInjTest = 3, SetupWithCalibration = 4;
}

// States and statuses as the ECU reports them.
namespace setup {
constexpr uint8_t Preparing = 0, ReducerWaiting = 2, CheckingRpm = 3, CheckingInjection = 5;
constexpr uint8_t PreparingCalibration = 6, CalibrationPhase = 7, Finished = 8, Aborted = 9;
}  // namespace setup
namespace calibration {
constexpr uint8_t Initializing = 0, SwitchToPetrol = 1, CheckingErrors = 2, ReducerWaiting = 4;
constexpr uint8_t IdlePoint = 5, SwitchingToGas = 8, WaitingForGas = 9, NozzlesSize = 13;
constexpr uint8_t BackToPetrol = 16, Aborted = 17, Finished = 18, Error = 19;
}  // namespace calibration
namespace status {
constexpr uint8_t Waiting = 0, Ok = 1, Error = 2, NozzlesTooBig = 3, NozzlesTooSmall = 4;
constexpr uint8_t GasPressureTooLow = 5, InvalidVacuum = 6;
}  // namespace status

// What a phase waits for besides its own time.
enum class TPhaseWait : uint8_t { None, WarmReducer, EngineRunning };

struct TPhase {
  uint8_t State;
  double Seconds;  // at speed 1
  TPhaseWait Wait;
};

// The car as auto-setup finds it.
struct TCarFacts {
  uint8_t Cylinders = 4;
  uint8_t InjectionSystem = 1;  // 1 sequential, 2 semi-sequential, 3 full group, 4 other
};

class TProcedures {
 public:
  // Reducer temperature above which the procedures go on.
  static constexpr double WarmReducerC = 50;
  static constexpr double VerificationSeconds = 30;  // on gas, at speed 1

  static std::span<const TPhase> SetupPhases();        // states 0..6
  static std::span<const TPhase> CalibrationPhases();  // states 0..16

  using TRaiseFlag = std::function<void(std::string_view)>;
  TProcedures(TByteStore& store, TEngine& engine, TRaiseFlag raiseFlag);

  // Runs one of the procedures' actions (1..6, 33). A start while another
  // procedure runs (the injector test included: otherBusy) is ignored and
  // answered as usual; a stop of a procedure that does not run does nothing.
  // False for any other action code.
  bool Action(uint8_t code, std::span<const uint8_t> params, bool otherBusy);

  void Advance(double seconds);

  // 0 when none runs (auto-verification runs in normal work).
  uint8_t WorkType() const { return FWorkType; }
  bool Verifying() const { return FVerifyLeft > 0; }

  // Writes states, statuses, steps and the verification state into the
  // readings (the work type is the ECU's: the injector test has its own).
  void Report() const;

  // The next procedure that reaches the failing point ends with this status:
  // auto-setup with 2, auto-calibration with 2..6. One shot; nullopt clears.
  void FailSetup(std::optional<uint8_t> status) { FSetupFailure = status; }
  void FailCalibration(std::optional<uint8_t> status) { FCalibrationFailure = status; }
  // Simulated seconds pass this many times faster for the procedures.
  void SetSpeed(double factor) { FSpeed = factor; }
  void SetCar(TCarFacts car) { FCar = car; }

  // One line: work type, states, statuses, steps, verification, failures.
  std::string Describe() const;

 private:
  struct TRun {
    uint8_t State = 0, Status = 0;
    uint16_t Step = 0, MaxStep = 0;
    size_t Phase = 0;    // index into the phase table
    double Elapsed = 0;  // seconds in the current phase
    double Done = 0;     // nominal seconds of the finished phases
    double Total = 0;    // nominal seconds of the whole run
    bool Running = false;
  };

  void TakeCalibrationParams(std::span<const uint8_t> params);
  void StartSetup(bool withCalibration);
  void StartCalibrationRun();
  void Abort();
  void GiveEngineBack();

  // Spends time in the run's current phase; true when the phase is over
  // (its time passed and what it waits for holds).
  bool Spend(TRun& run, std::span<const TPhase> phases, double& left);
  bool PhaseReady(const TPhase& phase) const;
  static void NextPhase(TRun& run, std::span<const TPhase> phases);
  void SetupPhaseEnded();
  void CalibrationPhaseEnded();
  void FinishCalibration();
  void EndInCalibrationError(uint8_t why);
  void StepVerification(double seconds);
  void EndVerification(bool changeModel);

  void SetModelOption(uint8_t bit, bool on);
  void ApplySetupResult();
  void WriteCalibratedModel();
  uint16_t SetupMaxStep() const;
  uint16_t CalibrationMaxStep() const;

  TByteStore& FStore;
  TEngine& FEngine;
  TRaiseFlag FRaiseFlag;

  uint8_t FWorkType = work::Normal;
  TRun FSetup, FCalibration;
  size_t FSetupLastPhase = 0;  // 5 alone, 6 before the calibration phase

  // The calibration's offset (from its start parameters) and what it
  // measured at idle; whether the fitter had forced petrol before it.
  double FOffsetMs = 0;
  double FIdleTbMs = 0, FIdleRpm = 0, FIdlePcolBar = 0;
  bool FPetrolForcedBefore = false;

  double FVerifyLeft = 0;

  std::optional<uint8_t> FSetupFailure, FCalibrationFailure;
  double FSpeed = 1;
  TCarFacts FCar;
};

}  // namespace trel::sim
