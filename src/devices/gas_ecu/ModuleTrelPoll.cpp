// The gas ECU's poll: the first full read after connecting, one step of the
// timer thread (readings, then whatever the ECU's change flags and the
// shown pages ask for), and the re-reads after the ECU's own procedures.

#include <chrono>

#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {

// True when the bit ThreadOption(Option) is set in Options. TimerThreadWorkStep reads the options
// from the manager once per step, so every test in that step sees the same set.
bool Has(TThreadOptions Options, TTimerThreadOption Option) {
  return (Options & ThreadOption(Option)) != 0;
}

std::uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Indexed by TReReadGroup, so the names must keep the order of the rr enumerators; ReRead puts the
// name of the failing group into its error text.
constexpr const char* kReReadNames[] = {
    "ReadConfiguration",      "ReadModel",          "ReadParametersAfterAutoVerify",
    "ReadActualEepromErrors", "ReadMapPetrol",      "GetMapGas",
    "ReadAdaptCorrsB1",       "ReadOBDAdaptTables", "ReadCorrectionBlock(Psys)",
};
// The build fails when a group is added without a name, or a name without a group.
static_assert(std::size(kReReadNames) == TModuleTrel::rrCount);

}  // namespace

bool TModuleTrel::UIFlag(TTrelUIVar View) const { return FUIState.UIVar(View).IntValue() != 0; }

void TModuleTrel::ReadInitParameters() {
  // Both incremental map reads start again from point 0.
  FUIState.UIVar(tuLocalLastPetrolMapPointIdx).SetIntValue(0);
  FUIState.UIVar(tuLocalLastGasMapPointIdx).SetIntValue(0);
  // With these set, the first ReadMapPetrol and GetMapGas read all four blocks and restart the
  // rotation from block 0.
  FReadAllPetrolMapBlocks = FReadAllGasMapBlocks = true;
  GetInfo();
  GetSessionVariables();
  // When the tester skips execution, only the info and the session variables are read.
  if (!Manager().TesterSkipExecute()) {
    // A failing step does not stop the sequence.
    GetReadings();
    ReadConfiguration(kTrelConfigurationSections);
    ReadCalibrationParams(kTrelCalibrationSections);
    ReadModel();
    ReadMapPetrol();
    GetMapGas();
    ReadCorrections();
    ReadDiagnosticParams(kTrelDiagnosticSections);
    ReadActualEepromErrors();
    GetFreezeFrames();
    ReadRpmMapPetrol();
    GetRpmMapGas();
    ReadAdaptCorrsB1();
    GetChangesList();
    // Release B or later adds the injector-efficiency readings and the corrections map; C or later
    // adds the OBD adaptation tables.
    if (CheckMinReleaseVersion("B")) {
      GetGasInjEffTestReadings();
      ReadMapCorrsRanges();
      ReadMapCorrsValuesB1();
      ReadMapCorrsValuesB2();
    }
    if (CheckMinReleaseVersion("C")) {
      ReadOBDAdaptTableB1();
      ReadOBDAdaptTableB2();
    }
  }
  // Write and mode state are cleared only after all the reads, so the first timer step starts with
  // no change list pending and no test mode.
  FWriteSettingsPerformed = false;
  FTestModeInitResult = 0;
  FIsTestModeRequest = FIsTestModeInit = FIsTestModeInitCanErr = false;
  FIsTestModeActive = FIsNormalModeActive = false;
  if (UIFlag(tuRealPanelRgbWrongTypeOptionUsed)) FShowWrongPanelDialog = true;
}

// Runs Read only when Flag is set and the group's gate is open. Returns true only when Read ran
// and succeeded, and each caller asks for a UI refresh or update only then.
bool TModuleTrel::ReRead(TReReadGroup Group, bool Flag, const std::function<bool()>& Read) {
  if (!Flag) return false;
  TRetryGate& gate = FReReadGates[Group];
  const TRetryGate::TClock::time_point now = TRetryGate::TClock::now();
  // A closed gate skips the group with no read and no error.
  if (!gate.Open(now)) return false;
  if (Read()) {
    gate.Succeeded();
    return true;
  }
  // Failed gives the wait before the gate opens again; the error text reports it in whole
  // milliseconds.
  const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(gate.Failed(now));
  RegisterSessionError(StrFormat("[Trel] TimerThreadWorkStep: %s failed, tried again in %lld ms",
                                 kReReadNames[Group], static_cast<long long>(pause.count())));
  return false;
}

void TModuleTrel::TimerThreadWorkStep() {
  if (LeaveInBootloaderMode() || !ModuleCompatible()) return;
  // While the injector efficiency test runs, its readings are the only thing polled in a step.
  if (WorkTypeGasInjsEfficiencyTestActive()) {
    GetGasInjEffTestReadings();
    return;
  }
  IModuleManager& manager = Manager();
  const TThreadOptions options = manager.ThreadOptions();
  // FTick4 keeps the start of the previous step. FTick1 and FTick2 bracket GetReadings, and FTick3
  // is its duration in ms.
  if (Has(options, optRealVariables)) {
    FTick4 = FTick1;
    FTick1 = TickCount();
    GetReadings();
    FTick2 = TickCount();
    FTick3 = FTick2 - FTick1;
  } else {
    // Nothing polled: the test exchange keeps the connection checked.
    FForeignDevice = false;
    AfterTest(RunSession(TestSession()));
    // AfterTest can find the module incompatible, and then the rest of the step is skipped.
    if (!ModuleCompatible()) return;
  }
  if (Has(options, optLinPanelInfo) && CheckMinReleaseVersion("J"))
    DoAction(doACT_APP_panelRGB_getInfo);
  auto refreshed = [&manager] { manager.SetForceRefreshUIRequired(); };
  // The configuration is re-read before the short-exit check, so a changed configuration is taken
  // in even on short steps.
  if (ReRead(rrConfiguration, UIFlag(tuRealConfigurationChanged),
             [this] { return ReadConfiguration(kTrelConfigurationSections); }))
    refreshed();
  if (manager.TimerThreadShortExit()) return;
  StepFlagReReads(options);
  StepPageReads(options);
  // With && GetChangesList runs only after a settings write. When it fails, the flag stays set and
  // the next step asks again.
  if (Has(options, optGetChangesList) && FWriteSettingsPerformed && GetChangesList()) {
    FWriteSettingsPerformed = false;
    manager.SetUpdateUIRequired();
  }
  if (UIFlag(tuRealPanelRgbWrongTypeOptionUsed)) FShowWrongPanelDialog = true;
}

void TModuleTrel::StepFlagReReads(TThreadOptions Options) {
  IModuleManager& manager = Manager();
  auto refreshed = [&manager] { manager.SetForceRefreshUIRequired(); };
  if (ReRead(rrModel, UIFlag(tuRealModelWasAutoChanged), [this] { return ReadModel(); }))
    refreshed();
  if (ReRead(rrAutoVerify, UIFlag(tuRealAutoVerifyChanged),
             [this] { return ReadParametersAfterAutoVerify(); }))
    refreshed();
  // The & makes freeze frames read even when the error read fails, and the group succeeds only if
  // both reads do. This group alone asks for a UI update rather than a forced refresh.
  if (ReRead(rrErrors, Has(Options, optErrorsCodes) && UIFlag(tuRealErrorsStateChanged),
             [this] { return ReadActualEepromErrors() & GetFreezeFrames(); }))
    manager.SetUpdateUIRequired();
  if (ReRead(rrPetrolMap, UIFlag(tuRealPetrolMapWasAutoCleared), [this] {
        // Makes ReadMapPetrol read the whole map from block 0 instead of resuming at the last
        // point read.
        FReadAllPetrolMapBlocks = true;
        return ReadMapPetrol() & ReadRpmMapPetrol();
      }))
    refreshed();
  if (ReRead(rrGasMap, UIFlag(tuRealGasMapWasAutoCleared), [this] {
        FReadAllGasMapBlocks = true;
        return GetMapGas() & GetRpmMapGas();
      }))
    refreshed();
  if (ReRead(rrMapAdaptation, UIFlag(tuRealMapAdaptationChanged), [this] {
        return ReadCalibrationParams(kTrelCalibrationSections) & ReadAdaptCorrsB1();
      }))
    refreshed();
  // The && leaves the flag unread before release C, when there are no OBD tables.
  if (ReRead(rrOBDAdapt, CheckMinReleaseVersion("C") && UIFlag(tuRealOBDadaptWasChanged), [this] {
        return ReadCalibrationParams(kTrelCalibrationSections) & ReadOBDAdaptTableB1() &
               ReadOBDAdaptTableB2();
      }))
    refreshed();
}

void TModuleTrel::StepPageReads(TThreadOptions Options) {
  // From release F a shown map page reads one block per step through RotateMap; before that it
  // uses the incremental read.
  const bool rotate = CheckMinReleaseVersion("F");
  if (Has(Options, optMapPetrol)) rotate ? GetRotateMapPetrol() : ReadMapPetrol();
  if (Has(Options, optMapGas)) rotate ? GetRotateMapGas() : GetMapGas();
  // Option optMapPetrol2000 + b selects RPM block b, so the option enumerators must follow the
  // block numbers.
  for (std::uint8_t b = RPM_MAP_BLOCK_2000; b <= RPM_MAP_BLOCK_6000; ++b)
    if (Has(Options, static_cast<TTimerThreadOption>(optMapPetrol2000 + b)))
      ReadRpmMapPetrolBlock(b);
  for (std::uint8_t b = RPM_MAP_BLOCK_2000; b <= RPM_MAP_BLOCK_6000; ++b)
    if (Has(Options, static_cast<TTimerThreadOption>(optMapGas2000 + b))) GetRpmMapGasBlock(b);
  if (CheckMinReleaseVersion("C")) {
    if (Has(Options, optOBDAdaptTableB1)) ReadOBDAdaptTableB1();
    if (Has(Options, optOBDAdaptTableB2)) ReadOBDAdaptTableB2();
  }
  if (Has(Options, optMapAdaptCorrs)) ReadAdaptCorrsB1();
  // Its result is not used, so a Psys re-read asks for no UI refresh.
  ReRead(rrPsysCorrections, UIFlag(tuRealPsysCorrsWasAutoChanged),
         [this] { return ReadCorrectionBlock(CORRECTION_BLOCK_Psys); });
}

// Because of &=, every read runs even after a failure, and the result is true only if all of them
// succeeded.
bool TModuleTrel::ReadParametersAfterAutoVerify() {
  FReadAllPetrolMapBlocks = FReadAllGasMapBlocks = true;
  bool ok = ReadCalibrationParams(kTrelCalibrationSections);
  ok &= ReadModel();
  ok &= ReadMapPetrol();
  ok &= GetMapGas();
  ok &= ReadRpmMapPetrol();
  ok &= GetRpmMapGas();
  ok &= ReadAdaptCorrsB1();
  ok &= GetReadings();
  return ok;
}

// Unlike after auto verify, the configuration comes first, and only the gas maps are read whole;
// the petrol maps are not re-read.
bool TModuleTrel::ReadParametersAfterAutoSetup() {
  FReadAllGasMapBlocks = true;
  bool ok = ReadConfiguration(kTrelConfigurationSections);
  ok &= ReadCalibrationParams(kTrelCalibrationSections);
  ok &= ReadModel();
  ok &= GetMapGas();
  ok &= GetRpmMapGas();
  ok &= ReadAdaptCorrsB1();
  if (CheckMinReleaseVersion("C")) {
    ok &= ReadOBDAdaptTableB1();
    ok &= ReadOBDAdaptTableB2();
  }
  ok &= GetReadings();
  return ok;
}

// Looks at no more than 8 cylinders. With a count of 0 or less it returns true, and a time of
// 0.001 ms or less counts as a missing reading.
bool TModuleTrel::HasAllTbReadings() const {
  const int cylinders = FUIState.Var(tvConfigCylindersCount).IntValue();
  for (int c = 0; c < cylinders && c < 8; ++c)
    if (!(FUIState.Var(tvRealTimePetrol, static_cast<std::size_t>(c)).DoubleValue() > 0.001))
      return false;
  return true;
}

// Needs the authorized action, the system in state 3 (petrol) and a petrol time above 0.001 ms for
// every cylinder.
bool TModuleTrel::CanDetectIgnitionSequence() const {
  constexpr int kPetrol = 3;
  return Logic().AuthorizedAction() && FUIState.Var(tvRealSystemState).IntValue() == kPetrol &&
         HasAllTbReadings();
}

}  // namespace trel
