/*
 * Runs the gas ECU's automatic setup and calibration procedures for a progress dialog and builds
 * the dialog's view in FView. Start or Continue sends the commands through the module and calls
 * BeginProgress. After that, Update is called cyclically: it moves the ticker, redraws through
 * Display whenever the ECU's work type or states change, and recomputes the step, percentage and
 * elapsed time. A nonzero FTickerNextTime is the in-progress flag; Cancel, AfterProcedure and
 * Closed clear it. When the ECU goes idle, DisplayIdle calls Finish, and the FStarted guard shared
 * with Closed lets AfterProcedure run once per started run. Any host callback that is empty is
 * skipped.
 */
#include "app/procedures/AutoSetup.h"

#include <cmath>
#include <optional>

#include "devices/TextFormat.h"
#include "devices/gas_ecu/AutoSetupTexts.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/GasInjectors.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Pause given after a command before the readings are fetched again.
constexpr int kSettleMs = 100;
// Interval between two ticker steps.
constexpr std::uint64_t kTickerStepMs = 300;
// Upper bound of the ticker's bounce: after the first step the position runs 1 to 8, then back
// down to 1, and so on.
constexpr int kTickerLast = 8;
// Auto-setup states of the combined procedure's calibration phase.
constexpr int kCalibrationPhaseFirst = 6, kCalibrationPhaseLast = 7;
// Appended to the "finished" status in both the calibration and the setup branch of EndTexts.
constexpr const char* kDrivePrompt =
    TrNoop("Now drive in specific RPM range for collecting map points");

// True only for setup states 6 and 7. During these states the combined mode adds the calibration
// step to its progress and shows the calibration text.
bool CalibrationPhase(int SetupState) {
  return SetupState >= kCalibrationPhaseFirst && SetupState <= kCalibrationPhaseLast;
}

// Only the two fresh modes that include calibration; the continue modes are excluded. Start alone
// uses it, to clear the maps on ECUs older than release C.
bool Calibrates(TAutoSetupType Mode) {
  return Mode == astAutoCalibration || Mode == astAutoSetupWithAutoCalibration;
}

}  // namespace

// Unknown injector types leave InitialOffset and MinInjTime at the defaults of
// TAutoCalibrationParams. A fuel type of 2 picks the CNG offset, and any other value picks the LPG
// offset.
TAutoCalibrationParams PageAutoCalibrationParams(TModuleTrel& Module) {
  const TUIStateTrel& state = Module.UIStateTrel();
  TAutoCalibrationParams params;
  params.GasInjectorType = state.Var(tvConfigGasInjectors).IntValue();
  const std::optional<TGasInjector> injector = GasInjector(params.GasInjectorType);
  if (injector) {
    constexpr int kCng = 2;
    const double offset =
        state.Var(tvConfigFuelType).IntValue() == kCng ? injector->OffsetCng : injector->OffsetLpg;
    // Rounds to one decimal, e.g. 1.26 gives round(12.6) = 13, which becomes 1.3.
    params.InitialOffset = std::round(10 * offset) / 10;
    params.MinInjTime = injector->MinInjectionTime;
  }
  // Before release C the Mazda option keeps its default.
  if (Module.CheckMinReleaseVersion("C"))
    params.OptionMazdaCar = state.UIVar(tuOptionAdvInjSysChangesSensing).IntValue() != 0;
  return params;
}

TAutoSetupProcedure::TAutoSetupProcedure(TModuleTrel& Module, TAutoSetupHost Host,
                                         TAutoSetupType Mode, bool HideButtonsPanel)
    : FModule(Module), FHost(std::move(Host)), FMode(Mode), FHideButtonsPanel(HideButtonsPanel) {
  // Draws the view at once, so the dialog shows the ECU's current work type before Shown runs.
  Display();
}

TAutoSetupType TAutoSetupProcedure::StartMode(bool AutoConfig, bool AutoCalibration) {
  if (AutoConfig && AutoCalibration) return astAutoSetupWithAutoCalibration;
  if (AutoConfig) return astAutoSetup;
  if (AutoCalibration) return astAutoCalibration;
  return astNone;
}

// The work types 1, 2 and 4 are the same codes that DisplayRunning accepts. Each continue mode
// lies exactly 3 above its fresh mode, which Continue relies on: work type 2 gives
// astContinueAutoSetup (4), and Continue turns that into astAutoSetup (1).
TAutoSetupType TAutoSetupProcedure::ContinueMode(int WorkType) {
  switch (WorkType) {
    case 1:
      return astContinueAutoCalibration;
    case 2:
      return astContinueAutoSetup;
    case 4:
      return astContinueAutoSetupWithAutoCalibration;
    default:
      return astNone;
  }
}

bool TAutoSetupProcedure::Compatible() const { return FModule.ModuleCompatible(); }

// Each of these wrappers calls its host callback only when one is set.
void TAutoSetupProcedure::Wait(int Ms) const {
  if (FHost.Wait) FHost.Wait(Ms);
}

void TAutoSetupProcedure::Taskbar(TTaskbarProgress State) const {
  // Passes the view's position and maximum as the last Progress left them.
  if (FHost.Taskbar) FHost.Taskbar(State, FView.Position, FView.Maximum);
}

void TAutoSetupProcedure::StopTimers() const {
  if (FHost.StopTimers) FHost.StopTimers();
}

void TAutoSetupProcedure::RestoreTimers() const {
  if (FHost.RestoreTimers) FHost.RestoreTimers();
}

bool TAutoSetupProcedure::Shown(std::uint64_t NowMs) {
  // Parses as (InProgress() || continue mode) ? Continue : Start.
  return InProgress() || FMode >= astContinueAutoSetup ? Continue(NowMs) : Start(NowMs);
}

// --- Commands -------------------------------------------------------------------

bool TAutoSetupProcedure::Start(std::uint64_t NowMs) {
  // Cleared first, so that Problem() only describes this call.
  FProblem.clear();
  // A running procedure, an incompatible module or a missing mode gets a beep and nothing is sent.
  if (!Compatible() || InProgress() || FMode == astNone) {
    if (FHost.Beep) FHost.Beep();
    return false;
  }
  // Every return from here on restores the timers.
  StopTimers();
  // The page's parameters go into the module before the configuration is written.
  FModule.AutoCalibrationParams().Assign(FParams);
  // The fitter's configuration goes first: the procedure starts from it.
  const bool written = FModule.WriteConfiguration(kTrelConfigurationSections) &&
                       FModule.DoAction(doACT_APP_setNextInspection);
  // Nothing else is sent when either the write or the inspection action fails.
  if (!written) {
    FProblem = TranslateText(TrNoop("the configuration could not be written; nothing was started"));
    RestoreTimers();
    return false;
  }
  if (FHost.ForceRefreshUI) FHost.ForceRefreshUI();
  Taskbar(TTaskbarProgress::Normal);
  // Switched back off on the failure path below and in AfterProcedure.
  if (FHost.SetShortExit) FHost.SetShortExit(true);
  bool started = false;
  // Continue modes fall into the default case, which leaves started false.
  switch (FMode) {
    case astAutoSetup:
      started = FModule.DoAction(doACT_APP_autoSetup_START);
      break;
    case astAutoCalibration:
      started = FModule.DoAction(doACT_APP_autoCalibration_START);
      break;
    case astAutoSetupWithAutoCalibration:
      started = FModule.DoAction(doACT_APP_autoSetupWithAutoCalibration_START);
      break;
    default:
      break;
  }
  // Before release C the ECU does not clear what a new model makes stale.
  if (started && Calibrates(FMode) && !FModule.CheckMinReleaseVersion("C")) {
    FModule.DoAction(doACT_APP_clearAllGasRpmMaps);
    FModule.DoAction(doACT_APP_clearMapAdaptationB1);
  }
  // Undoes the short exit and marks the task-bar button as failed. No progress is begun.
  if (!started) {
    FProblem = TranslateText(TrNoop("the ECU did not start the procedure"));
    if (FHost.SetShortExit) FHost.SetShortExit(false);
    Taskbar(TTaskbarProgress::Error);
    RestoreTimers();
    return false;
  }
  // Arms the ticker, so from here on InProgress() is true.
  BeginProgress(NowMs);
  // The wait and the new readings let the next Display see the work type that the start command
  // set.
  Wait(kSettleMs);
  FModule.GetReadings();
  RestoreTimers();
  Display();
  return true;
}

bool TAutoSetupProcedure::Continue(std::uint64_t NowMs) {
  // Accepts only the continue modes. No command goes to the ECU, because it is already running the
  // procedure.
  if (!Compatible() || !(FMode >= astContinueAutoSetup)) {
    if (FHost.Beep) FHost.Beep();
    return false;
  }
  // Maps a continue mode to its fresh mode, e.g. astContinueAutoCalibration (5) becomes
  // astAutoCalibration (2). Progress, Cancel and EndTexts then treat it as that mode.
  FMode = static_cast<TAutoSetupType>(FMode - 3);
  if (FHost.ForceRefreshUI) FHost.ForceRefreshUI();
  Taskbar(TTaskbarProgress::Normal);
  if (FHost.SetShortExit) FHost.SetShortExit(true);
  BeginProgress(NowMs);
  StopTimers();
  FModule.GetReadings();
  RestoreTimers();
  Display();
  return true;
}

void TAutoSetupProcedure::BeginProgress(std::uint64_t NowMs) {
  FCancelled = false;
  // NowMs + 300 is nonzero, which is what makes InProgress() true. FSetupStartTime starts the
  // elapsed-time clock.
  FTickerNextTime = NowMs + kTickerStepMs;
  FSetupStartTime = NowMs;
  FTickerPos = 0;
  FTickerPosInc = true;
  FStarted = true;
  FFinished = false;
}

bool TAutoSetupProcedure::Cancel(std::uint64_t /*NowMs*/) {
  // Reset on every call; it is set again only when the fitter declines.
  FPreventClose = false;
  const char* question = nullptr;
  if (FMode == astAutoSetup || FMode == astAutoSetupWithAutoCalibration)
    question = TrNoop("Are you sure you want to cancel Auto-Setup procedure?");
  else if (FMode == astAutoCalibration)
    question = TrNoop("Are you sure you want to cancel Auto-Calibration procedure?");
  // Modes other than the three fresh ones have no question, so they only beep.
  if (!Compatible() || !InProgress() || !question) {
    if (FHost.Beep) FHost.Beep();
    return false;
  }
  // With no Confirm callback the cancel goes ahead.
  if (FHost.Confirm && !FHost.Confirm(TranslateText(question))) {
    FPreventClose = true;
    return false;
  }
  StopTimers();
  Wait(kSettleMs);
  FModule.GetReadings();
  bool stopped = false;
  // The stop command follows the ECU's work type as just read, not FMode.
  if (FModule.WorkTypeAutoSetupActive() || FModule.WorkTypeAutoSetupWithCalibrationActive())
    stopped = FModule.DoAction(doACT_APP_autoSetup_STOP);
  else if (FModule.WorkTypeCalibrationActive())
    stopped = FModule.DoAction(doACT_APP_autoCalibration_STOP);
  else {
    // The ECU has ended it already: nothing to send.
    RestoreTimers();
    return false;
  }
  // Once a stop was sent, the cleanup runs whether or not it succeeded. The emulator mask is
  // written and sent while the state's change monitoring is off.
  FModule.DoAction(doACT_APP_toPetrolImmediately);
  if (FHost.MonitorChanges) FHost.MonitorChanges(false);
  FModule.UIStateTrel().Var(tvRealEmulatorsOnOffMask).SetIntValue(255);
  FModule.DoAction(doACT_APP_setGasEmulatorState);
  if (FHost.MonitorChanges) FHost.MonitorChanges(true);
  Wait(kSettleMs);
  FModule.GetReadings();
  // Set before Finish, so that EndTexts shows the cancelled text; the zero time ends InProgress().
  FCancelled = true;
  FTickerNextTime = 0;
  RestoreTimers();
  Finish(true);
  Display();
  // Reports only whether the stop command succeeded.
  return stopped;
}

void TAutoSetupProcedure::Finish(bool ByApplication) {
  // The FStarted guard makes any second call a no-op. With ByApplication the timers are stopped
  // around the re-read.
  if (!FStarted) return;
  FStarted = false;
  FFinished = true;
  if (ByApplication) StopTimers();
  AfterProcedure();
  if (ByApplication) RestoreTimers();
}

void TAutoSetupProcedure::AfterProcedure() {
  FTickerNextTime = 0;
  // Reads back what the procedure changed in the ECU, then refreshes the bindings and ends the
  // short poll.
  FModule.ReadParametersAfterAutoSetup();
  if (FHost.ForceRefreshUI) FHost.ForceRefreshUI();
  if (FHost.SetShortExit) FHost.SetShortExit(false);
}

void TAutoSetupProcedure::Closed() {
  FTickerNextTime = 0;
  StopTimers();
  // A procedure still marked started gets its after-procedure step here. That step needs no timer
  // bracket of its own, because it already runs between StopTimers and RestoreTimers.
  if (FStarted) {
    FStarted = false;
    FFinished = true;
    AfterProcedure();
  }
  if (FHost.Taskbar) FHost.Taskbar(TTaskbarProgress::None, 0, 0);
  RestoreTimers();
  // Monitoring is switched on whatever state Cancel left it in.
  if (FHost.MonitorChanges) FHost.MonitorChanges(true);
}

// --- What the dialog shows ---------------------------------------------------------

const TAutoSetupView& TAutoSetupProcedure::Update(std::uint64_t NowMs, bool OffLine) {
  if (OffLine) {
    // FBlockerUpdate is never cleared, so from now on Display draws nothing more.
    FBlockerUpdate = true;
    FView.CloseNow = true;
    return FView;
  }
  if (InProgress()) Ticker(NowMs);
  const TUIStateTrel& state = FModule.UIStateTrel();
  const int workType = state.Var(tvRealSystemWorkType).IntValue();
  const int setupState = state.Var(tvRealAutoSetupState).IntValue();
  const int calibrationState = state.Var(tvRealCalibrationState).IntValue();
  // Redraws only on a change. FSeen* hold the values of the last Display.
  if (workType != FSeenWorkType || setupState != FSeenSetupState ||
      calibrationState != FSeenCalibrationState)
    Display();
  Progress();
  // The elapsed text stays at its last value once the procedure is over.
  if (FSetupStartTime != 0 && (InProgress() || FStarted)) {
    // For example, 65 s gives 1 and 5, which "%.02d" pads to "01:05".
    const std::uint64_t seconds = (NowMs - FSetupStartTime) / 1000;
    FView.ElapsedText =
        TranslateText(TrNoop("Elapsed time:")) + " " +
        FormatPlain("%.02d:%.02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
  }
  return FView;
}

void TAutoSetupProcedure::Ticker(std::uint64_t NowMs) {
  // Catches up on missed steps: an Update that comes 900 ms late applies three steps.
  while (FTickerNextTime != 0 && NowMs >= FTickerNextTime) {
    FTickerNextTime += kTickerStepMs;
    // The direction flips at 8 going up and at 1 going down, so the position bounces between 1 and
    // 8.
    if (FTickerPosInc && FTickerPos >= kTickerLast) FTickerPosInc = false;
    if (!FTickerPosInc && FTickerPos <= 1) FTickerPosInc = true;
    FTickerPos += FTickerPosInc ? 1 : -1;
  }
  FView.TickerPos = FTickerPos;
}

void TAutoSetupProcedure::Progress() {
  const TUIStateTrel& state = FModule.UIStateTrel();
  const int setupMax = state.Var(tvSessionAutoSetupMaxStep).IntValue();
  const int calibrationMax = state.Var(tvSessionCalibrationMaxStep).IntValue();
  const int setupStep = state.Var(tvRealAutoSetupStep).IntValue();
  const int calibrationStep = state.Var(tvRealCalibrationStep).IntValue();
  int position = 0, maximum = 1;
  // Modes other than the three fresh ones show 0 of 1.
  switch (FMode) {
    case astAutoSetup:
      maximum = setupMax, position = setupStep;
      break;
    case astAutoCalibration:
      maximum = calibrationMax, position = calibrationStep;
      break;
    case astAutoSetupWithAutoCalibration:
      // For example, with setup max 12, calibration max 8, setup step 12, state 6 and calibration
      // step 3, this gives step 15 of 20, which is 75%.
      maximum = setupMax + calibrationMax;
      position = setupStep;
      if (CalibrationPhase(state.Var(tvRealAutoSetupState).IntValue())) position += calibrationStep;
      break;
    default:
      break;
  }
  FView.Position = position;
  FView.Maximum = maximum;
  // Full only once the procedure is finished and the ECU reports work type 0.
  FView.BarFull = FFinished && state.Var(tvRealSystemWorkType).IntValue() == 0;
  FView.StepText =
      FormatDisplay(RuntimeFormat(TranslateText(TrNoop("Step %d of %d"))), position, maximum);
  // An ECU that reports no steps yet leaves the percentage at 0.
  FView.PercentText =
      maximum > 0 ? FormatPlain("%d%%", position * 100 / maximum) : std::string("0%");
}

void TAutoSetupProcedure::Display() {
  // Set by an off-line Update; the last view then stays as it was.
  if (FBlockerUpdate) return;
  const TUIStateTrel& state = FModule.UIStateTrel();
  FSeenWorkType = state.Var(tvRealSystemWorkType).IntValue();
  FSeenSetupState = state.Var(tvRealAutoSetupState).IntValue();
  FSeenCalibrationState = state.Var(tvRealCalibrationState).IntValue();
  // Work type 0 means the ECU runs no procedure.
  if (FSeenWorkType != 0)
    DisplayRunning(FSeenWorkType);
  else
    DisplayIdle();
}

void TAutoSetupProcedure::DisplayRunning(int WorkType) {
  const TUIStateTrel& state = FModule.UIStateTrel();
  // An unknown work type shows only the status with its raw value and leaves the rest of the view
  // as it was.
  if (WorkType != 1 && WorkType != 2 && WorkType != 4) {
    FView.Status = TranslateText(TrNoop("Unrecognized work type")) + " (" +
                   state.Var(tvRealSystemWorkType).Formatted() + ")";
    return;
  }
  // Set by EndTexts when the device was lost. A later running report then closes the dialog and
  // asks the host to check the connection again.
  if (FBlockerClose) {
    FView.CloseNow = true;
    if (FHost.RequestCommunicationRefresh) FHost.RequestCommunicationRefresh();
    return;
  }
  const bool compatible = Compatible();
  const int setupState = state.Var(tvRealAutoSetupState).IntValue();
  const std::string setupText = AutoSetupStateText(setupState, compatible);
  const std::string calibrationText =
      CalibrationStateText(state.Var(tvRealCalibrationState).IntValue(), compatible);
  const std::string setup = TranslateText(TrNoop("Auto-Setup"));
  std::string status = TranslateText(TrNoop("Auto-Setup in progress"));
  // Case 2 is setup alone, case 1 is calibration alone, and case 4 is the combined procedure.
  // During the combined procedure's calibration phase, the calibration text is added and the
  // status changes.
  switch (WorkType) {
    case 2:
      FView.Info =
          setup + "\r\n" +
          (CalibrationPhase(setupState) ? TranslateText(TrNoop("Auto-Config in progress..."))
                                        : setupText);
      break;
    case 1:
      FView.Info = TranslateText(TrNoop("Auto-Calibration")) + "\r\n" + calibrationText;
      status = TranslateText(TrNoop("Auto-Calibration in progress"));
      break;
    default:  // 4
      FView.Info = setup + "\r\n" + setupText;
      if (CalibrationPhase(setupState)) {
        FView.Info += "\r\n" + calibrationText;
        status = TranslateText(TrNoop("Auto-Calibration in progress"));
      }
      break;
  }
  FView.Status = status;
  FView.StatusRed = false;
  FView.CancelVisible = FView.CancelEnabled = true;
  FView.CloseVisible = FView.NextVisible = false;
  FView.ProgressVisible = true;
}

void TAutoSetupProcedure::DisplayIdle() {
  FView.Info.clear();
  // Before any start, only the "preparing" text is shown.
  if (FStarted || FFinished || FCancelled)
    EndTexts();
  else
    FView.Status =
        TranslateText(FMode == astAutoCalibration ? TrNoop("Preparing for Auto-Calibration...")
                                                  : TrNoop("Preparing for Auto-Setup..."));
  const bool over = FFinished || FCancelled || FStarted;
  FView.CloseVisible = FView.NextVisible = over;
  FView.CancelVisible = !over;
  // The panel is offered only after an end that was not cancelled, and only when the owner has not
  // hidden it.
  FView.ShowButtonsPanel = over && !FCancelled && !FHideButtonsPanel;
  FView.ProgressVisible = false;
  FTickerPos = 0;
  FView.TickerPos = 0;
  // A started procedure whose ECU has gone idle ends here. Finish runs after EndTexts has drawn
  // the ECU's end status.
  if (FStarted) Finish(true);
}

// The end of a started procedure, by its status.
void TAutoSetupProcedure::EndTexts() {
  const TUIStateTrel& state = FModule.UIStateTrel();
  const bool compatible = Compatible();
  // A cancel takes precedence over whatever status the ECU reports.
  if (FCancelled) {
    FView.Status = TranslateText(FMode == astAutoCalibration ? TrNoop("Auto-Calibration cancelled.")
                                                             : TrNoop("Auto-Setup cancelled."));
    FView.StatusRed = true;
    Taskbar(TTaskbarProgress::Paused);
    return;
  }
  const int setupStatus = state.Var(tvRealAutoSetupStatus).IntValue();
  const int calibrationStatus = state.Var(tvRealCalibrationStatus).IntValue();
  // The combined mode goes by the setup status.
  const int status = FMode == astAutoCalibration ? calibrationStatus : setupStatus;
  // Status 0 together with an incompatible module is taken as a lost device. FBlockerClose then
  // closes the dialog on the next running report.
  if (status == 0 && !compatible) {
    // The device went away while the procedure ran.
    FView.Status = TranslateText(kDeviceDisconnectedText);
    FView.StatusRed = true;
    FBlockerClose = true;
    return;
  }
  // Every status other than 1 is shown in red.
  FView.StatusRed = status != 1;
  if (FMode == astAutoCalibration) {
    // Calibration statuses 3 to 6 get the error headline above their own text.
    if (status == 1)
      FView.Status = TranslateText(TrNoop("Auto-Calibration finished.")) + "\r\n" +
                     TranslateText(kDrivePrompt);
    else if (status >= 3 && status <= 6)
      FView.Status = TranslateText(TrNoop("Auto-Calibration error.")) + "\r\n" +
                     CalibrationStatusText(status, compatible);
    else
      FView.Status = CalibrationStatusText(status, compatible);
  } else {
    if (status == 1)
      FView.Status =
          TranslateText(TrNoop("Auto-Setup finished.")) + "\r\n" + TranslateText(kDrivePrompt);
    else if (status == 2)
      FView.Status = TranslateText(TrNoop("Auto-Setup calibration error.")) + "\r\n" +
                     CalibrationStatusText(calibrationStatus, compatible);
    else
      FView.Status = AutoSetupStatusText(status, compatible);
  }
  // Success leaves the task-bar button as it was.
  if (FView.StatusRed) Taskbar(TTaskbarProgress::Error);
}

}  // namespace trel
