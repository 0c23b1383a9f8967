#pragma once

// The gas injectors cleaning procedure of the installation tests page (the
// fitter adds cleaning fluid to the gas): the cylinders ticked for it get
// gas in turn, each alone for "Cyl time", then all are on petrol for
// "Cycle delay", and the cycle repeats until "Active" is cleared. Between
// cycles the gas valve opens when the system pressure has fallen by more
// than 0.4 bar since the start and closes otherwise.
//
// The procedure is a timer. Its steps are Tick(): the front end runs a
// timer at the interval the last step returned, a test calls Tick() in a
// row. The emulators and the valve are switched through the logic's
// workshop outputs, which note the rest state first: a killed program or a
// lost link leaves nothing switched once the ECU is connected again.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Translator.h"

namespace trel {

class TLogic;
class TModuleTrel;

// LocalCleaningGasInjWorkState: the next step is the start, the stop, or
// the cylinder index 0..7 (-1 right after the start) while it runs.
inline constexpr int kCleaningStateStart = -10;
inline constexpr int kCleaningStateStop = -20;
inline constexpr int kCleaningStateRunning = -1;

// The timer interval of the start step and the ranges of the track bars (ms).
inline constexpr int kCleaningStartInterval = 250;
inline constexpr int kCleaningCylTimeMin = 300;
inline constexpr int kCleaningCylTimeMax = 3000;
inline constexpr int kCleaningCylTimeDefault = 300;
inline constexpr int kCleaningCycleDelayMin = 1000;
inline constexpr int kCleaningCycleDelayMax = 40000;
inline constexpr int kCleaningCycleDelayDefault = 9000;
// How far the system pressure may fall before the valve opens (bar), and
// the system state in which the stop leaves the valve open.
inline constexpr double kCleaningPsysDrop = 0.4;
inline constexpr int kCleaningSystemStateValveOpen = 5;

inline constexpr int kCleaningCylinders = 8;

class TInjectorCleaning {
 public:
  explicit TInjectorCleaning(TLogic& Logic);

  // --- "Active" (LocalActiveCleaningGasInjectors). Ticked and authorised:
  // the timer starts at the start step; ticked without authorisation: it
  // is cleared again and the timer stops. Unticked: the next tick stops the
  // procedure.
  void SetActive(bool Active);
  bool Active() const;
  // LocalCleaningGasInjWorkState.
  int State() const;

  // --- The timer.
  bool TimerOn() const { return FTimerOn; }
  int Interval() const { return FInterval; }
  // One step; the interval to the next one, or nothing when the timer goes
  // off (the procedure stopped, or authorisation was lost: then "Active" is
  // cleared and it beeps).
  std::optional<int> Tick();

  // --- Cylinders 1..8 taking part; visible up to ConfigCylindersCount.
  void SetCylinderSelected(int Cylinder, bool Selected);
  bool CylinderSelected(int Cylinder) const;
  bool CylinderVisible(int Cylinder) const;
  // Every existing cylinder, the others cleared; none.
  void CheckAll();
  void UncheckAll();

  // --- The track bars (ms, held within their ranges) and their labels.
  int CylTime() const { return FCylTime; }
  void SetCylTime(int Ms);
  int CycleDelay() const { return FCycleDelay; }
  void SetCycleDelay(int Ms);
  // "0.3 [s]".
  static std::string IntervalText(int Ms);
  std::string CylTimeText() const { return IntervalText(FCylTime); }
  std::string CycleDelayText() const { return IntervalText(FCycleDelay); }

  // The system pressure at the start (bar).
  double StartPsys() const { return FStartPsys; }
  // Why the last step's switching was not done, or empty.
  const std::string& Problem() const { return FProblem; }

 private:
  TModuleTrel& Module() const;
  void SetState(int Value);
  void SetActiveVar(bool Value);
  void Step();
  void SendMask(std::uint8_t Mask);
  // Flag as the controller's valve control takes it: the valve is open now
  // and is to close.
  void SendValve(bool Flag);
  int Cylinders() const;

  TLogic& FLogic;
  bool FTimerOn = false;
  int FInterval = kCleaningStartInterval;
  int FCylTime = kCleaningCylTimeDefault;
  int FCycleDelay = kCleaningCycleDelayDefault;
  std::array<bool, kCleaningCylinders> FSelected{};
  double FStartPsys = 0;
  std::string FProblem;
};

}  // namespace trel
