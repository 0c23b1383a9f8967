#pragma once
// A small car around the simulated ECU: ignition, cranking, idle, revving,
// the switch from petrol to gas and the temperatures and pressures that
// settle on the way. Values are in engineering units; the ECU turns them
// into its wire units.

#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace trel::sim {

// What the ECU's configuration and model tell the car.
struct TEngineSettings {
  double SwitchTempC = 35;
  double SwitchRpm = 400;
  double SwitchDelayS = 20;
  double CylinderSwitchS = 0.5;
  double WorkingPressureBar = 1.0;
  double MaxInjectionMs = 35;
  int Cylinders = 4;
  // Model points (petrol ms, gas ms) in rising petrol time; empty: gas = petrol.
  std::vector<std::pair<double, double>> Model;
};

// System states as the ECU reports them.
enum class TSystemState : uint8_t {
  Off = 0,
  Ignition = 1,
  Malfunction = 2,
  Petrol = 3,
  Wait = 4,
  Gas = 5
};

class TEngine {
 public:
  explicit TEngine(uint64_t seed = 1);

  // afterStep runs after each small step of the integration with its length,
  // for what follows the car as it goes (the ECU's procedures).
  void Advance(double seconds, const TEngineSettings& settings,
               const std::function<void(double)>& afterStep = {});

  // Operator controls.
  void IgnitionOn();  // cranks and starts
  void IgnitionOff();
  void Rev(double rpm, double seconds = 4);  // blip the throttle
  void SetDemoRevs(bool on) { FDemoRevs = on; }
  void RequestPetrol();  // the fitter forces petrol
  void RequestGas(bool immediately);
  bool PetrolForced() const { return FForcedPetrol; }

  // Readings.
  TSystemState State() const { return FState; }
  double Rpm() const { return FRpm; }
  double PetrolMs(int cylinder) const;  // cylinders 1..8
  double GasMs(int cylinder) const;
  double AvgPetrolMs() const { return FPetrolMs; }
  double AvgGasMs() const { return FGasMs; }
  double PcolBar() const { return FPcol; }
  double PsysBar() const { return FPsys; }
  double PredBar() const { return FPsys + 0.04; }
  double TredC() const { return FTred; }
  double TgasC() const { return FTgas; }
  double SupplyV() const { return FSupply; }
  double PcbC() const { return FPcb; }
  double LoadPercent() const { return FLoad * 100; }
  double TankLevel() const { return FTank; }  // 0..1
  double SecondsOnPetrol() const { return FOnPetrol; }
  double SecondsOnGas() const { return FOnGas; }
  double Clock() const { return FClock; }

 private:
  void StepStart(double dt);
  void StepRunning(double dt, const TEngineSettings& settings);
  void StepFuel(double dt, const TEngineSettings& settings);
  double GasFromModel(double petrolMs, const TEngineSettings& settings) const;
  double Noise(double amplitude);

  std::mt19937_64 FRandom;
  TSystemState FState = TSystemState::Ignition;
  bool FRunning = false;
  double FCrank = 0;    // seconds since the ignition went on
  double FRunTime = 0;  // seconds since the engine caught
  double FWait = 0;     // seconds in the switching state
  bool FForcedPetrol = false;
  bool FDemoRevs = true;
  double FRevTarget = 0, FRevLeft = 0, FNextDemoRev = 25;
  double FClock = 0;

  double FRpm = 0, FLoad = 0, FPcol = 1.0, FPsys = 0.1;
  double FTred = 20, FTgas = 20, FSupply = 12.4, FPcb = 25, FTank = 0.7;
  double FPetrolMs = 0, FGasMs = 0;
  double FOnPetrol = 36000, FOnGas = 720000;
  double FCylinderSpread[8] = {};
  int FCylinders = 4;
};

}  // namespace trel::sim
