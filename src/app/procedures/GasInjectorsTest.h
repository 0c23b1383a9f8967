#pragma once

// The gas injectors efficiency test as the fitter runs it: starting and
// stopping it on the ECU, what the page shows on every tick (indicators,
// progress, chart, verdict, status) and the guards around it: a reducer
// colder than 50 °C keeps it from starting, and a change of load (the
// manifold pressure moving by more than 0.2 bar) stops it, since the
// injectors are then no longer compared under the same conditions.
//
// The test lives in the ECU; this object only keeps the page's own fields
// (start time and pressure, the load flag, the blink phases, the
// calculated corrections). The window and the command-line tool each give
// it their host: authorisation, the beep, the question, the waits, the
// timers.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/pages/BaseView.h"
#include "devices/gas_ecu/InjectorsTestAnalysis.h"
#include "model/Translator.h"
#include "model/VariableHandlers.h"

namespace trel {

class TModuleTrel;
class TWorkshopOutputs;

inline constexpr const char* kInjectorsTestLoadChangedText =
    TrNoop("Gas injectors test is stopped - significant change of load!");
inline constexpr const char* kInjectorsTestColdReducerText =
    TrNoop("Reducer temperature too low (<50C.deg)");
inline constexpr const char* kInjectorsTestInProgressText = TrNoop("Injectors test in progress");
inline constexpr const char* kInjectorsTestCancelQuestion = TrNoop("Cancel gas injectors test?");

// The lowest reducer temperature the test starts at (°C) and the largest
// change of manifold pressure it runs through (bar).
inline constexpr double kInjectorsTestMinReducerTemp = 50;
inline constexpr double kInjectorsTestMaxLoadChange = 0.2;

struct TInjectorsTestHost {
  std::function<bool()> Authorized;                      // default: always
  std::function<void()> Beep;                            // a refused action
  std::function<bool(const std::string& Text)> Confirm;  // yes/no; default yes
  std::function<void(int Ms)> Wait;                      // the interface stays responsive
  // Around each exchange with the ECU the poll timers stop; the default
  // does nothing (a tool without timers).
  std::function<void()> StopTimers, RestoreTimers;
  std::function<void(TTaskbarProgress State, int Position)> Taskbar;
};

struct TInjectorIndicator {
  bool Visible = false;
  bool Green = false;  // else red
};

struct TGasInjectorsTestView {
  bool Running = false;
  // The selection and correction groups; disabled with the hint while the
  // test runs.
  bool GroupsEnabled = true;
  std::string GroupsHint;
  std::array<TInjectorIndicator, kInjectorsTestMaxCylinders> Indicators{};
  int Progress = 0;           // of 100
  std::string ProgressText;   // "(45%)"
  std::string ButtonCaption;  // "Start" / "Stop"
  std::array<double, kInjectorsTestMaxCylinders> Bars{};
  TInjectorsTestAnalysis Analysis;  // once the ECU reports the test finished
  int Verdict = 0;
  bool StatusVisible = false;
  std::string StatusText;
  TColor StatusColor = 0;  // RGB; the text colour, red for alarms
  bool StatusGroupYellow = false;
  bool InProgressMarkVisible = false;
  std::string ElapsedText;  // "Elapsed time: 01:05"
  bool StartEnabled = true;
  // The calculated corrections the edits show (percent, rounded); none
  // leaves an edit as it was.
  std::array<std::optional<int>, kInjectorsTestMaxCylinders> CorrectionEdits{};
};

class TGasInjectorsTest {
 public:
  TGasInjectorsTest(TModuleTrel& Module, TInjectorsTestHost Host,
                    TWorkshopOutputs* Outputs = nullptr);

  // The ECU runs the test now (its work type says so).
  bool Running() const;
  // Why the test would not start now, or empty: no authorisation, the
  // reducer too cold, a release without the test.
  std::string StartProblem() const;

  // The Start/Stop button at time NowMs (a monotonic clock). A running test
  // stopped by the user asks first. False when refused or not done.
  bool StartStop(bool UserPressed, std::uint64_t NowMs);
  // What the page shows at NowMs; stops the test on a change of load.
  TGasInjectorsTestView UpdateCyclicValues(std::uint64_t NowMs, bool Connected);

  // The test selection: one cylinder, every existing one, none. The mask
  // goes to the module, which sends it with the start.
  void SetCylinderSelected(int Cylinder, bool Selected);
  void CheckAll();
  void UncheckAll();
  // The device corrections (ConfigInjectorCorrection1..8): all to 0, or
  // each plus its calculated correction, rounded and held within -20..20.
  // Nothing is written: the fitter writes the page's settings.
  void EraseDeviceCorrections();
  void CopyCorrectionsToDevice();

  bool LoadChanged() const { return FLoadChanged; }
  const std::array<double, kInjectorsTestMaxCylinders>& Corrections() const { return FCorrections; }
  // The results of the existing cylinders as the ECU reports them.
  std::vector<TInjectorsTestCylinder> Results() const;

 private:
  int Cylinders() const;
  bool Authorized() const;
  bool Stop();
  bool Start(std::uint64_t NowMs);
  void Wait(int Ms) const;
  void Taskbar(TTaskbarProgress State, int Position) const;
  void Indicators(TGasInjectorsTestView& View, std::uint64_t NowMs);
  void Status(TGasInjectorsTestView& View, std::uint64_t NowMs, bool Connected);

  TModuleTrel& FModule;
  TInjectorsTestHost FHost;
  TWorkshopOutputs* FOutputs;
  std::array<double, kInjectorsTestMaxCylinders> FCorrections{};
  std::optional<std::uint64_t> FStartTime;
  double FStartPcol = 0;
  bool FLoadChanged = false;
  std::uint64_t FBlinkTime = 0;
  bool FBlinkOn = false;
  std::uint64_t FInfoTime = 0;
  bool FInfoOn = false;
};

}  // namespace trel
