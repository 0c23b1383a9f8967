/*
 * TManager owns the serial port and two timer workers. The poll worker reconnects when the link is
 * down, polls each compatible module and then runs the queued settings writes. The search worker
 * tries one listed port per step until a device answers. Both workers and the user interface share
 * FAtomicSection; InitPort and ChangePort lock it again on a thread that already holds it, so the
 * section must allow re-entry. Status changes are reported through FStatusChanged, which the main
 * thread picks up, or through the status hook when called on the main thread.
 */
#include "app/core/Manager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

#include "app/core/Common.h"
#include "app/i18n/Translator.h"
#include "comm/PortList.h"
#include "devices/TextFormat.h"
#include "devices/VariableRec.h"
#include "model/GlobalUIState.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Holds the first manager constructed; later managers do not replace it, and only that manager's
// destructor clears it.
std::atomic<TManager*> GGlobalManager{nullptr};

// Raises an in-progress flag for a scope and lowers it when the scope ends,
// also through an exception.
class TInProgressFlag {
 public:
  explicit TInProgressFlag(std::atomic<bool>& Flag) : FFlag(Flag) { FFlag = true; }
  ~TInProgressFlag() { FFlag = false; }
  TInProgressFlag(const TInProgressFlag&) = delete;
  TInProgressFlag& operator=(const TInProgressFlag&) = delete;

 private:
  std::atomic<bool>& FFlag;
};

// Every copy from the device state refreshes all variables while a scope
// runs. Left set, it would make every later copy overwrite the user's
// unsent edits, so it is cleared also when the scope ends by an exception.
class TRefreshAllScope {
 public:
  // A null state means the scope does nothing.
  explicit TRefreshAllScope(TGlobalUIState* State) : FState(State) {
    if (FState) FState->SetRefreshAllVariables(true);
  }
  ~TRefreshAllScope() {
    if (FState) FState->SetRefreshAllVariables(false);
  }
  TRefreshAllScope(const TRefreshAllScope&) = delete;
  TRefreshAllScope& operator=(const TRefreshAllScope&) = delete;

 private:
  TGlobalUIState* FState;
};

}  // namespace

TManager* TManager::Global() { return GGlobalManager; }

std::uint32_t TManager::SteadyMilliseconds() {
  using namespace std::chrono;
  // The steady clock count is truncated to 32 bits, so the value wraps after about 49.7 days.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TManager::TManager() : FMainThread(std::this_thread::get_id()) {
  TManager* none = nullptr;
  // Registers this manager only when no other manager is registered.
  GGlobalManager.compare_exchange_strong(none, this);

  // The port always starts at the safe default speed; ChooseReconnectSpeed may change it later.
  FComPort.SetBaudRate(FBaudRateSafeDefault);
  FComPort.SetThreadSafe(true);
  FComPort.SetLockingStrategy(lsReadDataWithControl);

  // Both workers start disabled; StartTimerThread and SearchPortStart switch them on.
  FTimerThread.SetInterval(static_cast<int>(kPollInterval.count()));
  FTimerThread.SetDelayType(TTimerDelayType::dtNormalSleep);
  FTimerThread.SetStartType(TTimerThreadStartType::stManualEnable);
  FTimerThread.SetOnWorkStep([this](TTimerThread&) {
    try {
      TimerThreadWorkStep();
    } catch (const std::exception& e) {
      // A worker that dies leaves the program without a link; keep it
      // running and let the user see what went wrong.
      RegisterSessionCommandError(std::string("TimerThreadWorkStep: ") + e.what());
    }
  });

  FSearchPortThread.SetInterval(500);
  FSearchPortThread.SetDelayType(TTimerDelayType::dtLikeTimer);
  FSearchPortThread.SetStartType(TTimerThreadStartType::stManualEnable);
  FSearchPortThread.SetOnWorkStep([this](TTimerThread&) {
    try {
      SearchPortThreadWorkStep();
    } catch (const std::exception& e) {
      // A failing search step also ends the search, so the same fault is not repeated on every
      // step.
      RegisterSessionCommandError(std::string("SearchPortThreadWorkStep: ") + e.what());
      EndSearch();
    }
  });
}

TManager::~TManager() {
  // The workers are stopped before the port is closed, so they do not use a closed port. Close
  // errors are swallowed because a destructor must not throw.
  Shutdown();
  try {
    FComPort.Close();
  } catch (...) {
  }
  TManager* self = this;
  GGlobalManager.compare_exchange_strong(self, nullptr);
}

void TManager::Shutdown() {
  // The search flag is cleared first, so a search step that is still running stops at its next
  // check.
  FSearchInProgress = false;
  FSearchPortThread.WaitFor();
  FTimerThread.WaitFor();
}

// --- Modules ---------------------------------------------------------------

void TManager::AddModule(TBaseModule& Module) {
  std::lock_guard lock(FModulesLock);
  // Adding a module twice is ignored.
  if (std::find(FModuleList.begin(), FModuleList.end(), &Module) == FModuleList.end())
    FModuleList.push_back(&Module);
}

void TManager::RemoveModule(TBaseModule& Module) {
  std::lock_guard lock(FModulesLock);
  FModuleList.erase(std::remove(FModuleList.begin(), FModuleList.end(), &Module),
                    FModuleList.end());
}

std::vector<TBaseModule*> TManager::Modules() const {
  std::lock_guard lock(FModulesLock);
  // Returns a copy, so the loops below call into modules without holding FModulesLock, and modules
  // added or removed meanwhile do not disturb a running loop.
  return FModuleList;
}

void TManager::EnableModules(bool Enable) {
  for (TBaseModule* module : Modules()) module->SetEnabled(Enable);
}

void TManager::ReadInitParameters() {
  for (TBaseModule* module : Modules()) module->ReadInitParameters();
}

void TManager::SetFactorySettings() {
  for (TBaseModule* module : Modules()) module->SetFactorySettings();
}

void TManager::SetStandardSettings(const TSectionNames& Sections) {
  for (TBaseModule* module : Modules()) module->SetStandardSettings(Sections);
}

void TManager::WriteAllParameters(TDataTransferOptions DataOptions) {
  for (TBaseModule* module : Modules()) module->WriteAllParameters(DataOptions);
}

void TManager::CopyExtraFromDevState() {
  for (TBaseModule* module : Modules()) {
    // The variables section is taken separately for each module, not for the whole loop.
    std::lock_guard vars(TVariable::AtomicSection());
    for (TBaseDevState* state : module->InternalUIStates()) state->CopyExtraFromDevState();
  }
}

void TManager::AddRecorderVariables(TVariableRecList& RecList) {
  for (TBaseModule* module : Modules()) {
    // The category is reset before each module and once more at the end, so one module's category
    // never carries over to the next module or to the caller.
    RecList.SetCategory({});
    module->AddRecorderVariables(RecList);
  }
  RecList.SetCategory({});
}

bool TManager::IsVariableRecordable(const TVariable& Variable) {
  // A variable is recordable only if every module agrees; with no modules it is recordable.
  bool available = true;
  for (TBaseModule* module : Modules()) {
    bool mine = true;
    module->IsVariableRecordable(Variable, mine);
    available = available && mine;
  }
  return available;
}

TSectionNames TManager::PrepareFileSections() {
  TSectionNames sections;
  for (TBaseModule* module : Modules()) {
    // Off-line, compatibility is taken from what was remembered after the last connection, not
    // from the live state.
    const bool answered =
        FOffLineMode ? module->ModuleWasCompatibleAfterConnect() : module->ModuleCompatible();
    if (answered) module->PrepareFileSections(sections);
  }
  return sections;
}

// --- Compatibility -----------------------------------------------------------

void TManager::SetDeviceCompatible(bool Value) {
  // Only a real change of value raises the status flag. A lost connection is counted only outside
  // an initialisation sequence and outside off-line mode.
  const bool changed = FDeviceCompatible.exchange(Value) != Value;
  if (Value) {
    FBootloaderMode = false;
  } else {
    // Every top-level module that allows it goes with the device; the
    // bootloader keeps its own state.
    for (TBaseModule* module : Modules())
      if (!module->Parent() && module->ChangeCompatiblityAllowed())
        module->SetModuleCompatible(false);
  }
  if (changed) {
    FStatusChanged = true;
    if (!Value && !FInitCommunicationInProgress && !FOffLineMode) ++FTotalLostConnections;
  }
  if (FInitCommunicationInProgress) UpdateMainThreadStatus();
}

void TManager::SetBootloaderMode(bool Value) {
  if (FBootloaderMode.exchange(Value) != Value) FStatusChanged = true;
  if (!Value) return;
  SetDeviceCompatible(false);
  // The bootloader flag and the device state have already changed by the time this throws.
  if (FOffLineMode) throw EManagerError("Setting BootloaderMode while OffLineMode is enabled");
}

void TManager::SetOffLineMode(bool Value) {
  if (FOffLineMode.exchange(Value) != Value) FStatusChanged = true;
  if (!Value) return;
  SetDeviceCompatible(false);
  SetBootloaderMode(false);
}

void TManager::UpdateMainThreadStatus() {
  // On the main thread the status hook runs at once; on any other thread only the flag is raised,
  // and the main thread handles it later.
  if (std::this_thread::get_id() == FMainThread) {
    if (OnShowStatusLabels) OnShowStatusLabels();
  } else {
    FStatusChanged = true;
  }
}

std::string TManager::DefaultModuleName() const {
  std::lock_guard lock(FDefaultModuleNameLock);
  return FDefaultModuleName;
}

void TManager::SetDefaultModuleName(const std::string& Name) {
  std::lock_guard lock(FDefaultModuleNameLock);
  FDefaultModuleName = Name;
}

// --- Connection --------------------------------------------------------------

void TManager::InitCommunication(bool ClearValues) {
  // A sequence cannot wait for itself.
  if (FInitCommunicationInProgress && FInitCommunicationThread == std::this_thread::get_id())
    return;
  // A sequence on another thread, or a settings write the user interface
  // started, would lose its queue and its values under this one: give it
  // a moment to end.
  for (auto waited = std::chrono::milliseconds{0};
       (FInitCommunicationInProgress || FWritingSettingsToDevice) && waited < kInitWaitLimit;
       waited += kInitWaitStep)
    std::this_thread::sleep_for(kInitWaitStep);
  if (FInitCommunicationInProgress) return;
  // Lowered again on every exit from this method.
  TInProgressFlag running(FInitCommunicationInProgress);
  FInitCommunicationThread = std::this_thread::get_id();
  UpdateMainThreadStatus();

  // Unsent edits must be captured before the write queue below is cleared.
  HoldUnsentEdits(ClearValues);
  {
    std::lock_guard vars(TVariable::AtomicSection());
    // The queue is cleared under the same variables section that AddPendingSettingsWrite takes.
    FPendingSettingsWriteList.clear();
    FPendingSettingsWriteHead = 0;
  }
  FWritingSettingsFinished = false;
  FPendingSettingsWriteTime = 0;

  if (FLogic) FLogic->MarkUIStateVariablesClean();
  FEmptyDevice = false;
  ClearSessionErrors();
  if (FClearFastBaudRateBlockers) FClearFastBaudRateBlockers();

  TGlobalUIState* ui = FLogic ? FLogic->UIState() : nullptr;
  // All variables are refreshed from the device for the whole sequence, and this is undone when
  // the method exits.
  TRefreshAllScope refreshAll(ui);
  if (ClearValues && FLogic) FLogic->ResetValuesForConnection();
  if (FLogic) FLogic->ResetIdentityForConnection();

  FBootloaderMode = false;
  const std::vector<TBaseModule*> modules = Modules();
  EnableModules(true);
  if (FLogic && FLogic->AdapterStandalone() && !FTimerThread.Enabled())
    FLogic->ApplyAdapterStandalone();
  // After a clean start, every module first counts as compatible after connecting; the real
  // results replace this once the device answers.
  if (ClearValues)
    for (TBaseModule* module : modules) module->SetModuleWasCompatibleAfterConnect(true);

  // Every module starts out incompatible and absent. A child is identified only if its parent,
  // listed earlier, turned out compatible.
  for (TBaseModule* module : modules) {
    module->SetModuleCompatible(false);
    module->SetPresentInSession(false);
    if (!module->Enabled()) continue;
    if (!module->Parent() || module->Parent()->ModuleCompatible()) module->InitCommunication();
    if (FBootloaderMode) {
      // Only the bootloader answers: the modules after it are not asked.
      FSearchBootloaderModeWarning = true;
      break;
    }
  }

  // On success the error count, the warranty warning and the modified mark are reset. The modules
  // are then reconfigured, using "default" when no default name is set.
  if (Connected()) {
    FInitCommunicationErrorCount = 0;
    FRefreshCommunicationRequired = true;
    if (TCommon* common = FCommon) common->ClearWarrantyWarningShown();
    if (ui) ui->SetModified(false);
    if (FDeviceCompatible) {
      for (TBaseModule* module : modules)
        module->SetModuleWasCompatibleAfterConnect(module->ModuleCompatible());
      const std::string name = DefaultModuleName();
      if (FLogic) FLogic->ReconfigureModules(name.empty() ? "default" : name, true);
    }
    if (!FLogic || !FLogic->AdapterStandalone()) SetDefaultModuleName({});
    // Held edits are put back last, after the unit's identity has been read again, so they go back
    // only to the same unit.
    PutBackHeldEdits();
  } else {
    // Counted in every build: the pause before the next attempt and the
    // offer to work off-line depend on it.
    FailedAttempt();
  }
  FStatusChanged = true;
}

namespace {
bool PortPathExists(const std::string& Path) {
  // An empty path, or a path that cannot be checked, counts as missing.
  std::error_code ec;
  return !Path.empty() && std::filesystem::exists(Path, ec);
}
}  // namespace

void TManager::FailedAttempt() {
  // Records the time of the attempt and whether the port path was missing; ReconnectDue uses both.
  FLastFailedAttempt = Now();
  FPortMissingAtLastAttempt = !PortPathExists(FComPort.ComDevice());
  ++FInitCommunicationErrorCount;
  ++FTotalFailedAttempts;
}

void TManager::ChangePort(const std::string& Path, bool AutoOpen, bool ClearValues) {
  std::lock_guard lock(FAtomicSection);
  try {
    // Whether to connect is decided from the old port's state before the path changes. When not
    // connecting, only the path is stored.
    const bool connect = AutoOpen || FComPort.IsOpen();
    FComPort.SetComDevice(Path);
    if (!connect) return;
    if (!FComPort.IsOpen()) FComPort.Open();
    InitCommunication(ClearValues);
  } catch (...) {
    // A port that cannot be opened or configured is a failed attempt.
    FailedAttempt();
    // The flags are set directly rather than through SetDeviceCompatible, so the modules are left
    // as they are and no lost connection is counted.
    FDeviceCompatible = false;
    FBootloaderMode = false;
    FStatusChanged = true;
  }
}

void TManager::InitPort(const std::string& Path, bool AutoOpen, bool ClearValues) {
  std::lock_guard lock(FAtomicSection);
  SetConfiguredPort(Path);
  // While a search runs, the logic is not told about each port it tries.
  if (!FSearchInProgress && FLogic) FLogic->OnInitPort(Path);
  ChangePort(Path, AutoOpen, ClearValues);
}

bool TManager::OfflineFallbackDue() const {
  // Falls back only after more than kOfflineFallbackAttempts failures in a row, and never during a
  // search.
  return !Connected() && !FOffLineMode && !FSearchInProgress &&
         FInitCommunicationErrorCount > kOfflineFallbackAttempts;
}

bool TManager::ReconnectDue() const {
  // With no failure yet, a reconnect is always due; otherwise it is due once kReconnectBackOff has
  // passed since the last failure.
  if (FInitCommunicationErrorCount == 0) return true;
  // A port that was gone and is there again (a cable plugged in) is tried
  // at once; the pause is for a port that is there but silent.
  if (FPortMissingAtLastAttempt && PortPathExists(FComPort.ComDevice())) return true;
  return Reached(Now(), FLastFailedAttempt + static_cast<std::uint32_t>(kReconnectBackOff.count()));
}

// --- Poll worker -------------------------------------------------------------

void TManager::TimerThreadWorkStep() {
  std::unique_lock lock(FAtomicSection);
  // Off-line, the worker does nothing at all.
  if (FOffLineMode) return;
  if (!Connected()) {
    // A search tries the ports itself; between failed attempts the worker
    // only waits, with the section free.
    if (FSearchInProgress || !ReconnectDue()) return;
    const std::string port = FComPort.ComDevice().empty() ? ConfiguredPort() : FComPort.ComDevice();
    if (port.empty()) return;
    // The device may come back behind the same path on a new terminal (a
    // cable plugged in again): reopen rather than talk to the old handle.
    FComPort.Close();
    ChooseReconnectSpeed();
    // ClearValues is false, so a reconnect keeps the user's unsent edits through HoldUnsentEdits.
    InitPort(port, true, false);
  }
  // In bootloader mode, or with no compatible device, nothing is polled and no queued write runs.
  if (FBootloaderMode || !FDeviceCompatible) return;

  PollModules();
  if (FOnRecorderSample && !FTimerThread.ShouldFinish()) FOnRecorderSample();

  // Let a thread that waits for the section in before the queued writes.
  lock.unlock();
  lock.lock();
  // The queued writes run while both the manager section and the variables section are held.
  std::lock_guard vars(TVariable::AtomicSection());
  RunPendingWrites();
}

void TManager::ChooseReconnectSpeed() {
  // The first attempt after a loss is made at the speed the link had. A
  // device that was at a fast speed may still be there (told to keep it) or
  // back at the safe one (it heard nothing for a while): from then on the
  // attempts take turns.
  if (FInitCommunicationErrorCount == 0) {
    FLostAtRate = FComPort.BaudRate();
    return;
  }
  if (FLostAtRate == FBaudRateSafeDefault || FLostAtRate == comBRUnknown) return;
  try {
    FComPort.SetBaudRate(FInitCommunicationErrorCount % 2 ? FBaudRateSafeDefault : FLostAtRate);
  } catch (const EComPortError&) {
    // The attempt itself reports a port that does not work.
  }
}

void TManager::PollModules() {
  for (TBaseModule* module : Modules()) {
    // Once bootloader mode is on, the remaining modules are skipped, and a skip request ends the
    // pass.
    if (FBootloaderMode) continue;
    if (TimerThreadSkipExecute()) break;
    const bool reachable = !module->Parent() || module->Parent()->ModuleCompatible();
    // A module lost during the session is identified again on its own.
    if (!module->ModuleCompatible() && module->PresentInSession() && reachable)
      module->InitCommunication();
    // Only compatible modules get a poll step.
    if (module->ModuleCompatible()) module->TimerThreadWorkStep();
  }
}

void TManager::StartTimerThread() {
  // Clears any old skip request before enabling, so the first step runs in full.
  FTimerThreadSkipExecute = false;
  if (!FTimerThread.HasWorker()) FTimerThread.Start();
  FTimerThread.SetEnabled(true);
}

bool TManager::StopTimers() {
  // Returns whether the worker was enabled, for the matching RestoreTimers call.
  const bool enabled = FTimerThread.Enabled();
  FTimerThreadSkipExecute = true;
  FTimerThread.SetEnabled(false);
  return enabled;
}

void TManager::RestoreTimers(bool WasEnabled) {
  // A skip request the worker never saw must not cut its next step short.
  FTimerThreadSkipExecute = false;
  if (WasEnabled) StartTimerThread();
}

// --- Queued settings writes --------------------------------------------------

void TManager::HoldUnsentEdits(bool ClearValues) {
  // A connection that starts afresh takes nothing over.
  if (ClearValues) {
    // A fresh connection drops anything that is held.
    FHeldEdits = {};
    return;
  }
  // Held since an earlier attempt that found nothing: the unit's identity
  // is gone by now, the edits' marks too.
  if (!FHeldEdits.Identity.empty() || !FLogic) return;
  TGlobalUIState* ui = FLogic->UIState();
  // Nothing is held when the unit's identity is unknown, because PutBackHeldEdits could never
  // match it.
  THeldEdits held{FLogic->UnitsIdentity(), {}, {}};
  if (held.Identity.empty() || !ui) return;
  std::lock_guard vars(TVariable::AtomicSection());
  // Copies the raw bytes of each dirty variable, plus the queued writes that have not yet started.
  for (TVariable* variable : *ui)
    if (variable->Dirty())
      held.Values.emplace_back(variable,
                               TRawData(variable->RawData().begin(), variable->RawData().end()));
  held.Writes.assign(FPendingSettingsWriteList.begin() + FPendingSettingsWriteHead,
                     FPendingSettingsWriteList.end());
  // The held set is replaced only when there is something to hold.
  if (!held.Values.empty() || !held.Writes.empty()) FHeldEdits = std::move(held);
}

void TManager::PutBackHeldEdits() {
  // The held edits are always taken out, so they are put back at most once, and only to a unit
  // with the same identity.
  const THeldEdits held = std::exchange(FHeldEdits, {});
  if (held.Identity.empty() || !FLogic || FLogic->UnitsIdentity() != held.Identity) return;
  {
    std::lock_guard vars(TVariable::AtomicSection());
    for (const auto& [variable, bytes] : held.Values) {
      // Restored values are marked dirty again and the UI state is marked modified, so they still
      // count as unsent.
      variable->SetRawData(bytes, true);
      variable->SetDirty(true);
    }
    if (TGlobalUIState* ui = FLogic->UIState(); ui && !held.Values.empty()) ui->SetModified(true);
  }
  // Each held write is queued again, and each one pushes the deadline back again.
  for (const std::shared_ptr<IBaseSettings>& target : held.Writes) AddPendingSettingsWrite(target);
}

void TManager::AddPendingSettingsWrite(std::shared_ptr<IBaseSettings> Target) {
  // A null target is ignored.
  if (!Target) return;
  std::lock_guard vars(TVariable::AtomicSection());
  // Duplicates are checked only among entries not yet started, so a target in the batch being
  // written can be queued again.
  const auto from = FPendingSettingsWriteList.begin() + FPendingSettingsWriteHead;
  if (std::find(from, FPendingSettingsWriteList.end(), Target) == FPendingSettingsWriteList.end())
    FPendingSettingsWriteList.push_back(std::move(Target));
  // 0 and 1 have their own meanings.
  FPendingSettingsWriteTime =
      std::max<std::uint32_t>(Now() + static_cast<std::uint32_t>(kPendingWriteDelay.count()), 2);
}

bool TManager::GetPendingSettingsWrite() const {
  std::lock_guard vars(TVariable::AtomicSection());
  // True while something is queued, while a batch runs, or while a write started from the user
  // interface runs.
  return !FPendingSettingsWriteList.empty() || FPendingSettingsWriteTime == 1 ||
         FWritingSettingsToDevice;
}

void TManager::RunPendingWrites() {
  const std::uint32_t due = FPendingSettingsWriteTime;
  // After one batch has run, FWritingSettingsFinished stops further batches until
  // InitCommunication clears it.
  if (due <= 1 || !Reached(Now(), due) || FWritingSettingsFinished) return;

  TGlobalUIState* ui = FLogic ? FLogic->UIState() : nullptr;
  const bool monitor = ui ? ui->MonitorChanges() : true;
  if (ui) ui->SetMonitorChanges(false);
  FPendingSettingsWriteTime = 1;
  FWritingSettingsToDevice = true;
  const int n = static_cast<int>(FPendingSettingsWriteList.size());
  // Setting the head to the batch size puts targets added during the run after the batch. A
  // failing target is recorded and the remaining targets are still written.
  FPendingSettingsWriteHead = n;
  for (int i = 0; i < n; ++i) {
    try {
      FPendingSettingsWriteList[static_cast<std::size_t>(i)]->WriteSettings();
    } catch (const std::exception& e) {
      RegisterSessionCommandError(std::string("WriteSettings: ") + e.what());
    }
  }
  // Only the batch is removed; anything added during it stays and is given a new deadline below.
  FPendingSettingsWriteList.erase(FPendingSettingsWriteList.begin(),
                                  FPendingSettingsWriteList.begin() + n);
  FPendingSettingsWriteHead = 0;
  FWritingSettingsToDevice = false;
  FPendingSettingsWriteTime = 0;
  FWritingSettingsFinished = true;
  if (ui) ui->SetMonitorChanges(monitor);
  if (!FPendingSettingsWriteList.empty())
    FPendingSettingsWriteTime =
        std::max<std::uint32_t>(Now() + static_cast<std::uint32_t>(kPendingWriteDelay.count()), 2);
}

// --- Session errors ----------------------------------------------------------

void TManager::RegisterSessionCommandError(const std::string& Text) {
  std::lock_guard lock(FSessionErrorsLock);
  FSessionCommandErrors.push_back(Text);
  // FTotalErrorTexts only ever grows; ClearSessionErrors does not reset it.
  FSessionCommunicationErrorsFound = true;
  ++FTotalErrorTexts;
}

void TManager::ClearSessionErrors() {
  std::lock_guard lock(FSessionErrorsLock);
  FSessionCommandErrors.clear();
  FSessionCommandRepeatCount = 0;
  FSessionCommandCrcErrorCount = 0;
  FSessionCommunicationErrorsFound = false;
}

int TManager::GetSessionCommandErrorsCount() const {
  std::lock_guard lock(FSessionErrorsLock);
  return static_cast<int>(FSessionCommandErrors.size());
}

std::vector<std::string> TManager::SessionCommandErrors() const {
  std::lock_guard lock(FSessionErrorsLock);
  return FSessionCommandErrors;
}

std::string TManager::FormatSessionCommandErrors(const std::vector<std::string>& Errors) {
  std::string text;
  // Joins at most kShownSessionErrors texts with CRLF; for example, 3 more texts than that limit
  // adds "(3 more...)". An empty list gives an empty text.
  const std::size_t shown = std::min<std::size_t>(Errors.size(), kShownSessionErrors);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += "\r\n";
    text += Errors[i];
  }
  if (Errors.size() > shown)
    text = StrFormat("%s\r\n(%d more...)", text.c_str(), static_cast<int>(Errors.size() - shown));
  return text;
}

int TManager::DisplaySessionCommandErrors(TCommon& Common) {
  std::vector<std::string> errors;
  {
    std::lock_guard lock(FSessionErrorsLock);
    errors = FSessionCommandErrors;
  }
  const std::string text = FormatSessionCommandErrors(errors);
  // With no errors, no question is asked and mrOk is returned.
  if (text.empty()) return mrOk;
  {
    // Errors that arrive while the question is open are kept after these.
    std::lock_guard lock(FSessionErrorsLock);
    // Removes only the snapshot's entries, limited to the current size in case the list was
    // cleared meanwhile.
    FSessionCommandErrors.erase(
        FSessionCommandErrors.begin(),
        FSessionCommandErrors.begin() +
            static_cast<std::ptrdiff_t>(std::min(errors.size(), FSessionCommandErrors.size())));
  }
  const std::string question = StrFormat(
      "%s: \r\n\r\n%s\r\n\r\n\r\n%s\r\n\r\n%s\r\n%s\r\n%s\r\n\r\n%s",
      Tr("Communication error(s)").c_str(), text.c_str(),
      Tr("This device responds incorrectly. Do you want to update the device?").c_str(),
      Tr("YES - show update window").c_str(), Tr("NO - try to reconnect with device").c_str(),
      Tr("CANCEL - switch to OFF-LINE mode").c_str(),
      Tr("If the problem persists, please contact software distributor.").c_str());
  const TModalResult result = Common.YesNoCancelQuestion(question);
  // When the question is refused, the shown errors are put back in front of any that arrived
  // meanwhile, so they are shown again next time.
  if (result == mrRefused) {
    std::lock_guard lock(FSessionErrorsLock);
    FSessionCommandErrors.insert(FSessionCommandErrors.begin(), errors.begin(), errors.end());
  }
  return result;
}

// --- Port search -------------------------------------------------------------

bool TManager::SearchPortStart(int DelayMs) {
  // Returns false when a search is already running.
  if (FSearchInProgress) return false;
  {
    std::lock_guard lock(FAtomicSection);
    std::vector<std::string> ports;
    if (FPortLister)
      ports = FPortLister();
    else
      ListCommPorts(ports);
    FSearchPortNoComPorts = ports.empty();
    const std::string current = ConfiguredPort();
    const auto it = std::find(ports.begin(), ports.end(), current);
    // The configured port is moved to the front and the other ports keep their order; for example,
    // [a, b, c] with c configured becomes [c, a, b].
    if (it != ports.end()) std::rotate(ports.begin(), it, it + 1);

    std::lock_guard search(FSearchLock);
    FSearchPorts = std::move(ports);
    FSearchPortMax = static_cast<int>(FSearchPorts.size());
    FSearchPortStep = 0;
    FSearchOrigPort = current;
    FSearchCurrentPort.clear();
  }
  // The flag is raised only after the list is complete, so the worker never sees a partial list.
  FSearchInProgress = true;
  FStatusChanged = true;
  FSearchPortThread.SetInterval(DelayMs);
  if (!FSearchPortThread.HasWorker()) FSearchPortThread.Start();
  FSearchPortThread.SetEnabled(true);
  return true;
}

void TManager::SearchPortThreadWorkStep() {
  if (!FSearchInProgress) {
    FSearchPortThread.SetEnabled(false);
    return;
  }
  // Each step tries one port with a fresh connection and advances the step first, so progress
  // already shows the port being tried.
  const int step = FSearchPortStep;
  if (step < FSearchPortMax) {
    std::string port;
    {
      std::lock_guard search(FSearchLock);
      port = FSearchPorts[static_cast<std::size_t>(step)];
      FSearchCurrentPort = port;
    }
    FSearchPortStep = step + 1;
    InitPort(port, true, true);
    if (Connected()) EndSearch();
    return;
  }
  {
    // Nothing answered: back to the port used before the search.
    std::lock_guard lock(FAtomicSection);
    std::string orig;
    {
      std::lock_guard search(FSearchLock);
      orig = FSearchOrigPort;
    }
    // Only the path is restored; no connection is attempted, and an error setting the path is
    // ignored.
    SetConfiguredPort(orig);
    try {
      FComPort.SetComDevice(orig);
    } catch (...) {
    }
  }
  EndSearch();
}

void TManager::EndSearch() {
  // Stops the search and sets the worker's interval back to 500 ms for the next start.
  FSearchInProgress = false;
  FSearchPortThread.SetEnabled(false);
  FSearchPortThread.SetInterval(500);
  FStatusChanged = true;
}

void TManager::SearchPortStop() {
  FSearchPortThread.SetEnabled(false);
  FSearchInProgress = false;
  FSearchPortThread.SetInterval(500);
  FStatusChanged = true;
}

TSearchPortProgress TManager::SearchPortProgress() const {
  TSearchPortProgress progress;
  // The counters are read one at a time; only the port name is read under the search lock.
  progress.InProgress = FSearchInProgress;
  progress.Step = FSearchPortStep;
  progress.Max = FSearchPortMax;
  progress.NoPorts = FSearchPortNoComPorts;
  std::lock_guard search(FSearchLock);
  progress.Port = FSearchCurrentPort;
  return progress;
}

}  // namespace trel
