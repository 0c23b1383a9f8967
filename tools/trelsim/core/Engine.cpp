/*
 * Simulates the car as a state machine that Advance integrates in steps of at most 0.05 s. At each
 * step an off car cools and bleeds pressure. A car that is on but not running goes through
 * StepStart. A running one goes through StepRunning for speed, load and temperatures, then
 * StepFuel for the fuel switch. Quantities approach targets through Settle, and the seeded
 * generator supplies noise and the per-cylinder spread, so one seed with the same calls repeats a
 * run.
 */
#include "core/Engine.h"

#include <algorithm>
#include <cmath>

namespace trel::sim {

namespace {
constexpr double AmbientC = 20;
constexpr double HotReducerC = 82;
constexpr double CrankDelayS = 1.0, CrankTimeS = 1.5;
constexpr double CrankRpm = 240;

// First-order approach of value to target with time constant tau.
double Settle(double value, double target, double dt, double tau) {
  // Exact for a constant target: going from 20 towards 82 with tau 90, the value after 90 s is 82
  // - 62/e, about 59.2.
  return target + (value - target) * std::exp(-dt / tau);
}
}  // namespace

TEngine::TEngine(uint64_t seed) : FRandom(seed) {
  // Each cylinder gets a fixed factor in about 0.96..1.04 that scales its injection times.
  for (double& spread : FCylinderSpread) spread = 1 + Noise(0.04);
}

double TEngine::Noise(double amplitude) {
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  return d(FRandom);
}

void TEngine::IgnitionOn() {
  // Acts only from Off, so a repeated ignition-on does not restart the cranking.
  if (FState != TSystemState::Off) return;
  FState = TSystemState::Ignition;
  FCrank = 0;
}

void TEngine::IgnitionOff() {
  FState = TSystemState::Off;
  FRunning = false;
  FRunTime = 0;
}

void TEngine::Rev(double rpm, double seconds) {
  FRevTarget = rpm;
  FRevLeft = seconds;
}

void TEngine::RequestPetrol() {
  FForcedPetrol = true;
  // FForcedPetrol also keeps StepFuel from leaving Petrol until RequestGas clears it.
  if (FState == TSystemState::Gas || FState == TSystemState::Wait) FState = TSystemState::Petrol;
}

void TEngine::RequestGas(bool immediately) {
  FForcedPetrol = false;
  // Without immediately, StepFuel's conditions bring the switch; with it, a running engine goes
  // straight to Gas and skips Wait.
  if (immediately && FRunning) FState = TSystemState::Gas;
}

void TEngine::Advance(double seconds, const TEngineSettings& settings,
                      const std::function<void(double)>& afterStep) {
  // The clamp keeps cylinder numbers within the eight entries of FCylinderSpread.
  FCylinders = std::clamp(settings.Cylinders, 1, 8);
  // Integrate in small steps so that long pauses between polls settle the
  // same way as a steady poll.
  while (seconds > 0) {
    const double dt = std::min(seconds, 0.05);
    seconds -= dt;
    FClock += dt;
    if (FState == TSystemState::Off) {
      FRpm = 0;
      FLoad = 0;
      FPcol = Settle(FPcol, 1.0, dt, 1);
      FPsys = Settle(FPsys, 0.0, dt, 30);
      FTred = Settle(FTred, AmbientC, dt, 600);
      FTgas = Settle(FTgas, AmbientC, dt, 600);
      FSupply = 12.4;
      FPetrolMs = FGasMs = 0;
    } else if (!FRunning) {
      StepStart(dt);
    } else {
      StepRunning(dt, settings);
      StepFuel(dt, settings);
    }
    if (afterStep) afterStep(dt);
  }
}

void TEngine::StepStart(double dt) {
  FCrank += dt;
  FPetrolMs = FGasMs = 0;
  // For the first second only the battery voltage shows; then the starter drags the voltage down
  // at about 240 r/min, and at 2.5 s the engine catches and runs on petrol.
  if (FCrank < CrankDelayS) {
    FSupply = 12.4;
    return;
  }
  FSupply = 10.4 + Noise(0.2);
  FRpm = CrankRpm + Noise(20);
  FPetrolMs = 6.5;
  if (FCrank >= CrankDelayS + CrankTimeS) {
    FRunning = true;
    FRunTime = 0;
    FState = TSystemState::Petrol;
  }
}

void TEngine::StepRunning(double dt, const TEngineSettings& settings) {
  FRunTime += dt;
  // A cold engine idles faster.
  const double warm = std::clamp((FTred - AmbientC) / (60 - AmbientC), 0.0, 1.0);
  // The idle target falls from 1150 r/min with the reducer at ambient to 800 at 60 C and above.
  double target = 1150 - 350 * warm;
  if (FDemoRevs && FClock >= FNextDemoRev) {
    Rev(2500 + Noise(800), 3 + Noise(1));
    FNextDemoRev = FClock + 30 + Noise(8);
  }
  if (FRevLeft > 0) {
    FRevLeft -= dt;
    target = FRevTarget;
  }
  FRpm = Settle(FRpm, target, dt, target > FRpm ? 0.4 : 0.8) + Noise(6);
  // At a warm idle of 800 with the speed already there, throttle is 0, so load settles to 15 % and
  // collector pressure to 0.3 bar, giving 1.2 + 1.8 = 3.0 ms petrol.
  const double throttle = std::clamp((target - FRpm) / 1500 + (target - 800) / 6000, 0.0, 1.0);
  FLoad = Settle(FLoad, 0.15 + 0.7 * throttle, dt, 0.3);
  FPcol = Settle(FPcol, 0.3 + 0.65 * throttle, dt, 0.2);
  FPetrolMs = std::min(settings.MaxInjectionMs, 1.2 + 6.0 * FPcol + 1.5 * (1 - warm));
  FTred = Settle(FTred, HotReducerC, dt, 90);
  FTgas = Settle(FTgas, 15 + 0.25 * FTred, dt, 120);
  FPcb = Settle(FPcb, 45, dt, 300);
  FSupply = 14.1 + Noise(0.05);
}

void TEngine::StepFuel(double dt, const TEngineSettings& settings) {
  // All three must hold at once; once in Gas, nothing here leads back, only RequestPetrol or
  // IgnitionOff.
  const bool conditions = FTred >= settings.SwitchTempC && FRpm >= settings.SwitchRpm &&
                          FRunTime >= settings.SwitchDelayS;
  switch (FState) {
    case TSystemState::Petrol:
      if (conditions && !FForcedPetrol) {
        FState = TSystemState::Wait;
        FWait = 0;
      }
      break;
    case TSystemState::Wait:
      FWait += dt;
      if (FWait >= settings.CylinderSwitchS) FState = TSystemState::Gas;
      break;
    default:
      break;
  }
  const bool gas = FState == TSystemState::Gas;
  FPsys = Settle(FPsys, gas ? settings.WorkingPressureBar + FPcol : 0.15, dt, gas ? 1.5 : 40);
  FGasMs = gas ? GasFromModel(FPetrolMs, settings) : 0;
  if (gas) {
    FOnGas += dt;
    // The level drops 2e-5 per second on gas, so going from 0.7 to empty takes 35000 s.
    FTank = std::max(0.0, FTank - dt * 2e-5);
  } else {
    FOnPetrol += dt;
  }
}

double TEngine::GasFromModel(double petrolMs, const TEngineSettings& settings) const {
  const auto& m = settings.Model;
  if (m.size() < 2) return petrolMs;
  size_t i = 1;
  while (i + 1 < m.size() && m[i].first < petrolMs) ++i;
  const auto [x0, y0] = m[i - 1];
  const auto [x1, y1] = m[i];
  // Two points at the same petrol time would divide by zero, so the right point's gas time is
  // taken.
  const double gas = x1 == x0 ? y1 : y0 + (petrolMs - x0) * (y1 - y0) / (x1 - x0);
  return std::max(0.0, gas);
}

double TEngine::PetrolMs(int cylinder) const {
  // Cylinders outside 1 up to the count set by the last Advance read 0.
  if (cylinder < 1 || cylinder > FCylinders) return 0;
  return FPetrolMs * FCylinderSpread[cylinder - 1];
}

double TEngine::GasMs(int cylinder) const {
  if (cylinder < 1 || cylinder > FCylinders) return 0;
  return FGasMs * FCylinderSpread[cylinder - 1];
}

}  // namespace trel::sim
