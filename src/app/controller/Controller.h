#pragma once

// Every user command of the program as an action, and the flows they start:
// connecting, going off-line, changing the port and the link speed, sending
// the device to its bootloader and back, locking it, changing the language
// and the view, the settings buttons, factory settings, the OBD and
// diagnostic commands and the close query. The main timer's tick lives here
// too: it turns what the worker raised into what the fitter sees and asks.
//
// The controller reaches the window only through IOrvexMainForm and the
// readings panel through IOrvexReadingsPanel. Everything runs on the user
// interface thread, except the few operations that say they may be called
// from a worker.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/Action.h"
#include "app/controller/ConnectionChecks.h"
#include "app/controller/ControllerInterfaces.h"
#include "devices/gas_ecu/TrelCommands.h"

namespace trel {

class TLogic;
class TConfig;
class TCommon;
class TManager;
class TModuleSet;
class TOBDCodeActions;

enum TWindowView : int {
  wvDeviceStandard = 0,
  wvDevicePlus = 1,
  wvDevicePro_G = 2,
  wvDeviceProPlus = 3
};
// Where the OBD client stands with the car.
enum class TOBDPhase { Disconnected, Detecting, Connecting, Connected, Disconnecting };
enum TBaudRateWarning { brwFastCommunication, brwFastUpdate };
enum TDeviceUpdateType { upDevice, upAdapter };

// Why fast communication or fast update cannot be used, in the order the
// reasons are told.
enum TFastBaudRateBlocker : std::uint8_t {
  fbbBluetooth,   // the port is a Bluetooth port
  fbbOBDAdapter,  // an OBD adapter of either generation is connected
  fbbGasEcu,      // the gas ECU firmware cannot run fast communication
  fbbBootloader,  // the bootloader is too old for fast update
};

// The main timer as the window provides it.
struct TMainTimerHooks {
  std::function<void(bool)> SetEnabled;
  std::function<bool()> Enabled;
  std::function<void(int Milliseconds)> SetInterval;
  std::function<int()> Interval;
};

class TController : public IConnectionCheckHost {
 public:
  // The language actions with their codes, in the order of the menu.
  struct TLanguageAction {
    const char* Action;
    const char* Code;
    const char* Caption;  // the language's own name
  };
  static const std::vector<TLanguageAction>& LanguageActions();

  TController(TLogic& Logic, TConfig& Config);
  ~TController() override;
  TController(const TController&) = delete;
  TController& operator=(const TController&) = delete;

  TActionList& Actions() { return FActions; }
  // Handler runs when the named action executes (layers the controller
  // does not know, like the recorder, wire their actions so).
  void On(const std::string& Name, std::function<void()> Handler);
  TAction& Action(const std::string& Name) const { return FActions[Name]; }
  TLogic& Logic() const { return FLogic; }

  void SetMainForm(IOrvexMainForm* Form) { FOrvexForm = Form; }
  void SetReadingsPanel(IOrvexReadingsPanel* Panel) { FOrvexReadingsPanel = Panel; }
  void SetMainTimer(TMainTimerHooks Hooks);
  void AddCyclicTarget(ICyclicTarget& Target);
  void RemoveCyclicTarget(ICyclicTarget& Target);

  // --- Main timer (ControllerTimer.cpp).
  // Called when the main window is first shown: the first tick starts the
  // logic and connects.
  void Initialize();
  // The timer's handler: the start handler on the first tick, then the
  // main tick.
  void TimerMainTimer();
  void TimerMainStart(const std::string& Caller);
  void TimerMainStop(const std::string& Caller);
  void TimerThreadStart(const std::string& Caller);
  void TimerThreadStop(const std::string& Caller);
  // The window's caption: program version, gas ECU, adapter.
  void UpdateFormCaption();
  TConnectionChecks& Checks() const { return *FChecks; }

  // --- Connection (ControllerConnection.cpp).
  void DeviceConnect();
  void DeviceChangePort(const std::string& Path);
  void MarkDeviceOffline(bool Checked, bool ModifyThread);
  void DeviceReset();
  void DeviceBootloader(bool ByUser);
  void DeviceLock();
  void DeviceUnlock();
  void UpdateHardwareLock();
  // The machine slept: an on-line program goes off-line and offers to
  // reconnect.
  void SystemSlept();
  // A lock code: exactly four digits, 1 ... 9999.
  static bool LockCodeValid(const std::string& Text);
  // The port lists (device paths, display names), refreshed at most every
  // two seconds by the tick.
  void ListAllCommPorts();
  const std::vector<std::string>& CommPaths() const { return FCommPaths; }
  // The port was chosen for this run (on the command line): connecting
  // tries it alone instead of searching every port.
  void SetFixedPort(bool Value) { FFixedPort = Value; }
  const std::vector<std::string>& CommNames() const { return FCommNames; }

  // --- Link speed (ControllerConnection.cpp).
  bool DeviceSetSafeBaudRate(bool ReopenPort);
  bool DeviceSetFastBaudRate(bool ReopenPort);
  bool CanPerformFastCommunication() const;
  bool CanPerformFastUpdate(TDeviceUpdateType UpdateType) const;
  std::string PrepareWarningHintForFastCommunication() const;
  std::string PrepareWarningHintForFastUpdate() const;
  bool ShowWarningsBeforeChangeBaudRate(TBaudRateWarning Warning);
  void ComputeFastBaudRateBlockers();
  void ClearFastBaudRateBlockers() { FFastBaudRateBlocker.fill(false); }
  bool FastBaudRateBlocker(TFastBaudRateBlocker Which) const { return FFastBaudRateBlocker[Which]; }
  void UpdateFastCommunicationAction();

  // --- Language and views (ControllerConnection.cpp).
  void LanguageChange(const std::string& Code, bool UpdateControls);
  void TranslateUI();
  TWindowView GetWindowView() const;
  void SetWindowView(TWindowView Value);
  void UpdateViewMenuActions(TWindowView Value);

  // --- What the hardware allows the window to show.
  TUIActiveFlags PrepareUIActiveFlags() const;
  // The window's hardware refresh: the flags (with the page it should
  // open after a connection).
  TUIActiveFlags UpdateUIToHardware();
  void UpdateUIReadingsPanel();
  void ShowOrHideActionsGUIToHardware(const TUIActiveFlags& Flags);
  void HideActionsStandaloneAtStart();
  bool JustConnectedToDevice() const { return FJustConnectedToDevice; }

  // --- Commands (ControllerCommands.cpp).
  void UpdateSettingsActions(bool CheckSupport);
  bool SettingsRead();
  bool SettingsStandard();
  bool SettingsWrite(bool ByUser);
  // Edits queued for the automatic write go to the device now (the queue is
  // waited for); true when nothing is left queued.
  bool FinishPendingSettingsWrite();
  void SettingsAutoSave();
  bool FactorySettings();
  // The main window's close query; Main is false for a settings dialog.
  bool FormCloseQuery(bool Main);
  // The wait panel's message from the manager's flags ("" for none).
  std::string WaitStatusText(std::uint32_t& Rgb) const;
  void ShowWaitStatusPanel();
  bool SetGasValveState(bool Flag);
  bool SetGasEmulatorState(int Number);
  bool SetAllGasEmulatorState(bool AllGas);
  void PanelSwitchClick(bool RightButton);
  // The command a click on the driver-panel switch sends in SystemState
  // (ReleaseE: the gas ECU is of release E or later; SwitchOn: its switch
  // is on).
  static TDoActionTrel PanelSwitchAction(int SystemState, bool ReleaseE, bool SwitchOn,
                                         bool RightButton);
  TOBDCodeActions& OBDCodeActions() const { return *FOBDCodeActions; }

  // --- Calibration and service commands (ControllerCalibration.cpp). The
  // map commands may run on a worker; ByUser asks the question first.
  bool CalibrationSetModel(bool ByUser);
  bool CalibrationClearMapGas(bool ByUser);
  bool CalibrationClearMapPetrol(bool ByUser);
  bool CalibrationAbortAutoVerify();
  bool ConfigDetectIgnitionSeq();
  bool DetermineCamshaftDivider();
  bool ClearDebugCounters(int Counter);
  // The explanation of the petrol-injection merge mode, in a warning box.
  void ShowAutoConfigDriveGasInjFromRpmInfo();
  // The readings in a window of their own; refused with a beep while the
  // injector test or a firmware update runs.
  void ShowLiveReadingsDialog();
  // "Select settings": the index of the item the fitter picked, -1 when
  // none was (or the list is open already, or the window offers none).
  int ShowConfigSelectDialog(const std::vector<std::string>& Items, const std::string& Caption);
  // The model page's keys: Esc and Enter read and write the model point
  // while ModelActions, Space switches the fuel while FuelAction. A page
  // that offers only the fuel switch leaves Esc and Enter to the window.
  void EnableHiddenModelActions(bool ModelActions, bool FuelAction);
  // Set by the calibration pages: the model page hands over its edits, the
  // map page follows a cleared map.
  std::function<void()> FOnPageModelDoSetModel;
  std::function<void()> FOnPageMapAfterClearGasMap;
  std::function<void()> FOnPageMapAfterClearPetrolMap;

  // --- OBD and diagnostics (ControllerOBD.cpp).
  void EnableOBDConnectionActions();
  bool OBDConnect();
  bool OBDDisconnect();
  bool OBDDetect();
  // May be called from the worker (a detection seen by the poll step).
  void OBDConnectInvokeLater();
  bool OBDAdaptReset();
  void OBDAutoClear();
  void ReadDiagnosticErrors();
  bool DiagnosticReadErrors();
  bool DiagnosticClearErrors();
  TOBDPhase OBDPhase() const;
  // The window's status line (and wait panel) refreshed now.
  void ShowStatusLabel();

  // Settings-file questions that guard connecting, the port and off-line
  // work; set by whoever owns the settings-file flows (true: go on).
  std::function<bool(bool Force)> OnQuerySaveSettingsFile;
  // The dialogs the window owns.
  std::function<bool()> OnDriverPanelDialogOpen;
  std::function<void()> OnShowPanelConfigDialog;
  std::function<void()> OnShowBanksConfigDialog;
  std::function<void()> OnShowLiveReadingsDialog;
  std::function<int(const std::vector<std::string>& Items, const std::string& Caption)>
      OnShowConfigSelectDialog;
  std::function<bool()> OnUpdatePageActive;
  std::function<bool()> OnOBDAutoClearDialogOpen;
  std::function<void()> OnShowOBDAutoClearDialog;

  // --- What the connection checks ask (IConnectionCheckHost).
  void StopTimers(const std::string& CallerName) override;
  void Terminate() override;
  void PostAction(const std::string& Name) override;
  void SetCheckVersionUpdate(bool Value) override;
  bool DriverPanelDialogOpen() const override;
  void ShowPanelConfigDialog() override;
  bool UpdatePageActive() const override;

 private:
  void CreateActions();
  void WireActions();
  void WireOBDAndDiagnosticActions();
  void WireCalibrationActions();
  class TMapCommandFrame;
  bool OnMainThread() const;
  bool MapCommandAllowed(bool ByUser, const char* Question);
  void ClearGasMapOnDevice();
  void AskOBDConnectionWhenDue();
  int OBDProtocol() const;
  void ChangePage(TAction& Sender);
  bool QuerySaveSettingsFile(bool Force);
  void Beep();
  IOrvexMainForm& Form() const;
  void Repaint();
  void InvokeLater(const std::string& Name);

  // The tick and its steps (ControllerTimer.cpp).
  void ProgramStart();
  void MainTick();
  void RefreshPortList();
  void HandleConnectionLoss();
  void RefreshCyclicValues();
  std::string BootloaderQuestion() const;
  void SettlePendingOutputs();
  void TakeFinishedSettingsWrite();
  void UpdateMonitorChanges(bool Connected, bool Bootloader);
  void AskAboutCommunicationErrors();
  void AskAboutBootloaderMode();
  void HandleApplicationFlags();
  void AfterConnection();
  void OfferRetry(const std::string& Text);
  bool SearchForDevice();
  std::vector<std::string> PortsToSearch() const;
  bool FinishConnectionAttempt(const char* Caller);
  bool GasEcuLockable() const;
  std::optional<int> AskLockCode(const std::string& Title, const std::string& Prompt);
  bool SendLockAction(int Code, std::uint8_t Action);
  bool DeviceSetRate(bool Fast, bool ReopenPort);
  std::string BlockerReason(TFastBaudRateBlocker Which) const;
  std::string FirstBlockerReason(std::initializer_list<TFastBaudRateBlocker> Order) const;
  void UpdateLanguageSelectImage();
  void RestartUpgradeChecks(std::uint32_t DelayMs = 0);
  void OpenDocumentation(const std::filesystem::path& Path);
  void OpenManuals();
  void OpenSchemas();
  std::uint32_t Now() const;

  // The firmware checks run this long after a connection or an unlock.
  static constexpr std::uint32_t kUpgradeCheckAfterConnectMs = 100;

  TLogic& FLogic;
  TConfig& FConfig;
  std::thread::id FMainThread = std::this_thread::get_id();
  TCommon& FCommon;
  TManager& FManager;
  TModuleSet& FModules;
  TActionList FActions;
  IOrvexMainForm* FOrvexForm = nullptr;
  IOrvexReadingsPanel* FOrvexReadingsPanel = nullptr;
  TMainTimerHooks FTimerMain;
  bool FProgramStarted = false;
  std::vector<ICyclicTarget*> FCyclicTargets;
  std::unique_ptr<TConnectionChecks> FChecks;
  std::unique_ptr<TOBDCodeActions> FOBDCodeActions;

  std::uint32_t FUpdateComPortsTickCount = 0;
  bool FPortsListed = false;
  std::vector<std::string> FCommPaths;
  std::vector<std::string> FCommNames;
  bool FSemaphoreCommunicationErrors = false;
  bool FSemaphoreBootloaderMode = false;
  bool FLanguageChangeInProgress = false;
  bool FJustConnectedToDevice = false;
  std::array<bool, 4> FFastBaudRateBlocker{};
  std::string FFastUpdateBootloaderMinVer;
  bool FWasBluetooth = false;
  bool FFixedPort = false;
  bool FAskForOBDConnection = false;
  // The next connect leaves out the question about saving settings.
  bool FSkipSaveQuestion = false;
  std::atomic<bool> FOBDConnectRequested{false};
  bool FOBDConnectPending = false;
  std::uint32_t FOBDConnectDue = 0;
  std::string FLanguageSelectImage;
  // A box opened by a tick runs a nested event loop in which the timer may
  // fire again; such ticks only refresh.
  bool FInTick = false;
};

}  // namespace trel
