// The main timer: every 50 ms it refreshes what the window shows and turns
// the flags the worker raised into questions and refreshes, on the user
// interface thread. Nothing here talks to a device by itself; only the
// actions a fitter's answer starts do.

#include <mutex>

#include "app/controller/ConnectionChecks.h"
#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/CrashReport.h"
#include "app/core/FormCaption.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/BaseView.h"
#include "devices/DeviceInfo.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {
namespace {

// Interval used until the first tick, which runs ProgramStart; after that the tick interval
// applies.
constexpr int kStartIntervalMs = 100;
constexpr int kTickIntervalMs = 50;
// The port list is rescanned at most this often.
constexpr std::uint32_t kPortListRefreshMs = 2000;

// An empty name when the bootloader has no device info. AskAboutBootloaderMode then skips
// reconfiguring the modules.
std::string BootModuleName(const TModuleBootloader& Boot) {
  return Boot.DeviceInfo() ? Boot.DeviceInfo()->ModuleName() : std::string();
}

}  // namespace

// --- Timers ---------------------------------------------------------------------

void TController::TimerMainStart(const std::string& /*Caller*/) {
  // Both timer hooks are optional: without them, starting and stopping do nothing. The caller name
  // is unused.
  if (FTimerMain.SetEnabled) FTimerMain.SetEnabled(true);
}

void TController::TimerMainStop(const std::string& /*Caller*/) {
  if (FTimerMain.SetEnabled) FTimerMain.SetEnabled(false);
}

void TController::TimerThreadStart(const std::string& /*Caller*/) { FManager.StartTimerThread(); }

// Stopping goes through the manager's StopTimers, not a stop of the thread alone.
void TController::TimerThreadStop(const std::string& /*Caller*/) { FManager.StopTimers(); }

// --- Start ------------------------------------------------------------------------

void TController::Initialize() {
  // Applies the configured off-line mode and clears FProgramStarted, so the next tick runs
  // ProgramStart rather than a normal tick.
  MarkDeviceOffline(FConfig.FOfflineMode, false);
  FProgramStarted = false;
  if (FTimerMain.SetInterval) FTimerMain.SetInterval(kStartIntervalMs);
  TimerMainStart("FormShow");
}

void TController::TimerMainTimer() {
  if (!FProgramStarted) return ProgramStart();
  // A box a tick opens runs a nested event loop; should the timer be
  // delivered inside it, that tick is skipped, so no question is asked
  // twice. (Qt itself holds a timer back while its handler runs.)
  if (FInTick) return;
  FInTick = true;
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } leave{FInTick};
  MainTick();
}

void TController::ProgramStart() {
  FProgramStarted = true;
  // Moves to 50 ms only if the interval is still the start interval or longer, so a shorter
  // interval set elsewhere is kept.
  if (FTimerMain.Interval && FTimerMain.SetInterval && FTimerMain.Interval() >= kStartIntervalMs)
    FTimerMain.SetInterval(kTickIntervalMs);
  UpdateFormCaption();
  // Connects automatically unless off-line mode is checked.
  if (!Action("ActDeviceOffLine").Checked()) Action("ActDeviceConnect").Run();
}

// --- The tick ---------------------------------------------------------------------

void TController::RefreshPortList() {
  // The first call always lists the ports; after that, at most every 2 s. The port action's
  // caption is refreshed on every call.
  if (!FPortsListed || TManager::Reached(Now(), FUpdateComPortsTickCount)) {
    ListAllCommPorts();
    FUpdateComPortsTickCount = Now() + kPortListRefreshMs;
  }
  if (FOrvexForm) FOrvexForm->DevicePortUpdatePerform();
}

// Every tick runs the steps up to the InitCommunicationInProgress check. While a connection
// initialises, the questions, OBD actions, cyclic values and application flags wait. In bootloader
// mode the application flags are skipped; only a communication refresh recomputes the fast-baud
// blockers and the active page.
void TController::MainTick() {
  RefreshPortList();
  const bool offLine = FManager.OffLineMode();
  const bool connected = FManager.DeviceCompatible();
  const bool bootloader = FManager.BootloaderMode();
  // The worker thread stops in bootloader or off-line mode.
  if ((bootloader || offLine) && FManager.TimerThread().Enabled())
    TimerThreadStop("TimerMainTimer (2)");
  UpdateFormCaption();
  if (FOrvexReadingsPanel) FOrvexReadingsPanel->UpdateCyclicValues();
  HandleConnectionLoss();
  ShowStatusLabel();
  // The lock commands follow the connection too: off-line and in the
  // firmware updater there is no application to lock or unlock.
  UpdateHardwareLock();
  UpdateMonitorChanges(connected, bootloader);
  if (FManager.InitCommunicationInProgress()) return;
  TakeFinishedSettingsWrite();
  UpdateFastCommunicationAction();
  EnableOBDConnectionActions();
  AskOBDConnectionWhenDue();
  RefreshCyclicValues();
  // Without a device, changes are never marked as modified.
  if (!connected) FLogic.UIState().SetModified(false);
  AskAboutCommunicationErrors();
  AskAboutBootloaderMode();
  if (FManager.BootloaderMode()) {
    if (FManager.RefreshCommunicationRequired()) {
      ComputeFastBaudRateBlockers();
      FLogic.UpdateActivePage(true);
    }
    return;
  }
  HandleApplicationFlags();
}

// Refresh order: the window, each registered target, the active page, the active view. A missing
// page or view is skipped.
void TController::RefreshCyclicValues() {
  if (FOrvexForm) FOrvexForm->UpdateCyclicValues();
  for (ICyclicTarget* target : FCyclicTargets) target->CyclicUpdate();
  if (IBasePage* page = FLogic.GetActivePage()) page->UpdateCyclicValues();
  if (IBaseView* view = FLogic.GetActiveView()) view->UpdateCyclicValues();
}

// More failed attempts than the manager allows while on-line: off-line,
// and the fitter may try again.
void TController::HandleConnectionLoss() {
  if (!FManager.OfflineFallbackDue()) return;
  MarkDeviceOffline(true, true);
  OfferRetry(Tr("Program is unable to connect with device. Switching to OFF-LINE mode."));
}

void TController::UpdateMonitorChanges(bool Connected, bool Bootloader) {
  // The flag is set inside the variables' atomic section. Monitoring runs only with a compatible
  // application that is not locked, not initialising and not writing settings.
  std::lock_guard section(TVariable::AtomicSection());
  FLogic.UIState().SetMonitorChanges(Connected && !Bootloader && !FLogic.GasEcuLocked() &&
                                     !FManager.InitCommunicationInProgress() &&
                                     !FManager.WritingSettingsToDevice());
}

void TController::AskAboutCommunicationErrors() {
  // The flag keeps a nested event loop from asking twice. The worker thread is stopped while the
  // question is open.
  if (FSemaphoreCommunicationErrors || !FManager.GetSessionCommunicationErrorsFound()) return;
  FSemaphoreCommunicationErrors = true;
  TimerThreadStop("TimerMainTimer (1)");
  // Cancel goes off-line. Yes runs the update window, then the bootloader. No goes off-line and
  // reconnects after this handler. Refused marks the errors as found and resumes the worker. Any
  // other answer simply resumes it.
  switch (FManager.DisplaySessionCommandErrors(FCommon)) {
    case mrCancel:
      MarkDeviceOffline(true, true);
      break;
    case mrYes:
      Action("ActUpdateDevice").Run();
      DeviceBootloader(false);
      break;
    case mrNo:
      MarkDeviceOffline(true, true);
      InvokeLater("ActDeviceConnect");
      break;
    case mrRefused:
      FManager.SetSessionCommunicationErrorsFound();
      TimerThreadStart("TimerMainTimer (1)");
      break;
    default:
      TimerThreadStart("TimerMainTimer (1)");
      break;
  }
  FSemaphoreCommunicationErrors = false;
}

std::string TController::BootloaderQuestion() const {
  TModuleBootloader& boot = FModules.ModuleBootloader();
  // The adapter wording is used when the bootloader's module name equals the adapter's module
  // name; otherwise the gas ECU wording.
  const bool forAdapter = BootModuleName(boot) == FModules.ModuleAdapter().GetModuleName();
  return (forAdapter ? Tr("Firmware updater mode. Do you want to update the OBD Adapter?")
                     : Tr("Firmware updater mode. Do you want to update the Gas ECU?")) +
         boot.GetEmergencyActiveStatus() + "\n\n" + Tr("YES - show update window") + "\n" +
         Tr("NO - reset device") + "\n" + Tr("CANCEL - switch to OFF-LINE mode");
}

// Asked only in bootloader mode, when no question is already open and the manager reports the
// warning.
void TController::AskAboutBootloaderMode() {
  if (!FManager.BootloaderMode() || FSemaphoreBootloaderMode ||
      !FManager.SearchBootloaderModeWarning())
    return;
  FSemaphoreBootloaderMode = true;
  ShowStatusLabel();
  // Cancel goes off-line. Yes reconfigures the modules for the detected module and opens the
  // update window. No resets the device. Refused hands the warning back to the manager.
  switch (FCommon.YesNoCancelQuestion(BootloaderQuestion())) {
    case mrCancel:
      MarkDeviceOffline(true, true);
      break;
    case mrYes: {
      const std::string module = BootModuleName(FModules.ModuleBootloader());
      if (!module.empty()) FLogic.ReconfigureModules(module, true);
      Action("ActUpdateDevice").Run();
      break;
    }
    case mrNo:
      DeviceReset();
      break;
    case mrRefused:
      FManager.SetSearchBootloaderModeWarning();
      break;
    default:
      break;
  }
  FSemaphoreBootloaderMode = false;
}

// All manager flags are read first, then acted on. Standard settings translate the interface only
// when no communication refresh is due, because AfterConnection translates anyway.
void TController::HandleApplicationFlags() {
  const bool standardSettings = FManager.RefreshStandardSettingsRequired();
  const bool communication = FManager.RefreshCommunicationRequired();
  const bool hardwareLock = FManager.RefreshHardwareLockRequired();
  const bool updateUI = FManager.UpdateUIRequired();
  const bool forceRefresh = FManager.ForceRefreshUIRequired();
  const bool emptyDevice = FManager.EmptyDevice();
  if (standardSettings && !communication) TranslateUI();
  if (communication) AfterConnection();
  if (communication || hardwareLock) UpdateHardwareLock();
  if (updateUI) FLogic.UpdateActivePage(true);
  if (forceRefresh) FLogic.ForceRefreshUI();
  TModuleTrel& trel = FModules.ModuleTrel();
  if (trel.ShowWrongPanelDialog()) {
    trel.SetShowWrongPanelDialog(false);
    FChecks->ShowWrongPanelDialogWarning();
  }
  if (FOrvexReadingsPanel) FOrvexReadingsPanel->CheckErrorsWarning();
  const TConnectionCheckResult result = FChecks->RunTickChecks(emptyDevice);
  // The update hint changes only when the checks return one.
  if (result.UpdateHint) Action("ActDeviceUpdate").SetHint(*result.UpdateHint);
}

// A connection has just been initialised: the window follows the hardware,
// outputs a killed program left switched go back, and the checks start.
void TController::AfterConnection() {
  // FJustConnectedToDevice is true only during the window's UpdateGUIToHardware. That is what lets
  // UpdateUIToHardware request the diagnostic-codes page.
  FJustConnectedToDevice = true;
  if (FOrvexForm) FOrvexForm->UpdateGUIToHardware();
  FJustConnectedToDevice = false;
  ComputeFastBaudRateBlockers();
  TranslateUI();
  FLogic.UpdateActivePage(true);
  FLogic.ForceRefreshUI();
  Action("ActDeviceUpdate").SetHint({});
  FChecks->ResetForNewConnection();
  FChecks->CheckForUnlockDevice();
  SettlePendingOutputs();
}

void TController::SettlePendingOutputs() {
  // Joins the messages with blank lines between them into one warning box; nothing is shown when
  // there are none.
  std::string text;
  for (const std::string& line : FLogic.SettlePendingOutputs())
    text += (text.empty() ? "" : "\n\n") + line;
  if (!text.empty()) FCommon.WarningMessage(text);
}

void TController::RestartUpgradeChecks(std::uint32_t DelayMs) {
  FChecks->ScheduleUpgradeCheck(DelayMs);
}

// --- What the checks ask of the controller ------------------------------------------

void TController::StopTimers(const std::string& CallerName) {
  TimerThreadStop(CallerName);
  TimerMainStop(CallerName);
}

void TController::Terminate() {
  if (FOrvexForm) FOrvexForm->Terminate();
}

void TController::PostAction(const std::string& Name) { InvokeLater(Name); }

void TController::SetCheckVersionUpdate(bool Value) {
  Action("ActCheckVersionUpdate").SetChecked(Value);
  FConfig.FCheckVersionUpdate = Value;
}

bool TController::DriverPanelDialogOpen() const {
  return OnDriverPanelDialogOpen && OnDriverPanelDialogOpen();
}

void TController::ShowPanelConfigDialog() {
  if (OnShowPanelConfigDialog) OnShowPanelConfigDialog();
}

bool TController::UpdatePageActive() const { return OnUpdatePageActive && OnUpdatePageActive(); }

void TController::UpdateFormCaption() {
  if (!FOrvexForm) return;
  TCaptionInfo info;
  info.ProgramVersion = FCommon.FormatProgramVersion(TProgramFormatOption::pfoFull);
  info.AdapterStandalone = FLogic.AdapterStandalone();
  info.GasEcu = GasEcuCaptionDevice(FModules.ModuleTrel(), FManager.DeviceCompatible());
  const TModuleAdapter& adapter = FModules.ModuleAdapter();
  info.Adapter = AdapterCaptionDevice(adapter, adapter.ModuleCompatible());
  const std::string caption = FormatFormCaption(info);
  // The caption and the crash report's device list are written only when the text changes.
  if (caption == FOrvexForm->Caption()) return;
  FOrvexForm->SetCaption(caption);
  // A crash report names the devices that were connected.
  TCrashReport::SetDevices(FormatConnectedDevices(info));
}

}  // namespace trel
