#pragma once

// The connection manager: the single owner of the link to the devices.
//
// It holds the serial port, the modules in registration order (gas ECU,
// adapter, OBD, analog in/out, first-generation adapter, bootloader), the
// global device state, the poll worker and the manager's section. It runs the
// connection sequence, polls every connected module on the worker, reconnects
// a lost device, writes queued settings, searches the ports for a device on a
// worker of its own, and collects the communication errors of a session.
//
// Threads. Every device exchange runs under the manager's section. The poll
// worker holds it for one step at a time; a user action that talks to the
// device first calls StopTimers. Nothing here touches the user interface from
// a worker: what the front end must learn is raised as read-and-clear flags
// (RefreshCommunicationRequired(), StatusChanged() ...) that its main timer
// drains on its own thread.
//
// Reconnection. A failed connection attempt is followed by at least
// kReconnectBackOff without another attempt. The worker measures that pause
// instead of sleeping in it, so the manager's section is free meanwhile and
// StopTimers never waits for it. After more than kOfflineFallbackAttempts
// failed attempts OfflineFallbackDue() tells the front end to offer off-line
// work.
//
// Driving it from a front end (the main window's timer, or a tool):
//   connect:   InitPort(path, true, true), or SearchPortStart() and show
//              SearchPortProgress() until GetSearchPortInProgress() is false
//              (cancel: SearchPortStop() and SetOffLineMode(true));
//              then StartTimerThread() once Connected().
//   each tick: StatusChanged(), RefreshCommunicationRequired(),
//              SearchBootloaderModeWarning(), WritingSettingsFinished(),
//              EmptyDevice(), GetSessionCommunicationErrorsFound() ... are
//              read and cleared; OfflineFallbackDue() offers off-line work.
//   an action that talks to the device: was = StopTimers(); ...;
//              RestoreTimers(was).
//   settings edits: AddPendingSettingsWrite(page).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "comm/ComMultiPort.h"
#include "comm/SessionStatistics.h"
#include "comm/TimerThread.h"
#include "devices/BaseModule.h"
#include "devices/ModuleManager.h"
#include "devices/ThreadOptions.h"
#include "model/AtomicSection.h"
#include "model/DevState.h"

namespace trel {

class TBaseModule;
class TCommon;
class TVariable;
class TVariableRecList;
class TGlobalUIState;

// Programming errors of the manager's callers.
class EManagerError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A page or view whose settings are written to the device by a queued write.
class IBaseSettings {
 public:
  virtual ~IBaseSettings() = default;
  virtual void WriteSettings() = 0;
};

// What the manager needs of the application logic around a connection.
class IManagerLogic {
 public:
  virtual ~IManagerLogic() = default;
  // Rebuild the module set and pages for ModuleName ("default" after a
  // connection when no module was asked for).
  virtual void ReconfigureModules(const std::string& ModuleName, bool ShortSelect) = 0;
  // A connection sequence starts: forget the user's unsent edits.
  virtual void MarkUIStateVariablesClean() {}
  // A connection sequence that clears values: standard settings everywhere,
  // copied to the device state; the identity records are emptied.
  virtual void ResetValuesForConnection() {}
  // Every connection sequence, also one that keeps the values: the identity
  // records of the last unit are emptied, since another unit may answer now.
  virtual void ResetIdentityForConnection() {}
  // The global user-interface state, if the logic has one.
  virtual TGlobalUIState* UIState() { return nullptr; }
  virtual bool AdapterStandalone() const { return false; }
  // Enabling every module for a connection also woke the gas ECU's: the
  // adapter-only set is put back.
  virtual void ApplyAdapterStandalone() {}
  // A connection attempt on Port is about to start (not during a search).
  virtual void OnInitPort(const std::string& Port) { (void)Port; }
  // The serial numbers of the units that answered; empty until one did.
  virtual std::string UnitsIdentity() { return {}; }
};

// Where a port search stands, for a progress display.
struct TSearchPortProgress {
  bool InProgress = false;
  int Step = 0;          // ports tried so far
  int Max = 0;           // ports to try
  std::string Port;      // the port being tried (or last tried)
  bool NoPorts = false;  // the listing found no port
  // Step * 100 / Max, 0 without ports.
  int Percent() const { return Max > 0 ? Step * 100 / Max : 0; }
};

// Counts since the manager was created; unlike the session figures they
// survive reconnections (for diagnostics and long runs).
struct TSessionTotals {
  int Repeats = 0;
  int CrcErrors = 0;
  int ErrorTexts = 0;
  int LostConnections = 0;  // an application device stopped answering
  int FailedAttempts = 0;   // connection attempts that found nothing
};

class TManager : public IModuleManager, public ISessionStatistics {
 public:
  using TClock = std::function<std::uint32_t()>;
  using TPortLister = std::function<std::vector<std::string>()>;

  static constexpr std::chrono::milliseconds kPollInterval{10};
  static constexpr std::chrono::milliseconds kReconnectBackOff{500};
  static constexpr std::chrono::milliseconds kPendingWriteDelay{500};
  static constexpr int kOfflineFallbackAttempts = 5;
  static constexpr int kShownSessionErrors = 5;
  static constexpr int kDefaultSearchDelay = 60;
  // How a connection sequence waits for another one or for a settings write.
  static constexpr std::chrono::milliseconds kInitWaitStep{200};
  static constexpr std::chrono::milliseconds kInitWaitLimit{1000};

  TManager();
  ~TManager() override;
  TManager(const TManager&) = delete;
  TManager& operator=(const TManager&) = delete;

  // The first manager created, while it exists.
  static TManager* Global();

  void SetLogic(IManagerLogic* Logic) { FLogic = Logic; }
  // The program's common functions: a device connected afresh must be
  // warned about its warranty again at the first settings change.
  void SetCommon(TCommon* Common) { FCommon = Common; }
  // The thread that may fire OnShowStatusLabels (the creating thread by default).
  void SetMainThread(std::thread::id Id) { FMainThread = Id; }
  // Fired by UpdateMainThreadStatus on the main thread only.
  std::function<void()> OnShowStatusLabels;
  // Milliseconds of a monotonic clock; tests replace it.
  void SetClock(TClock Clock) { FClock = std::move(Clock); }
  // The serial ports a search tries; ListCommPorts by default.
  void SetPortLister(TPortLister Lister) { FPortLister = std::move(Lister); }

  // --- IModuleManager.
  void AddModule(TBaseModule& Module) override;
  void RemoveModule(TBaseModule& Module) override;
  bool DeviceCompatible() const override { return FDeviceCompatible; }
  void SetDeviceCompatible(bool Value) override;
  bool OffLineMode() const override { return FOffLineMode; }
  void SetOffLineMode(bool Value);
  bool BootloaderMode() const override { return FBootloaderMode; }
  // Raises EManagerError while off-line (the value stays stored).
  void SetBootloaderMode(bool Value) override;
  void RegisterSessionCommandError(const std::string& Text) override;
  IComChannel* ComPort() override { return &FComPort; }
  TGlobalDevState& InternalDevState() override { return FDevState; }

  // --- ISessionStatistics (the frame protocols report here).
  void RegisterSessionCommandRepeat() override {
    ++FSessionCommandRepeatCount;
    ++FTotalRepeats;
  }
  void RegisterSessionCommandCrcError() override {
    ++FSessionCommandCrcErrorCount;
    ++FTotalCrcErrors;
  }
  TSessionTotals SessionTotals() const {
    return {FTotalRepeats, FTotalCrcErrors, FTotalErrorTexts, FTotalLostConnections,
            FTotalFailedAttempts};
  }

  TComMultiPort& Port() { return FComPort; }
  TAtomicSection& AtomicSection() override { return FAtomicSection; }
  TTimerThread& TimerThread() { return FTimerThread; }
  std::vector<TBaseModule*> Modules() const;
  // The same call on every module, in order.
  void EnableModules(bool Enable);
  void ReadInitParameters();
  void SetFactorySettings();
  void SetStandardSettings(const TSectionNames& Sections);
  void WriteAllParameters(TDataTransferOptions DataOptions);
  void CopyExtraFromDevState();
  void AddRecorderVariables(TVariableRecList& RecList);
  bool IsVariableRecordable(const TVariable& Variable);
  // The settings-file sections of the modules that answered (off-line: of
  // those that answered at the last connection).
  TSectionNames PrepareFileSections();
  // Called on the worker after each poll of a connected device (the
  // recorder's sample), under the manager's section.
  void SetOnRecorderSample(std::function<void()> Sample) { FOnRecorderSample = std::move(Sample); }

  // --- Connection.
  // The connection sequence; the caller holds the manager's section or is
  // the only one talking to the device. While another sequence or a settings
  // write to the device runs, it waits in steps of kInitWaitStep, at most
  // kInitWaitLimit; a sequence still running then drops this one.
  void InitCommunication(bool ClearValues);
  // Switch the port to Path and, when AutoOpen or the port is open, connect.
  // Never raises: a port that cannot be opened counts as a failed attempt.
  void ChangePort(const std::string& Path, bool AutoOpen, bool ClearValues);
  // Every connection attempt goes through here: remembers Path as the
  // configured port and tells the logic (unless a search runs).
  void InitPort(const std::string& Path, bool AutoOpen, bool ClearValues);
  std::string ConfiguredPort() const {
    std::lock_guard lock(FConfiguredPortLock);
    return FConfiguredPort;
  }
  void SetConfiguredPort(const std::string& Path) {
    std::lock_guard lock(FConfiguredPortLock);
    FConfiguredPort = Path;
  }
  // Connected to an application device or to a bootloader.
  bool Connected() const { return FDeviceCompatible || FBootloaderMode; }
  bool InitCommunicationInProgress() const { return FInitCommunicationInProgress; }
  int InitCommunicationErrorCount() const { return FInitCommunicationErrorCount; }
  void ResetInitCommunicationErrorCount() { FInitCommunicationErrorCount = 0; }
  // Not connected, not off-line, and the attempts since the last success
  // exceed kOfflineFallbackAttempts: time to offer off-line work.
  bool OfflineFallbackDue() const;
  std::string DefaultModuleName() const;
  void SetDefaultModuleName(const std::string& Name);

  // --- Poll worker.
  // One poll step (the worker's step; tests call it directly).
  void TimerThreadWorkStep();
  // Starts the worker (first call) and switches it on.
  void StartTimerThread();
  // Raises the skip flag and switches the worker off, waiting for the step in
  // progress; returns whether it was on.
  bool StopTimers();
  void RestoreTimers(bool WasEnabled);
  // Ends both workers for good (before the modules go away).
  void Shutdown();
  // The program is ending: no exchange starts any more, so that a
  // connection sequence a worker is in stops after the exchange in progress
  // rather than read on for seconds.
  void BeginShutdown() { FShuttingDown = true; }
  bool ShuttingDown() const override { return FShuttingDown; }
  TThreadOptions ThreadOptions() const override { return FThreadOptions; }
  void SetThreadOptions(TThreadOptions Value) { FThreadOptions = Value; }
  bool TimerThreadShortExit() const override { return FTimerThreadShortExit; }
  void SetTimerThreadShortExit(bool Value) { FTimerThreadShortExit = Value; }
  bool TesterSkipExecute() const override { return FTesterSkipExecute; }
  // The first read after connecting stops after the identity: for tools
  // that read only what their command needs.
  void SetTesterSkipExecute(bool Value) { FTesterSkipExecute = Value; }

  // --- Read-and-clear flags for the main timer.
  bool RefreshHardwareLockRequired() { return FRefreshHardwareLockRequired.exchange(false); }
  bool RefreshCommunicationRequired() { return FRefreshCommunicationRequired.exchange(false); }
  // A window lost the device in the middle of its work: the next tick
  // refreshes the connection as after a new one.
  void RequestCommunicationRefresh() { FRefreshCommunicationRequired = true; }
  bool RefreshStandardSettingsRequired() {
    return FRefreshStandardSettingsRequired.exchange(false);
  }
  bool UpdateUIRequired() { return FUpdateUIRequired.exchange(false); }
  bool ForceRefreshUIRequired() { return FForceRefreshUIRequired.exchange(false); }
  void SetForceRefreshUIRequired() override { FForceRefreshUIRequired = true; }
  bool TimerThreadSkipExecute() { return FTimerThreadSkipExecute.exchange(false); }
  bool WritingSettingsFinished() { return FWritingSettingsFinished.exchange(false); }
  bool EmptyDevice() { return FEmptyDevice.exchange(false); }
  void SetEmptyDevice() override { FEmptyDevice = true; }
  void SetRefreshHardwareLockRequired() override { FRefreshHardwareLockRequired = true; }
  void SetUpdateUIRequired() override { FUpdateUIRequired = true; }
  bool AdapterStandalone() const override { return FLogic && FLogic->AdapterStandalone(); }
  // A bootloader answered a connection sequence: ask about the firmware update.
  bool SearchBootloaderModeWarning() { return FSearchBootloaderModeWarning.exchange(false); }
  // Asks the bootloader question again on a later tick.
  void SetSearchBootloaderModeWarning() { FSearchBootloaderModeWarning = true; }
  // The connection state changed on a worker: refresh the status labels.
  bool StatusChanged() { return FStatusChanged.exchange(false); }
  // Milliseconds of the manager's clock (the front end's time stamps).
  std::uint32_t TickCount() const { return FClock(); }
  // True once Now has reached Deadline on that clock (it wraps after 49
  // days: the distance decides, not the values).
  static bool Reached(std::uint32_t Now, std::uint32_t Deadline) {
    return static_cast<std::int32_t>(Now - Deadline) >= 0;
  }
  // On the main thread fires OnShowStatusLabels; elsewhere raises StatusChanged.
  void UpdateMainThreadStatus();

  // --- Activity flags set by the settings flows.
  std::atomic<bool> FResettingDeviceSettings{false};
  std::atomic<bool> FReadingSettingsFromDevice{false};
  std::atomic<bool> FReadingSettingsFromFile{false};
  std::atomic<bool> FWritingSettingsToFile{false};
  std::atomic<bool> FChangingBaudRateFast{false};
  std::atomic<bool> FChangingBaudRateSafe{false};
  bool WritingSettingsToDevice() const { return FWritingSettingsToDevice; }
  void SetWritingSettingsToDevice(bool Value) { FWritingSettingsToDevice = Value; }
  // Clears the controller's fast-speed blockers at every connection.
  std::function<void()> FClearFastBaudRateBlockers;
  TComBaudRate BaudRateSafeDefault() const override { return FBaudRateSafeDefault; }
  TComBaudRate BaudRateFastDefault() const override { return FBaudRateFastDefault; }
  // The fitter's choice among the fast speeds, for the link and for the
  // firmware update; the next switch uses it.
  void SetBaudRateFastDefault(TComBaudRate Rate) { FBaudRateFastDefault = Rate; }
  TComBaudRate BaudRateFastUpdate() const { return FBaudRateFastUpdate; }
  void SetBaudRateFastUpdate(TComBaudRate Rate) { FBaudRateFastUpdate = Rate; }
  // Sets the port's speed for the next attempt to reach a device that was
  // lost: the link's own speed first, then, after a fast one, the safe and
  // the fast speed in turn. For a closed port, before the attempt.
  void ChooseReconnectSpeed();
  TComBaudRate CurrentBaudRate() const override { return FComPort.BaudRate(); }

  // --- Session errors.
  void ClearSessionErrors();
  int GetSessionCommandErrorsCount() const;
  std::vector<std::string> SessionCommandErrors() const;
  // Read and cleared.
  bool GetSessionCommunicationErrorsFound() {
    return FSessionCommunicationErrorsFound.exchange(false);
  }
  // Asks the front end again on its next tick (its question was refused).
  void SetSessionCommunicationErrorsFound() { FSessionCommunicationErrorsFound = true; }
  int SessionCommandRepeatCount() const { return FSessionCommandRepeatCount; }
  int SessionCommandCrcErrorCount() const { return FSessionCommandCrcErrorCount; }
  // The first five texts joined by "\r\n", then "(%d more...)" for the rest.
  static std::string FormatSessionCommandErrors(const std::vector<std::string>& Errors);
  // Asks what to do about the errors: 1 when there are none, else the
  // answer (Yes 6 update, No 7 reconnect, Cancel 2 off-line). A question
  // refused because another box is open keeps the errors for later.
  int DisplaySessionCommandErrors(TCommon& Common);

  // --- Queued settings writes.
  // Queues Target (or keeps its queued entry) and postpones the whole write
  // to kPendingWriteDelay from now.
  void AddPendingSettingsWrite(std::shared_ptr<IBaseSettings> Target);
  // Anything queued, a queued write running, or a settings write in progress.
  bool GetPendingSettingsWrite() const;

  // --- Port search (on its own worker).
  // False when a search is already running.
  bool SearchPortStart(int DelayMs = kDefaultSearchDelay);
  // Stops the search, waiting for the attempt in progress.
  void SearchPortStop();
  bool GetSearchPortInProgress() const { return FSearchInProgress; }
  TSearchPortProgress SearchPortProgress() const;
  // One search step (the search worker's step).
  void SearchPortThreadWorkStep();

 private:
  std::uint32_t Now() const { return FClock(); }
  void PollModules();
  void RunPendingWrites();
  // The fitter's edits not yet sent when a connection sequence starts are
  // held with the identity of the unit they were meant for, across failed
  // attempts, and put back, still to be sent, once the same unit answers
  // again: a link lost for a moment loses no edit, and another car behind
  // the cable gets none of them.
  void HoldUnsentEdits(bool ClearValues);
  void PutBackHeldEdits();
  bool ReconnectDue() const;
  void FailedAttempt();
  void EndSearch();
  static std::uint32_t SteadyMilliseconds();

  TComMultiPort FComPort;
  TTimerThread FTimerThread{"Poll", "Manager"};
  TTimerThread FSearchPortThread{"Search", "Manager"};
  TAtomicSection FAtomicSection{"Manager", TAtomicSection::RankManager};
  TGlobalDevState FDevState;
  IManagerLogic* FLogic = nullptr;
  std::atomic<TCommon*> FCommon{nullptr};
  TClock FClock = &TManager::SteadyMilliseconds;
  TPortLister FPortLister;
  std::thread::id FMainThread;
  std::function<void()> FOnRecorderSample;

  mutable std::mutex FModulesLock;
  std::vector<TBaseModule*> FModuleList;

  std::vector<std::shared_ptr<IBaseSettings>>
      FPendingSettingsWriteList;  // under the variables' section
  int FPendingSettingsWriteHead = 0;
  std::atomic<std::uint32_t> FPendingSettingsWriteTime{0};
  struct THeldEdits {
    std::string Identity;
    std::vector<std::pair<TVariable*, TRawData>> Values;
    std::vector<std::shared_ptr<IBaseSettings>> Writes;
  };
  THeldEdits FHeldEdits;  // on the thread of the connection sequence

  std::atomic<TThreadOptions> FThreadOptions{ThreadOption(optRealVariables) |
                                             ThreadOption(optOBDRealVariables) |
                                             ThreadOption(optAIORealVariables)};
  mutable std::mutex FDefaultModuleNameLock;
  std::string FDefaultModuleName;
  mutable std::mutex FConfiguredPortLock;
  std::string FConfiguredPort;
  TComBaudRate FBaudRateSafeDefault = comBR9600;
  TComBaudRate FBaudRateFastDefault = comBR38400;
  TComBaudRate FBaudRateFastUpdate = comBR38400;
  TComBaudRate FLostAtRate = comBRUnknown;  // the link's speed when the device was lost

  std::atomic<bool> FBootloaderMode{false};
  std::atomic<bool> FOffLineMode{false};
  std::atomic<bool> FDeviceCompatible{false};
  std::atomic<bool> FWritingSettingsToDevice{false};
  std::atomic<bool> FWritingSettingsFinished{false};
  std::atomic<bool> FEmptyDevice{false};
  std::atomic<bool> FInitCommunicationInProgress{false};
  std::atomic<std::thread::id> FInitCommunicationThread{};
  std::atomic<int> FInitCommunicationErrorCount{0};
  std::atomic<std::uint32_t> FLastFailedAttempt{0};
  // The port's path did not exist when the last attempt failed.
  std::atomic<bool> FPortMissingAtLastAttempt{false};
  std::atomic<bool> FShuttingDown{false};

  mutable std::mutex FSessionErrorsLock;
  std::vector<std::string> FSessionCommandErrors;
  std::atomic<int> FSessionCommandRepeatCount{0};
  std::atomic<int> FSessionCommandCrcErrorCount{0};
  std::atomic<bool> FSessionCommunicationErrorsFound{false};
  std::atomic<int> FTotalRepeats{0};
  std::atomic<int> FTotalCrcErrors{0};
  std::atomic<int> FTotalErrorTexts{0};
  std::atomic<int> FTotalLostConnections{0};
  std::atomic<int> FTotalFailedAttempts{0};

  std::atomic<bool> FRefreshHardwareLockRequired{false};
  std::atomic<bool> FRefreshCommunicationRequired{false};
  std::atomic<bool> FRefreshStandardSettingsRequired{false};
  std::atomic<bool> FUpdateUIRequired{false};
  std::atomic<bool> FForceRefreshUIRequired{false};
  std::atomic<bool> FTimerThreadShortExit{false};
  std::atomic<bool> FTimerThreadSkipExecute{false};
  std::atomic<bool> FTesterSkipExecute{false};
  std::atomic<bool> FSearchBootloaderModeWarning{false};
  std::atomic<bool> FStatusChanged{false};

  // Port search.
  mutable std::mutex FSearchLock;
  std::vector<std::string> FSearchPorts;
  std::atomic<int> FSearchPortStep{0};
  std::atomic<int> FSearchPortMax{0};
  std::string FSearchOrigPort;
  std::string FSearchCurrentPort;
  std::atomic<bool> FSearchPortNoComPorts{false};
  std::atomic<bool> FSearchInProgress{false};
};

}  // namespace trel
