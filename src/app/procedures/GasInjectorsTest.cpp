/*
 * Drives the ECU's gas injectors efficiency test for the page and the command-line tool. StartStop
 * asks first when the fitter stops a running test, then runs Start or Stop with the host's poll
 * timers held off. UpdateCyclicValues builds a fresh view on every tick from the ECU's state
 * through Indicators, Results and Status, and Status may itself stop the test on a change of load.
 * The object's own fields (start time and pressure, load flag, blink phases, corrections) are
 * shared by these calls, so Start resets them and Status adopts a test it finds running.
 */
#include "app/procedures/GasInjectorsTest.h"

#include <algorithm>
#include <cmath>

#include "app/procedures/WorkshopOutputs.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

constexpr int kSettleMs = 100;         // after each command of the start
constexpr int kAfterLoadStopMs = 500;  // after a stop for a change of load
// Half-periods of the active injector's blink and of the in-progress mark, in ms.
constexpr std::uint64_t kBlinkMs = 400;
constexpr std::uint64_t kInfoBlinkMs = 1000;
// The device correction's range, -20..20, as the edit allows it.
constexpr int kDeviceCorrectionLimit = 20;
constexpr TColor kNormalText = 0x000000;

// The poll timers stopped for the scope.
class TTimersStopped {
 public:
  // Stops the host's poll timers for the object's lifetime; the destructor restores them on any
  // exit from the scope, an exception included, and a host without the functions gets nothing
  // done.
  explicit TTimersStopped(const TInjectorsTestHost& Host) : FHost(Host) {
    if (FHost.StopTimers) FHost.StopTimers();
  }
  ~TTimersStopped() {
    if (FHost.RestoreTimers) FHost.RestoreTimers();
  }
  TTimersStopped(const TTimersStopped&) = delete;
  TTimersStopped& operator=(const TTimersStopped&) = delete;

 private:
  const TInjectorsTestHost& FHost;
};

}  // namespace

TGasInjectorsTest::TGasInjectorsTest(TModuleTrel& Module, TInjectorsTestHost Host,
                                     TWorkshopOutputs* Outputs)
    : FModule(Module), FHost(std::move(Host)), FOutputs(Outputs) {}

bool TGasInjectorsTest::Running() const { return FModule.WorkTypeGasInjsEfficiencyTestActive(); }

int TGasInjectorsTest::Cylinders() const {
  // Held within 0..kInjectorsTestMaxCylinders, so the loops over cylinders never index past the
  // view's arrays; a negative count gives no cylinders.
  return std::clamp(FModule.UIStateTrel().Var(tvConfigCylindersCount).IntValue(), 0,
                    kInjectorsTestMaxCylinders);
}

bool TGasInjectorsTest::Authorized() const { return !FHost.Authorized || FHost.Authorized(); }

void TGasInjectorsTest::Wait(int Ms) const {
  if (FHost.Wait) FHost.Wait(Ms);
}

void TGasInjectorsTest::Taskbar(TTaskbarProgress State, int Position) const {
  if (FHost.Taskbar) FHost.Taskbar(State, Position);
}

// Checked in this order, so only the first problem is reported: authorisation, then the release,
// then the reducer temperature.
std::string TGasInjectorsTest::StartProblem() const {
  if (!Authorized()) return TranslateText(TrNoop("the gas ECU is locked or not connected"));
  if (!FModule.CheckMinReleaseVersion("B"))
    return TranslateText(TrNoop("Available from version:")) + FModule.ChooseVersion("4.0B");
  if (FModule.UIStateTrel().Var(tvRealTred).DoubleValue() < kInjectorsTestMinReducerTemp)
    return TranslateText(kInjectorsTestColdReducerText);
  return {};
}

bool TGasInjectorsTest::StartStop(bool UserPressed, std::uint64_t NowMs) {
  // Without authorisation only the beep happens; nothing reaches the ECU.
  if (!Authorized()) {
    if (FHost.Beep) FHost.Beep();
    return false;
  }
  const bool running = Running();
  if (running && UserPressed) {
    // The ECU's progress counts from 0 and the page's from 1; the taskbar pauses at that position
    // while the question is open and resumes there when the fitter declines.
    const int position = FModule.UIStateTrel().Var(tvGasInjTestProgress).IntValue() + 1;
    Taskbar(TTaskbarProgress::Paused, position);
    if (FHost.Confirm && !FHost.Confirm(TranslateText(kInjectorsTestCancelQuestion))) {
      Taskbar(TTaskbarProgress::Normal, position);
      return false;
    }
  }
  bool done = false;
  {
    // A call with UserPressed false, as the load guard makes, skips the question but still stops
    // the timers for the exchange.
    const TTimersStopped stopped(FHost);
    done = running ? Stop() : Start(NowMs);
  }
  // The blink phase restarts from the press, so the next toggle comes a full 400 ms later.
  FBlinkTime = NowMs;
  return done;
}

bool TGasInjectorsTest::Stop() {
  const bool done = FModule.DoAction(doACT_APP_gasInjectorsTest_STOP);
  // Cleared even when the ECU refused the stop, so a test still running is adopted afresh by
  // Status with the current pressure as its baseline.
  FStartTime.reset();
  // The workshop outputs hear of the end only when the ECU took the stop.
  if (done && FOutputs) FOutputs->NoteInjectorsTestEnded();
  Taskbar(TTaskbarProgress::None, 0);
  return done;
}

bool TGasInjectorsTest::Start(std::uint64_t NowMs) {
  if (!FModule.DoAction(doACT_APP_toPetrolImmediately)) return false;
  Wait(kSettleMs);
  Taskbar(TTaskbarProgress::Normal, 0);
  // Noted first: a program killed from here on leaves a test the next
  // connection stops.
  if (FOutputs) FOutputs->NoteInjectorsTestStarted();
  if (!FModule.DoAction(doACT_APP_gasInjectorsTest_START)) {
    Taskbar(TTaskbarProgress::None, 0);
    return false;
  }
  Wait(kSettleMs);
  // Fresh readings first, so FStartPcol is the pressure right after the start and later ticks
  // compare against it.
  FModule.GetReadings();
  FModule.GetGasInjEffTestReadings();
  FStartTime = NowMs;
  FInfoTime = NowMs;
  FStartPcol = FModule.UIStateTrel().Var(tvRealPcol).DoubleValue();
  FLoadChanged = false;
  // A new test drops the corrections of the last one.
  FCorrections.fill(0);
  return true;
}

std::vector<TInjectorsTestCylinder> TGasInjectorsTest::Results() const {
  const TUIStateTrel& state = FModule.UIStateTrel();
  const int mask = state.Var(tvGasInjsTestASelectedCylindersMask).IntValue();
  std::vector<TInjectorsTestCylinder> results;
  // One entry per existing cylinder: its cycle count as the bar value and its bit in the selection
  // mask, e.g. mask 0b0101 selects cylinders 0 and 2.
  for (int c = 0; c < Cylinders(); ++c)
    results.push_back(
        {static_cast<double>(
             state.Var(tvGasInjsTestCyclesCountTable, static_cast<std::size_t>(c)).IntValue()),
         (mask >> c & 1) != 0});
  return results;
}

void TGasInjectorsTest::Indicators(TGasInjectorsTestView& View, std::uint64_t NowMs) {
  const TUIStateTrel& state = FModule.UIStateTrel();
  const int mask = FModule.GasInjsTestSelectedCylindersMask();
  const int active = state.Var(tvGasInjsTestActiveGasInj).IntValue();
  // The blink phase only moves while running, once per 400 ms however often the page ticks.
  if (View.Running && NowMs - FBlinkTime >= kBlinkMs) {
    FBlinkOn = !FBlinkOn;
    FBlinkTime = NowMs;
  }
  for (int c = 0; c < Cylinders(); ++c) {
    TInjectorIndicator& indicator = View.Indicators[static_cast<std::size_t>(c)];
    indicator.Visible = true;
    const bool selected = (mask >> c & 1) != 0;
    // Green while running and selected; the cylinder under test is green only in the on phase, so
    // it flashes. E.g. mask 0b0101, active 2: index 0 green, 1 red, 2 alternating.
    indicator.Green = View.Running && selected && (c != active || FBlinkOn);
  }
}

TGasInjectorsTestView TGasInjectorsTest::UpdateCyclicValues(std::uint64_t NowMs, bool Connected) {
  TGasInjectorsTestView view;
  const TUIStateTrel& state = FModule.UIStateTrel();
  // Counts as running only while connected, so a lost link shows the page idle.
  view.Running = Connected && Running();
  view.GroupsEnabled = !view.Running;
  if (view.Running) view.GroupsHint = TranslateText(kInjectorsTestInProgressText);
  Indicators(view, NowMs);

  view.Progress = view.Running ? state.Var(tvGasInjTestProgress).IntValue() + 1 : 0;
  view.ProgressText = FormatPlain("(%d%%)", view.Progress * 100 / 100);
  view.ButtonCaption = TranslateText(view.Running ? TrNoop("Stop") : TrNoop("Start"));
  Taskbar(view.Running ? TTaskbarProgress::Normal : TTaskbarProgress::None, view.Progress);

  const std::vector<TInjectorsTestCylinder> results = Results();
  const int active = state.Var(tvGasInjsTestActiveGasInj).IntValue();
  for (std::size_t c = 0; c < results.size(); ++c)
    view.Bars[c] =
        view.Running && static_cast<int>(c) == active ? 0 : InjectorsTestBar(results[c].Cycles);

  // The analysis comes only once the ECU flags the test finished; a cylinder the analysis does not
  // show keeps its last correction and its edit.
  if (state.Var(tvGasInjsTestFinished).IntValue() != 0) {
    view.Analysis = AnalyseInjectorsTest(results);
    view.Verdict = view.Analysis.Verdict;
    for (std::size_t c = 0; c < results.size(); ++c)
      if (view.Analysis.Shown[c]) {
        FCorrections[c] = view.Analysis.Corrections[c];
        view.CorrectionEdits[c] = view.Analysis.Shown[c];
      }
  }
  Status(view, NowMs, Connected);
  return view;
}

void TGasInjectorsTest::Status(TGasInjectorsTestView& View, std::uint64_t NowMs, bool Connected) {
  const TUIStateTrel& state = FModule.UIStateTrel();
  const bool finished = state.Var(tvGasInjsTestFinished).IntValue() != 0;
  // Three cases: running (yellow group, blinking mark, elapsed time, load guard), connected
  // without a finished test (load or temperature warning), and finished (the verdict).
  // Disconnected and not running, nothing is set.
  if (Connected && View.Running) {
    View.StatusVisible = true;
    View.StatusGroupYellow = true;
    if (NowMs - FInfoTime >= kInfoBlinkMs) {
      FInfoOn = !FInfoOn;
      FInfoTime = NowMs;
    }
    View.InProgressMarkVisible = FInfoOn;
    const double pcol = state.Var(tvRealPcol).DoubleValue();
    if (!FStartTime) {
      // A test found running (started elsewhere) counts from now.
      FStartTime = NowMs;
      FStartPcol = pcol;
      FLoadChanged = false;
    } else if (FLoadChanged || std::fabs(pcol - FStartPcol) > kInjectorsTestMaxLoadChange) {
      FLoadChanged = true;
      StartStop(false, NowMs);
      Wait(kAfterLoadStopMs);
    }
    // Stop cleared FStartTime, so the tick that stopped the test shows 00:00; otherwise 65 s reads
    // 01:05.
    const std::uint64_t seconds = FStartTime ? (NowMs - *FStartTime) / 1000 : 0;
    View.ElapsedText =
        TranslateText(TrNoop("Elapsed time:")) + " " +
        FormatPlain("%.02d:%.02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return;
  }
  if (!Connected || !finished) {
    if (!Connected) return;
    if (FLoadChanged) {
      View.StatusVisible = true;
      View.StatusText = TranslateText(kInjectorsTestLoadChangedText);
      View.StatusColor = kColorRed;
    } else if (state.Var(tvRealTred).DoubleValue() < kInjectorsTestMinReducerTemp) {
      View.StatusVisible = true;
      View.StatusText = TranslateText(kInjectorsTestColdReducerText);
      View.StatusColor = kColorRed;
      // A cold reducer also disables the Start button, matching StartProblem's check.
      View.StartEnabled = false;
    }
    return;
  }
  View.StatusText = InjectorsTestVerdictText(View.Verdict);
  View.StatusVisible = !View.StatusText.empty();
  View.StatusColor = InjectorsTestVerdictIsAlarm(View.Verdict) ? kColorRed : kNormalText;
}

void TGasInjectorsTest::SetCylinderSelected(int Cylinder, bool Selected) {
  // Cylinders count from 1: cylinder 3 is bit 0x04; numbers out of range are ignored.
  if (Cylinder < 1 || Cylinder > kInjectorsTestMaxCylinders) return;
  const auto bit = static_cast<std::uint8_t>(1u << (Cylinder - 1));
  const std::uint8_t mask = FModule.GasInjsTestSelectedCylindersMask();
  FModule.SetGasInjsTestSelectedCylindersMask(
      static_cast<std::uint8_t>(Selected ? mask | bit : mask & ~bit));
}

void TGasInjectorsTest::CheckAll() {
  // All bits of the existing cylinders: 4 give (1 << 4) - 1 = 0x0F, none gives 0.
  FModule.SetGasInjsTestSelectedCylindersMask(static_cast<std::uint8_t>((1u << Cylinders()) - 1));
}

void TGasInjectorsTest::UncheckAll() { FModule.SetGasInjsTestSelectedCylindersMask(0); }

void TGasInjectorsTest::EraseDeviceCorrections() {
  // Every slot up to the maximum, not only those of the existing cylinders, is set to 0 in the
  // module's state.
  for (std::size_t c = 0; c < kInjectorsTestMaxCylinders; ++c)
    FModule.UIStateTrel().Var(tvConfigInjectorCorrection, c).SetIntValue(0);
}

void TGasInjectorsTest::CopyCorrectionsToDevice() {
  for (std::size_t c = 0; c < kInjectorsTestMaxCylinders; ++c) {
    TVariable& device = FModule.UIStateTrel().Var(tvConfigInjectorCorrection, c);
    // The edit's range: a sum beyond it would be refused as a whole.
    const int sum = device.IntValue() + static_cast<int>(RoundHalfEven(FCorrections[c]));
    // E.g. 15 on the device plus a calculated 7.6 rounds to 8, sums to 23 and is held at 20.
    device.SetIntValue(std::clamp(sum, -kDeviceCorrectionLimit, kDeviceCorrectionLimit));
  }
}

}  // namespace trel
