#pragma once

// The gas ECU's automatic procedures as the fitter follows them: starting,
// continuing, cancelling and finishing Auto-Config (auto-setup),
// Auto-Calibration and the two together, and what the progress dialog shows
// meanwhile (status and information texts, errors in red, the progress of
// both phases, the ticker, the elapsed time, which buttons are offered). The
// ECU runs the procedure; this object sends the commands, reads the readings
// the poll leaves in the user-interface state and, once the procedure is
// over, has everything the ECU changed read again, exactly once.
//
// The window's dialog and the command-line tool each give it their host:
// the beep, the question, the waits, the timers, the task-bar button.

#include <cstdint>
#include <functional>
#include <string>

#include "app/pages/BaseView.h"
#include "devices/gas_ecu/TrelCommands.h"
#include "model/Translator.h"

namespace trel {

class TModuleTrel;

enum TAutoSetupType : std::uint8_t {
  astNone,
  astAutoSetup,
  astAutoCalibration,
  astAutoSetupWithAutoCalibration,
  astContinueAutoSetup,
  astContinueAutoCalibration,
  astContinueAutoSetupWithAutoCalibration,
};

// What the window opens after the dialog.
enum TCloseButtonType : std::uint8_t { cbtClose, cbtShowMap, cbtShowModel };

inline constexpr const char* kAutoSetupCaption = TrNoop("Auto-Setup");

struct TAutoSetupHost {
  std::function<void()> Beep;
  std::function<bool(const std::string& Text)> Confirm;  // yes/no; default yes
  std::function<void(int Ms)> Wait;
  // Around each exchange with the ECU the poll timers stop.
  std::function<void()> StopTimers, RestoreTimers;
  // Every binding refreshed from the state (the window's forced refresh).
  std::function<void()> ForceRefreshUI;
  // The poll cycle keeps to the readings while a procedure runs.
  std::function<void(bool)> SetShortExit;
  // The device was lost during the procedure: the connection is to be
  // checked again.
  std::function<void()> RequestCommunicationRefresh;
  // The user-interface state's change monitoring off (false) and on.
  std::function<void(bool On)> MonitorChanges;
  std::function<void(TTaskbarProgress State, int Position, int Maximum)> Taskbar;
};

struct TAutoSetupView {
  std::string Status;  // the status line
  bool StatusRed = false;
  std::string Info;  // the information text, lines separated by "\r\n"
  int Position = 0, Maximum = 1;
  std::string StepText;     // "Step 3 of 20"
  std::string PercentText;  // "15%"
  bool BarFull = false;
  std::string ElapsedText;  // "Elapsed time: 01:05"
  int TickerPos = 0;        // 0..8
  bool ProgressVisible = false;
  bool CancelVisible = true;
  bool CancelEnabled = false;
  bool CloseVisible = false;
  bool NextVisible = false;
  // "Close and show Map" / "Close and show Model".
  bool ShowButtonsPanel = false;
  // The dialog closes itself (off-line, or the device was lost).
  bool CloseNow = false;
};

// The auto-calibration's parameters as the page fills them from the
// configuration: the gas injector type, its offset for the fuel (in
// tenths of a millisecond, as the page's up-down holds it), the Mazda
// option from the configuration from release C on, the injector's shortest
// injection time.
TAutoCalibrationParams PageAutoCalibrationParams(TModuleTrel& Module);

class TAutoSetupProcedure {
 public:
  TAutoSetupProcedure(TModuleTrel& Module, TAutoSetupHost Host, TAutoSetupType Mode,
                      bool HideButtonsPanel = false);

  // The mode of the page's check boxes; none when neither is checked.
  static TAutoSetupType StartMode(bool AutoConfig, bool AutoCalibration);
  // The continue mode for the ECU's work type; none when it runs none.
  static TAutoSetupType ContinueMode(int WorkType);

  TAutoSetupType Mode() const { return FMode; }
  TAutoCalibrationParams& Params() { return FParams; }
  bool InProgress() const { return FTickerNextTime != 0; }
  bool Started() const { return FStarted; }
  bool Finished() const { return FFinished; }
  bool Cancelled() const { return FCancelled; }
  // The fitter declined to cancel: the window stays open.
  bool PreventClose() const { return FPreventClose; }
  TCloseButtonType CloseButton() const { return FCloseButton; }
  void SetCloseButton(TCloseButtonType Value) { FCloseButton = Value; }
  // Why the last Start could not send the procedure, or empty.
  const std::string& Problem() const { return FProblem; }

  // The dialog has been shown: Continue when a procedure is in progress,
  // else Start.
  bool Shown(std::uint64_t NowMs);
  bool Start(std::uint64_t NowMs);
  bool Continue(std::uint64_t NowMs);
  // Asks first; true when the ECU was told to stop.
  bool Cancel(std::uint64_t NowMs);
  // The end of a started procedure: everything it changed read again.
  void Finish(bool ByApplication);
  // The window closes: what is left of the after-procedure step.
  void Closed();

  // Every cyclic update: ticker, elapsed time, and the display once the
  // ECU's work type or states changed.
  const TAutoSetupView& Update(std::uint64_t NowMs, bool OffLine);
  const TAutoSetupView& View() const { return FView; }

 private:
  bool Compatible() const;
  void Wait(int Ms) const;
  void Taskbar(TTaskbarProgress State) const;
  void StopTimers() const;
  void RestoreTimers() const;
  void BeginProgress(std::uint64_t NowMs);
  void AfterProcedure();
  void Progress();
  void Display();
  void DisplayRunning(int WorkType);
  void DisplayIdle();
  void EndTexts();
  void Ticker(std::uint64_t NowMs);

  TModuleTrel& FModule;
  TAutoSetupHost FHost;
  TAutoSetupType FMode;
  TCloseButtonType FCloseButton = cbtClose;
  TAutoCalibrationParams FParams;
  bool FHideButtonsPanel;
  bool FPreventClose = false;
  bool FCancelled = false;
  bool FStarted = false;
  bool FFinished = false;
  bool FBlockerUpdate = false;
  bool FBlockerClose = false;
  std::uint64_t FSetupStartTime = 0;
  std::uint64_t FTickerNextTime = 0;
  int FTickerPos = 0;
  bool FTickerPosInc = true;
  // The work type and states the display was last drawn for.
  int FSeenWorkType = -1, FSeenSetupState = -1, FSeenCalibrationState = -1;
  std::string FProblem;
  TAutoSetupView FView;
};

}  // namespace trel
