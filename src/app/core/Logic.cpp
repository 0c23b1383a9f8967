/*
 * TLogic ties the manager, the module set and the user-interface state together. Its constructor
 * wires variable-change, modification, edit and refresh callbacks into the bindings and creates
 * the output journal and workshop outputs. Start brings the UI state to its defaults before change
 * notices are switched on. Actions that reach the devices (factory reset, writing a loaded
 * configuration, calibration, workshop outputs) hold the manager's atomic section while they talk
 * to the modules, and several wrap the work in a wait cursor or a TLongOperation. Finalize
 * restores switched outputs and, like the destructor, shuts the manager down.
 */
#include "app/core/Logic.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/core/Common.h"
#include "app/core/UserInterface.h"
#include "app/i18n/Translator.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

// The catalogue of the extra descriptions of the variables.
constexpr const char* kHintsTextDomain = "Trelhints";

// The sections a factory reset leaves as they are: who the devices are.
TSectionNames FactoryResetSections() {
  TSectionNames sections;
  // Every section is included first, then the identity sections are removed, so the set lists what
  // a reset overwrites.
  for (std::size_t i = 0; i < kSectionNameCount; ++i)
    sections.Include(static_cast<TSectionName>(i));
  for (const TSectionName kept : {snUnknown, snDevInfo, snBootInfo, snAppInfo, snAdapterInfo})
    sections.Exclude(kept);
  return sections;
}

std::string Upper(std::string Text) {
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return Text;
}

}  // namespace

TLogic::TLogic(TManager& Manager, TCommon& Common, TSupportedDevices* Catalogue)
    : TBaseLogic(&Common.UserInterface()),
      FManager(Manager),
      FCommon(Common),
      FCatalogue(Catalogue) {
  // Initialize creates FModules, which the Modules() calls below depend on, so it must run first.
  Initialize();
  // Every change of a user-interface variable, on whichever thread, marks
  // the bindings of that variable; the main timer applies them.
  UIState().SetOnVariableChange(
      [this](TVariable* Variable) { Bindings().MarkBindingsForUpdate(Variable); });
  UIState().SetOnModified([this](const TUIStateChange& Change) { UIStateModified(Change); });
  // Binding edits of a variable are routed through the UI state's EditVariable.
  Bindings().Context().EditVariable = [this](TVariable& Variable,
                                             const std::function<void(TVariable&)>& Write) {
    UIState().EditVariable(Variable, Write);
  };
  // A copy from the device that asks for it refreshes its section's controls.
  Modules().OnRefreshBindings = [this](std::string_view Section) {
    Bindings().MarkSectionBindingsForUpdate(Section);
  };
  Bindings().Context().OnRefusedValue = [this](TBinding&, const std::exception&) {
    if (OnBeep) OnBeep();
  };
  // The journal is created before the workshop outputs, which take a reference to it.
  FOutputJournal =
      std::make_unique<TOutputJournal>(TOutputJournal::InStateDir(FCommon.FolderRoots()));
  FWorkshopOutputs =
      std::make_unique<TWorkshopOutputs>(Modules().ModuleTrel(), *FOutputJournal, &UIState());
  FWorkshopOutputs->Authorized = [this] { return AuthorizedAction(); };
  FWorkshopOutputs->OnBeep = [this] {
    if (OnBeep) OnBeep();
  };
  Prepare();
}

TLogic::~TLogic() {
  FCommon.UnTranslate(*this);
  // No worker may reach a module or a binding that is going away.
  FManager.BeginShutdown();
  FManager.Shutdown();
}

void TLogic::Initialize() {
  FModules = std::make_unique<TModuleSet>(FManager, FCatalogue);
  UIState().SetDoubleNotifyChanges(true);
  // The bootloader's waits while the device restarts keep the window alive.
  TModuleBootloader& boot = FModules->ModuleBootloader();
  boot.SetWaitHandler([this](std::uint32_t Ms) { FCommon.Sleep(static_cast<int>(Ms), 50); });
  // The port is opened only when it is closed, so a call while it is open does nothing.
  boot.SetPortOpener([this] {
    if (!FManager.Port().IsOpen()) FManager.Port().Open();
  });
}

void TLogic::Prepare() {
  // The comparison ignores case, so "-adapteronly" and "--Adapter-Only" both select adapter-only
  // mode.
  for (const std::string& argument : FArguments)
    if (Upper(argument) == "-ADAPTERONLY" || Upper(argument) == "--ADAPTER-ONLY")
      SetAdapterStandalone(true);
}

// Both the OBD error texts and the extra hints are reloaded in the current language.
void TLogic::Retranslate() {
  LoadOBDErrorCodes();
  UpdateBindingsForExtraHints(FShowExtraHints);
}

void TLogic::LoadOBDErrorCodes() {
  FOBDCodeTexts.LoadOBDErrorCodes(FCommon.AppRelativeResourcesDir(), FCommon.GetLanguage());
}

void TLogic::Start() {
  SetStandardSettings({});
  UIState().CopyToDevState(TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
  ForceBindingEvents("");
  // The modified flag is cleared after the defaults are applied, and notices are switched on only
  // at the end, so setup does not count as a user change.
  UIState().SetModified(false);
  UIState().SetCheckNotifyVariableChange([this](bool Value, TVariable* Variable) {
    return IsNotifyVariableChangeAllowed(Value, Variable);
  });
  SetSendUIStateChange(true);
}

void TLogic::Finalize() {
  // A valve or an emulator switched for a test never outlives the program.
  try {
    RestoreWorkshopOutputs();
  } catch (const std::exception&) {
    // The journal keeps what is still switched for the next connection.
  }
  // A connection sequence a worker is in reads for seconds what nobody will
  // see: it stops after the exchange in progress.
  FManager.BeginShutdown();
  FManager.Shutdown();
}

void TLogic::ReconfigureModules(const std::string& Sender, bool ShortSelectDevice) {
  FModules->ReconfigureModules(Sender, ShortSelectDevice);
}

void TLogic::SetAdapterStandalone(bool Value) {
  // Adapter-only mode must not change while the timer thread may be polling the modules.
  if (FManager.TimerThread().Enabled())
    throw LogicException("ERROR: Disable TimerThread before changing AdapterStandalone!!!");
  TBaseLogic::SetAdapterStandalone(Value);
  FModules->SetAdapterStandalone(Value);
}

void TLogic::InitPort(const std::string& Port, bool AutoOpen, bool ClearValues) {
  // The connection goes: what a test switched goes back while it can.
  if (FManager.DeviceCompatible()) RestoreWorkshopOutputs();
  if (OnInitPort) OnInitPort(Port);
  FManager.InitPort(Port, AutoOpen, ClearValues);
}

void TLogic::SetNeutralDeviceState() {
  // The fitter's window stays alive during the waits.
  const auto wait = [this](int Milliseconds) {
    // The wait runs in 50 ms steps and rounds up: 250 takes five steps, and 60 would take two
    // steps (100 ms).
    for (int waited = 0; waited < Milliseconds; waited += 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      FCommon.UserInterface().ProcessMessages();
    }
  };
  // The section is held across every action and wait, so the poll worker cannot interleave with
  // the sequence.
  const std::lock_guard lock(FManager.AtomicSection());
  TModuleTrel& trel = Modules().ModuleTrel();
  if (trel.ModuleCompatible()) {
    trel.DoAction(doACT_APP_toPetrolImmediately);
    wait(250);
    trel.DoAction(doACT_APP_clearAllErrors);
  }
  // Only a client that is connected to the car has a connection to end.
  TModuleOBD& obd = Modules().ModuleOBD();
  if (obd.ModuleCompatible() && obd.UIStateOBD().SystemConnected()) {
    obd.DoAction(doACT_OBD_DISCONNECT);
    wait(50);
  }
  TModuleAIO& aio = Modules().ModuleAIO();
  if (aio.ModuleCompatible()) {
    aio.DoAction(doACT_AIO_STOP_XGATE_PWM_DUTY);
    wait(50);
  }
}

// --- Settings.

void TLogic::SetStandardSettings(const TSectionNames& Sections) {
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    // The variables' section is released before the manager is called.
    if (Sections.Empty())
      UIState().ResetDefaultValues("");
    else
      Sections.ForEach([this](TSectionName s) { UIState().ResetDefaultValues(SectionName(s)); });
  }
  FManager.SetStandardSettings(Sections);
}

bool TLogic::ResetFactorySettings(bool AskQuestion) {
  // A declined question returns false with nothing changed.
  if (AskQuestion &&
      !FCommon.YesNoQuestion(Tr("Caution! Program will write default settings into device. Save?"),
                             {}, false, true))
    return false;
  const bool cursor = ShowWaitCursor();
  try {
    SetNeutralDeviceState();
    // The identity sections are left out, so the devices keep who they are.
    SetStandardSettings(FactoryResetSections());
    {
      const std::lock_guard lock(FManager.AtomicSection());
      // The reset defaults are copied into the device state, and the factory settings are sent,
      // under one hold of the manager's section.
      UIState().CopyToDevState(vcopyWriteOnly);
      FManager.SetFactorySettings();
    }
    ForceRefreshUI();
  } catch (...) {
    // The cursor is restored on both paths; the exception is then passed on.
    RestoreCursor(cursor);
    throw;
  }
  RestoreCursor(cursor);
  return true;
}

void TLogic::ForceRefreshUI() {
  {
    const std::lock_guard lock(FManager.AtomicSection());
    // The refresh-all flag is set only around this one copy.
    UIState().SetRefreshAllVariables(true);
    UIState().CopyFromDevState(TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
    UIState().SetRefreshAllVariables(false);
  }
  ForceBindingEvents("");
  UIState().SetModified(false);
}

void TLogic::RefreshAfterLoadConfig() {
  ProcessBindingEvents("");
  const bool prevent = UIState().PreventCopyFromDevState();
  // The earlier value of the prevent flag is saved and put back, so this call does not change a
  // setting made by its caller.
  UIState().SetPreventCopyFromDevState(true);
  UpdateActivePage(true);
  UIState().SetPreventCopyFromDevState(prevent);
  if (IBasePage* page = GetActivePage()) page->UpdateCyclicValues();
  if (IBaseView* view = GetActiveView()) UpdateActiveView(*view, true);
  if (OnAfterLoadConfig) OnAfterLoadConfig();
}

void TLogic::WriteLoadedConfigToDevice(TDataTransferOptions Options) {
  const bool cursor = ShowWaitCursor();
  // The writing flag is set before the status labels are shown and cleared on both the normal and
  // the exception path.
  FManager.SetWritingSettingsToDevice(true);
  if (OnShowStatusLabels) OnShowStatusLabels();
  try {
    SetNeutralDeviceState();
    {
      const std::lock_guard lock(FManager.AtomicSection());
      FManager.WriteAllParameters(Options);
    }
    ForceRefreshUI();
    UpdateActivePage(true);
  } catch (...) {
    FManager.SetWritingSettingsToDevice(false);
    RestoreCursor(cursor);
    throw;
  }
  FManager.SetWritingSettingsToDevice(false);
  RestoreCursor(cursor);
}

void TLogic::UpdateBindingsForExtraHints(bool ShowExtraHints) {
  // A translator of its own, so the program's texts keep their catalogue.
  TTranslator hints;
  // A separate translator for the hints catalogue, which lives only for this call.
  hints.Select(FCommon.LocaleDir(), kHintsTextDomain, FCommon.GetLanguage());
  Bindings().UpdateBindingsForExtraHints(
      ShowExtraHints, [&hints](const std::string& Text) { return hints.Translate(Text); });
}

void TLogic::SetShowExtraHints(bool Value) {
  FShowExtraHints = Value;
  UpdateBindingsForExtraHints(Value);
}

// --- Calibration.

bool TLogic::UpdateMosaMaxCorr(int NewValue) {
  TModuleTrel& trel = Modules().ModuleTrel();
  // On a locked device the bindings are forced to show the value again, a beep sounds, and false
  // is returned without writing.
  if (GasEcuLocked()) {
    Bindings().ForceBindingEvents(trel.UIStateTrel().Var(tvMapAdaptMaxCorr));
    if (OnBeep) OnBeep();
    return false;
  }
  const TLongOperation operation(*this, "UpdateMosaMaxCorr");
  // Change notices are off during the write and restored on both paths.
  const bool notices = SendUIStateChange();
  SetSendUIStateChange(false);
  bool written = false;
  try {
    const std::lock_guard lock(FManager.AtomicSection());
    written = trel.UpdateMosaMaxCorr(NewValue);
  } catch (...) {
    SetSendUIStateChange(notices);
    throw;
  }
  SetSendUIStateChange(notices);
  return written;
}

// --- Outputs switched for workshop tests.

bool TLogic::SetGasValveState(bool Flag) {
  const TLongOperation operation(*this, "SetGasValveState");
  const std::lock_guard lock(FManager.AtomicSection());
  return FWorkshopOutputs->SetGasValveState(Flag);
}

bool TLogic::SetGasEmulatorState(int Number) {
  const TLongOperation operation(*this, "SetGasEmulatorState");
  const std::lock_guard lock(FManager.AtomicSection());
  return FWorkshopOutputs->SetGasEmulatorState(Number);
}

bool TLogic::SetAllGasEmulatorState(bool AllGas) {
  const TLongOperation operation(*this, "SetAllGasEmulatorState");
  const std::lock_guard lock(FManager.AtomicSection());
  return FWorkshopOutputs->SetAllGasEmulatorState(AllGas);
}

std::vector<std::string> TLogic::SettlePendingOutputs() {
  TModuleTrel& trel = Modules().ModuleTrel();
  // Without a compatible gas ECU whose record is filled, there is no journal key to look up, so
  // nothing is returned.
  if (!trel.ModuleCompatible() || !trel.DeviceInfo().HasInfoData()) return {};
  // Most connections find nothing to do and need not stop the worker.
  if (!FWorkshopOutputs->Changed() && FOutputJournal->Entries(OutputJournalKey(trel)).empty())
    return {};
  const TLongOperation operation(*this, "SettlePendingOutputs");
  const std::lock_guard lock(FManager.AtomicSection());
  return PendingRestoreLines(FWorkshopOutputs->RestorePending());
}

TOutputRestore TLogic::RestoreWorkshopOutputs() {
  // When nothing was switched, an empty result is returned without taking the lock.
  if (!FWorkshopOutputs->Changed()) return {};
  const TLongOperation operation(*this, "RestoreWorkshopOutputs");
  const std::lock_guard lock(FManager.AtomicSection());
  return FWorkshopOutputs->Restore();
}

void TLogic::GoOffLine() {
  // Outputs are restored while the device is still reachable, before off-line mode is set.
  RestoreWorkshopOutputs();
  FManager.SetOffLineMode(true);
}

// --- Authorisation.

TReleaseGate TLogic::GasEcuReleaseGate(std::string_view Release, std::string_view Shown) const {
  TReleaseGate gate;
  const TModuleTrel& trel = Modules().ModuleTrel();
  // A disconnected or incompatible gas ECU leaves the gate at its defaults.
  if (!FManager.Connected() || !trel.ModuleCompatible()) return gate;
  gate.Enabled = trel.CheckMinReleaseVersion(Release);
  gate.Hint = Tr("Available from version:") + trel.ChooseVersion(Shown);
  return gate;
}

bool TLogic::GasEcuLocked() const {
  const TModuleTrel& trel = Modules().ModuleTrel();
  // The const_cast lets this const method read the lock flag through UIStateTrel.
  return trel.ModuleCompatible() &&
         const_cast<TModuleTrel&>(trel).UIStateTrel().UIVar(tuRealDeviceIsLocked).IntValue() != 0;
}

// Only the bootloader answering is no device a settings or service action
// can reach: its modules send nothing, and what a save would write was never
// read.
bool TLogic::AuthorizedAction() const {
  return FManager.Connected() && !FManager.BootloaderMode() && !GasEcuLocked();
}

bool TLogic::AuthorizedStandardAction() const {
  // Off-line mode also allows standard actions, even with no device connected.
  return AuthorizedAction() || FManager.OffLineMode();
}

bool TLogic::SkipBecauseOfInjTestOrUpdate() const {
  return Modules().ModuleTrel().WorkTypeGasInjsEfficiencyTestActive() ||
         Modules().ModuleBootloader().UpdateInProgress();
}

// --- Auto-save and user-interface changes.

bool TLogic::IsAutoSaveAllowed() const {
  // Auto-save needs the option switched on and a compatible device in application mode, not
  // bootloader or off-line.
  return FAutoSaveChanges && FManager.DeviceCompatible() && !FManager.BootloaderMode() &&
         !FManager.OffLineMode();
}

// Every variable change is allowed to notify.
bool TLogic::IsNotifyVariableChangeAllowed(bool, TVariable*) const { return true; }

void TLogic::UIStateModified(const TUIStateChange& Change) {
  // A variable is marked dirty only when auto-save is on and the change names a variable, and only
  // under the variables' section.
  if (FAutoSaveChanges && Change.Variable) {
    const std::lock_guard variables(TVariable::AtomicSection());
    Change.Variable->SetDirty(true);
  }
  if (SendUIStateChange() && OnUIStateChange) OnUIStateChange(Change);
}

// --- Timers.

void TLogic::SetMainTimer(std::function<bool()> Enabled, std::function<void(bool)> SetEnabled) {
  FMainTimerEnabled = std::move(Enabled);
  FSetMainTimerEnabled = std::move(SetEnabled);
}

bool TLogic::StopTimerMain() {
  // An unset callback counts as not running, so RestoreTimerMain will not start the timer later.
  const bool running = FMainTimerEnabled && FMainTimerEnabled();
  if (running && FSetMainTimerEnabled) FSetMainTimerEnabled(false);
  return running;
}

bool TLogic::StopTimerThread() { return FManager.StopTimers(); }

void TLogic::RestoreTimerMain(bool WasRunning) {
  // The timer is restarted only when it was running before and the callback is set.
  if (WasRunning && FSetMainTimerEnabled) FSetMainTimerEnabled(true);
}

void TLogic::RestoreTimerThread(bool WasRunning) { FManager.RestoreTimers(WasRunning); }

}  // namespace trel
