#include "app/procedures/WorkshopOutputs.h"

#include <chrono>
#include <thread>

#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/GlobalUIState.h"

namespace trel {

namespace {

// The ECU shows a switched output in its next readings; a real one may
// take a cycle or two.
constexpr int kReadBackTries = 10;
constexpr auto kReadBackPause = std::chrono::milliseconds(100);

std::size_t Index(TOutputKind Kind) { return static_cast<std::size_t>(Kind); }

TTrelStateVar OutputVar(TOutputKind Kind) {
  return Kind == TOutputKind::Valve ? tvRealValvePin : tvRealEmulatorsOnOffMask;
}

TDoActionTrel OutputAction(TOutputKind Kind) {
  return Kind == TOutputKind::Valve ? doACT_APP_setGasValveState : doACT_APP_setGasEmulatorState;
}

// While the program itself sets the outputs' variables the fitter has
// changed nothing: the change monitoring is off, and afterwards the state
// counts as unmodified, on every path.
class TQuietUIState {
 public:
  explicit TQuietUIState(TGlobalUIState* State) : FState(State) {
    if (FState) FState->SetMonitorChanges(false);
  }
  ~TQuietUIState() {
    if (!FState) return;
    FState->SetModified(false);
    FState->SetMonitorChanges(true);
  }
  TQuietUIState(const TQuietUIState&) = delete;
  TQuietUIState& operator=(const TQuietUIState&) = delete;

 private:
  TGlobalUIState* FState;
};

std::string EmulatorsText(std::uint8_t Mask) {
  if (Mask == kAllEmulatorsOnGas) return Tr("every cylinder may run on gas");
  if (Mask == kAllEmulatorsOnPetrol) return Tr("every cylinder on petrol");
  return StrFormat("0x%02X", Mask);
}

std::string RestoredText(TOutputKind Kind, std::uint8_t Rest) {
  switch (Kind) {
    case TOutputKind::Valve:
      return Rest ? Tr("gas valve open again") : Tr("gas valve closed");
    case TOutputKind::Emulators:
      return FormatMessage(Tr("cylinder emulators back to %s"), {EmulatorsText(Rest)});
    case TOutputKind::InjectorsTest:
      break;
  }
  return Tr("gas injectors test stopped");
}

std::string OutputText(TOutputKind Kind) {
  switch (Kind) {
    case TOutputKind::Valve:
      return Tr("gas valve");
    case TOutputKind::Emulators:
      return Tr("cylinder emulators");
    case TOutputKind::InjectorsTest:
      break;
  }
  return Tr("gas injectors test");
}

std::string Joined(const std::vector<std::string>& Parts) {
  std::string text;
  for (const std::string& part : Parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

bool GasEcuLockedInReadings(TModuleTrel& Module) {
  // Bit 0 of the third system state flags, as the lock view shows it.
  return Module.ModuleCompatible() &&
         (Module.DevStateTrel().Var(tvRealSystemStateFlags3).IntValue() & 0x01) != 0;
}

std::string OutputJournalKey(TModuleTrel& Module) {
  const std::string serial = Module.DeviceInfo().FullSN(false);
  return serial.empty() ? std::string("unknown") : serial;
}

TWorkshopOutputs::TWorkshopOutputs(TModuleTrel& Module, TOutputJournal& Journal,
                                   TGlobalUIState* UIState)
    : FModule(Module), FJournal(Journal), FUIState(UIState) {}

// --- Controls.

bool TWorkshopOutputs::ControllerAllowed() {
  const bool allowed = Authorized ? Authorized() : !GasEcuLockedInReadings(FModule);
  if (!allowed) {
    FProblem = Tr("the gas ECU is locked");
    if (OnBeep) OnBeep();
  }
  return allowed;
}

bool TWorkshopOutputs::SetGasValveState(bool Flag) {
  if (!ControllerAllowed()) return false;
  return SetValve(!Flag);
}

bool TWorkshopOutputs::SetGasEmulatorState(int Number) {
  if (!ControllerAllowed()) return false;
  std::uint8_t mask =
      static_cast<std::uint8_t>(FModule.UIStateTrel().Var(tvRealEmulatorsOnOffMask).IntValue());
  if (Number > 0 && Number <= 8) mask ^= static_cast<std::uint8_t>(1u << (Number - 1));
  return SetEmulatorMask(mask);
}

bool TWorkshopOutputs::SetAllGasEmulatorState(bool AllGas) {
  if (!ControllerAllowed()) return false;
  return SetEmulatorMask(AllGas ? kAllEmulatorsOnGas : kAllEmulatorsOnPetrol);
}

bool TWorkshopOutputs::SetValve(bool Open) { return Switch(TOutputKind::Valve, Open ? 1 : 0); }

bool TWorkshopOutputs::SetEmulatorMask(std::uint8_t Mask) {
  return Switch(TOutputKind::Emulators, Mask);
}

void TWorkshopOutputs::NoteInjectorsTestStarted() { Remember(TOutputKind::InjectorsTest); }

void TWorkshopOutputs::NoteInjectorsTestEnded() { Forget(TOutputKind::InjectorsTest); }

// --- State.

std::optional<std::uint8_t> TWorkshopOutputs::RestState(TOutputKind Kind) const {
  return FRest[Index(Kind)];
}

bool TWorkshopOutputs::Changed() const {
  for (const auto& rest : FRest)
    if (rest) return true;
  return false;
}

std::optional<std::uint8_t> TWorkshopOutputs::ReadOutput(TOutputKind Kind) {
  if (!FModule.GetReadings()) return std::nullopt;
  if (Kind == TOutputKind::InjectorsTest)
    return FModule.WorkTypeGasInjsEfficiencyTestActive() ? 1 : 0;
  return static_cast<std::uint8_t>(FModule.DevStateTrel().Var(OutputVar(Kind)).IntValue());
}

bool TWorkshopOutputs::Remember(TOutputKind Kind) {
  if (FRest[Index(Kind)]) return true;
  const std::string ecu = OutputJournalKey(FModule);
  if (Changed() && ecu != FEcu) {
    FProblem = Tr("outputs of another gas ECU are still switched");
    return false;
  }
  std::uint8_t rest = 0;
  if (Kind != TOutputKind::InjectorsTest) {
    // The rest state is what the ECU reported, never what a control shows.
    if (FModule.ReadingsCount() == 0 && !FModule.GetReadings()) {
      FProblem = Tr("the readings could not be read");
      return false;
    }
    rest = static_cast<std::uint8_t>(FModule.DevStateTrel().Var(OutputVar(Kind)).IntValue());
  }
  // Without the note a killed program would leave the output switched for
  // good: nothing is switched that could not be noted.
  if (!FJournal.Note(ecu, Kind, rest)) {
    FProblem = FormatMessage(Tr("the journal of switched outputs cannot be written: %s"),
                             {FJournal.Problem()});
    return false;
  }
  FEcu = ecu;
  FRest[Index(Kind)] = rest;
  return true;
}

void TWorkshopOutputs::Forget(TOutputKind Kind) {
  if (!FRest[Index(Kind)]) return;
  FJournal.Settle(FEcu, Kind);
  FRest[Index(Kind)].reset();
}

bool TWorkshopOutputs::Send(TOutputKind Kind, std::uint8_t Value) {
  bool done = false;
  {
    const TQuietUIState quiet(FUIState);
    // The action carries the variable's raw byte from the user-interface state.
    FModule.UIStateTrel().Var(OutputVar(Kind)).SetIntValue(Value);
    done = FModule.DoAction(OutputAction(Kind));
  }
  if (!done) FProblem = Tr("the gas ECU did not take the command");
  return done;
}

bool TWorkshopOutputs::Switch(TOutputKind Kind, std::uint8_t Value) {
  FProblem.clear();
  if (!FModule.ModuleCompatible()) {
    FProblem = Tr("no gas ECU is connected");
    return false;
  }
  if (!Remember(Kind) || !Send(Kind, Value)) return false;
  // Switched back by hand (a cylinder toggled twice), and the ECU took it:
  // nothing is left to put back, neither by a restore nor by the next
  // connection, which would otherwise report an interrupted test.
  if (Value == FRest[Index(Kind)]) Forget(Kind);
  return true;
}

// --- Restoring.

bool TWorkshopOutputs::ConfirmRest(TOutputKind Kind, std::uint8_t Rest) {
  int unread = 0;
  for (int i = 0; i < kReadBackTries; ++i) {
    if (i > 0) std::this_thread::sleep_for(kReadBackPause);
    const std::optional<std::uint8_t> now = ReadOutput(Kind);
    if (now && *now == Rest) return true;
    // A link that does not answer twice will not confirm anything.
    if (!now && ++unread == 2) return false;
  }
  return false;
}

TOutputRestore TWorkshopOutputs::Restore() {
  TOutputRestore report;
  if (!Changed()) return report;
  const bool here = FModule.ModuleCompatible() && OutputJournalKey(FModule) == FEcu;
  // The valve first: a closed valve is what a test must never leave open.
  for (const TOutputKind kind :
       {TOutputKind::Valve, TOutputKind::Emulators, TOutputKind::InjectorsTest}) {
    const std::optional<std::uint8_t> rest = FRest[Index(kind)];
    if (!rest) continue;
    if (!here) {
      report.Failed.push_back(
          FormatMessage(Tr("%s (the gas ECU is not connected)"), {OutputText(kind)}));
      continue;
    }
    bool back = false;
    bool acted = true;
    try {
      if (kind == TOutputKind::InjectorsTest) {
        // Stopped only if the ECU still runs it; a test that ended by itself
        // needs nothing.
        const std::optional<std::uint8_t> running = ReadOutput(kind);
        acted = running && *running;
        back = running && (!*running || (FModule.DoAction(doACT_APP_gasInjectorsTest_STOP) &&
                                         ConfirmRest(kind, 0)));
      } else {
        back = Send(kind, *rest) && ConfirmRest(kind, *rest);
      }
    } catch (const std::exception&) {
      back = false;
    }
    if (!back) {
      report.Failed.push_back(
          FormatMessage(Tr("%s (the gas ECU did not confirm it)"), {OutputText(kind)}));
      continue;
    }
    if (acted) report.Done.push_back(RestoredText(kind, *rest));
    Forget(kind);
  }
  return report;
}

TOutputRestore TWorkshopOutputs::RestorePending() {
  {
    if (!FModule.ModuleCompatible()) return {};
    const std::string ecu = OutputJournalKey(FModule);
    if (Changed() && ecu != FEcu) return {};
    for (const TOutputEntry& entry : FJournal.Entries(ecu)) {
      std::optional<std::uint8_t>& rest = FRest[Index(entry.Kind)];
      // What this object switched itself has its own rest state already.
      if (!rest) rest = entry.Rest;
      FEcu = ecu;
    }
  }
  return Restore();
}

std::vector<std::string> PendingRestoreLines(const TOutputRestore& Report) {
  std::vector<std::string> lines;
  if (!Report.Done.empty())
    lines.push_back(FormatMessage(
        Tr("Outputs left switched by an interrupted workshop test were put back: %s."),
        {Joined(Report.Done)}));
  if (!Report.Failed.empty())
    lines.push_back(FormatMessage(Tr("Outputs left switched by an interrupted workshop test could "
                                     "not be put back and may still be switched: %s."),
                                  {Joined(Report.Failed)}));
  return lines;
}

std::vector<std::string> RestorePendingOutputs(TModuleTrel& Module, TOutputJournal& Journal) {
  TWorkshopOutputs outputs(Module, Journal);
  std::vector<std::string> lines = PendingRestoreLines(outputs.RestorePending());
  if (!Journal.Problem().empty()) lines.insert(lines.begin(), Journal.Problem());
  return lines;
}

}  // namespace trel
