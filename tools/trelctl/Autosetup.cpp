/*
 * Runs the gas ECU's Auto-Config, Auto-Calibration or Auto-Verification from the command line, or
 * follows one the ECU is already running. RunAutosetup checks the flags and hands the connected
 * ECU to RunProcedure or RunVerification. RunProcedure reads the ECU, refuses when it is locked or
 * busy, takes a snapshot of the settings and asks for confirmation. It then starts the procedure,
 * and Follow polls its view every 250 ms, printing each new progress line and handling Ctrl-C and
 * a silent ECU. At the end, Report compares a fresh snapshot with the first one and lists each
 * changed value.
 */
#include "Autosetup.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <thread>

#include "Config.h"
#include "Output.h"
#include "StopSignals.h"
#include "app/i18n/Translator.h"
#include "app/procedures/AutoSetup.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "model/Variable.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;
using TClock = std::chrono::steady_clock;

// The pause between two polls, both in Follow and in the verification loop.
constexpr std::chrono::milliseconds kPollPause{250};
// Readings that fail this many times in a row mean the ECU is gone.
constexpr int kLostAfterFailures = 8;
constexpr int kBarWidth = 30;

// Milliseconds since Start, the time base given to the procedure's Update, Cancel and Shown calls.
std::uint64_t NowMs(TClock::time_point Start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start).count());
}

// The settings the procedures may change, as shown: the configuration, the
// calibration parameters and the model.
using TSnapshot = std::map<std::string, std::string>;

TSnapshot Snapshot(TModuleTrel& Module) {
  TSnapshot values;
  const TSectionNames sections{snAppBasic, snAppStrategies, snAppPanel,      snAppNozzle,
                               snAppBank,  snAppConfExtd,   snAppCalibrModel};
  for (TVariable* variable : SectionParameters(Module, sections))
    values[variable->Name()] =
        variable->Formatted() + (variable->VarUnit().empty() ? "" : " " + variable->VarUnit());
  // Adds Count consecutive state variables from First on, named as the ECU model names them.
  auto points = [&](TTrelStateVar First, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i) {
      const TVariable& point = Module.UIStateTrel().Var(First, i);
      values[point.Name()] = point.Formatted();
    }
  };
  // Two rows of idle-point fields, and kModelPointCount rows of model-point fields.
  points(tvIdlePoint, std::size(kIdlePointFields) * 2);
  points(tvModelPoint, std::size(kModelPointFields) * kModelPointCount);
  return values;
}

struct TChange {
  std::string Name, Old, New;
};

// Only names present in both snapshots with a different text count; a name that appears only in
// After is left out.
std::vector<TChange> Changes(const TSnapshot& Before, const TSnapshot& After) {
  std::vector<TChange> changes;
  for (const auto& [name, value] : After)
    if (const auto old = Before.find(name); old != Before.end() && old->second != value)
      changes.push_back({name, old->second, value});
  return changes;
}

std::string OneLine(std::string Text) {
  // Each CRLF pair becomes " - ", so "a\r\nb" gives "a - b"; a lone line feed stays as it is.
  for (std::size_t at; (at = Text.find("\r\n")) != std::string::npos;) Text.replace(at, 2, " - ");
  return Text;
}

std::string ProgressText(const TAutoSetupView& View) {
  // The position is clamped to the maximum before scaling: Position 50 of Maximum 200 fills
  // 30*50/200 = 7 cells, and any position past the maximum fills all 30; a zero maximum leaves the
  // bar empty.
  const int filled =
      View.Maximum > 0 ? kBarWidth * std::min(View.Position, View.Maximum) / View.Maximum : 0;
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                     View.PercentText + "  " + View.StepText + "  " + OneLine(View.Status);
  if (!View.Info.empty()) line += "  " + OneLine(View.Info);
  if (!View.ElapsedText.empty()) line += "  " + View.ElapsedText;
  return line;
}

json ProgressJson(const TAutoSetupView& View) {
  return json{
      {"event", "progress"},         {"position", View.Position},      {"maximum", View.Maximum},
      {"percent", View.PercentText}, {"status", OneLine(View.Status)}, {"info", OneLine(View.Info)},
      {"error", View.StatusRed},     {"elapsed", View.ElapsedText}};
}

// Ctrl-C: the fitter decides whether the ECU stops too. Without a terminal
// to ask on, the procedure is cancelled: nobody watches the car.
bool AskCancel() {
  // Without a terminal, no one can answer, so the caller treats this as a Yes and cancels.
  if (!::isatty(STDIN_FILENO)) return true;
  std::cerr << "\n"
            << Tr("Cancel the procedure on the ECU too? [y/N] (No leaves it running)") << " "
            << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // Only an answer starting with y or Y cancels; an empty line or anything else means No.
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// What Follow and Report share for one run; the references must outlive it, as they do in
// RunProcedure's frame.
struct TRun {
  const TOptions& Options;
  TManager& Manager;
  TModuleTrel& Module;
  TAutoSetupProcedure& Procedure;
  TClock::time_point Start;
};

std::string ReadReadings(TRun& Run) {
  return RunDeviceSteps(Run.Manager, Tr("the readings could not be read"),
                        {[&] { return Run.Module.GetReadings(); }});
}

// Follows the procedure to its end; a failure, or nothing when it ended.
std::optional<std::pair<std::string, std::string>> Follow(TRun& Run) {
  const TStopSignals signals;
  std::string last;
  int failures = 0;
  while (true) {
    // Update advances the procedure and returns the view to print; the line is rebuilt from it
    // each turn.
    const TAutoSetupView& view = Run.Procedure.Update(NowMs(Run.Start), false);
    const std::string line = ProgressText(view);
    // Each distinct line is printed once, so a procedure that does not move is not repeated every
    // 250 ms.
    if (line != last) {
      if (Run.Options.Json)
        std::cout << ProgressJson(view).dump(-1, ' ', false, kInvalidUtf8) << std::endl;
      else
        std::cerr << line << "\n";
      last = line;
    }
    if (view.CloseNow)
      return std::make_pair(std::string("device-lost"),
                            Tr("the gas ECU was lost during the procedure"));
    // The procedure has ended normally when it is neither in progress nor started.
    if (!Run.Procedure.InProgress() && !Run.Procedure.Started()) return std::nullopt;
    if (StopRequested()) {
      if (!AskCancel())
        return std::make_pair(std::string("left-running"),
                              Tr("the procedure goes on in the ECU; trelctl autosetup follows it "
                                 "again when started anew"));
      // After Cancel, the loop goes on so that the procedure's own view reports how the cancel
      // ended.
      const std::lock_guard lock(Run.Manager.AtomicSection());
      Run.Procedure.Cancel(NowMs(Run.Start));
      continue;
    }
    std::this_thread::sleep_for(kPollPause);
    // An empty problem text means the readings came in, which resets the count; 8 failures in a
    // row, about two seconds of pauses, give up.
    failures = ReadReadings(Run).empty() ? 0 : failures + 1;
    if (failures >= kLostAfterFailures)
      return std::make_pair(std::string("device-lost"),
                            Tr("the gas ECU does not answer any more; the procedure may still run "
                               "in it"));
  }
}

int Report(TRun& Run, const TSnapshot& Before) {
  const TAutoSetupView& view = Run.Procedure.View();
  const std::vector<TChange> changes = Changes(Before, Snapshot(Run.Module));
  if (Run.Options.Json) {
    json list = json::array();
    for (const TChange& change : changes)
      list.push_back({{"name", change.Name}, {"old", change.Old}, {"new", change.New}});
    std::cout << json{{"event", "end"},
                      {"status", OneLine(view.Status)},
                      {"error", view.StatusRed},
                      {"cancelled", Run.Procedure.Cancelled()},
                      {"changes", list}}
                     .dump(-1, ' ', false, kInvalidUtf8)
              << std::endl;
  } else {
    std::cout << OneLine(view.Status) << "\n";
    for (const TChange& change : changes)
      std::cout << "  " << change.Name << ": " << change.Old << " -> " << change.New << "\n";
    if (changes.empty()) std::cout << Tr("nothing changed in the settings or the model") << "\n";
  }
  if (Run.Procedure.Cancelled())
    return Fail(Run.Options, kExitDeviceRefused, "cancelled", OneLine(view.Status));
  if (view.StatusRed)
    return Fail(Run.Options, kExitDeviceRefused, "procedure-error", OneLine(view.Status));
  return kExitDone;
}

// Only Wait is filled in: the procedure's pauses block this thread.
TAutoSetupHost CliHost() {
  TAutoSetupHost host;
  host.Wait = [](int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); };
  return host;
}

int RunProcedure(const TOptions& Options, TAutoSetupType Mode, TManager& Manager,
                 TModuleTrel& Module, IUserInterface& UI) {
  // Reads everything the procedure and the snapshot need before anything is decided; the first
  // failing step ends the run.
  if (const std::string problem = RunDeviceSteps(
          Manager, Tr("the gas ECU could not be read"),
          {[&] { return Module.GetSessionVariables(); }, [&] { return Module.GetReadings(); },
           [&] { return Module.ReadConfiguration(kTrelConfigurationSections); },
           [&] { return Module.ReadCalibrationParams(kTrelCalibrationSections); },
           [&] { return Module.ReadModel(); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  // A locked ECU is refused here, before any question is asked.
  if (Module.UIStateTrel().UIVar(tuRealDeviceIsLocked).IntValue() != 0)
    return Fail(Options, kExitDeviceRefused, "locked",
                Tr("the gas ECU is locked: unlock it first (action unLockDevice)"));
  const int workType = Module.UIStateTrel().Var(tvRealSystemWorkType).IntValue();
  // ContinueMode maps the ECU's work type to the procedure it is running; a nonzero work type that
  // maps to none is some other procedure, so the ECU is busy.
  const TAutoSetupType running = TAutoSetupProcedure::ContinueMode(workType);
  if (workType != 0 && running == astNone)
    return Fail(Options, kExitDeviceRefused, "busy",
                Tr("the gas ECU runs another procedure (the injectors test)"));
  // Taken before the start, so Report lists what the procedure itself changed.
  const TSnapshot before = Snapshot(Module);
  // A procedure already running in the ECU is followed in its own mode, and the mode asked for is
  // ignored.
  TAutoSetupProcedure procedure(Module, CliHost(), running != astNone ? running : Mode);
  procedure.Params() = PageAutoCalibrationParams(Module);
  const TClock::time_point start = TClock::now();
  TRun run{Options, Manager, Module, procedure, start};
  // Following a running procedure asks no question, since nothing new is started.
  if (running != astNone) {
    std::cerr << Tr("a procedure runs in the ECU already: following it") << "\n";
  } else {
    const std::string what = Mode == astAutoSetup         ? Tr("Auto-Config")
                             : Mode == astAutoCalibration ? Tr("Auto-Calibration")
                                                          : Tr("Auto-Config with Auto-Calibration");
    if (!ConfirmChange(Manager, UI,
                       FormatMessage(Tr("Start %s? The engine must be running at idle; the ECU "
                                        "changes its settings and model."),
                                     {what}),
                       ""))
      return Fail(Options, kExitNotConfirmed, "not-confirmed",
                  Tr("nothing was started: not confirmed (--yes starts it)"));
  }
  bool begun = false;
  {
    const std::lock_guard lock(Manager.AtomicSection());
    // Shown starts the procedure under the section; on false, its Problem text is printed when it
    // has one.
    begun = procedure.Shown(NowMs(start));
  }
  if (!begun)
    return Fail(Options, kExitDeviceRefused, "not-started",
                procedure.Problem().empty() ? Tr("the procedure could not be started")
                                            : procedure.Problem());
  // Follow gives back a reason and text on a failure, and Report runs only when the procedure has
  // ended.
  if (const auto failure = Follow(run))
    return Fail(Options, kExitDeviceRefused, failure->first, failure->second);
  return Report(run, before);
}

// Auto-verification: started, then followed until the ECU says it changed
// the model (or the fitter stops it).
int RunVerification(const TOptions& Options, TManager& Manager, TModuleTrel& Module,
                    IUserInterface& UI) {
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the gas ECU could not be read"),
                         {[&] { return Module.GetReadings(); },
                          [&] { return Module.ReadConfiguration(kTrelConfigurationSections); },
                          [&] { return Module.ReadCalibrationParams(kTrelCalibrationSections); },
                          [&] { return Module.ReadModel(); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  const TSnapshot before = Snapshot(Module);
  // The text shown in the question is also printed once the verification has started.
  const std::string message = Module.PrepareAutoVerifyMessage();
  if (!ConfirmChange(Manager, UI,
                     Tr("Start Auto-Verification? The ECU refines its model while the car is "
                        "driven."),
                     "  " + message + "\n"))
    return Fail(Options, kExitNotConfirmed, "not-confirmed",
                Tr("nothing was started: not confirmed (--yes starts it)"));
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the ECU did not start the verification"),
                         {[&] { return Module.DoAction(doACT_APP_autoVerification_START); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "not-started", problem);
  std::cerr << message << "\n";
  const TStopSignals signals;
  // The loop ends when the ECU sets its changed flag, which GetReadings below refreshes, or on
  // Ctrl-C.
  while (Module.UIStateTrel().UIVar(tuRealAutoVerifyChanged).IntValue() == 0) {
    if (StopRequested()) {
      // A stop that fails is not reported, and the run still reads and lists what changed.
      RunDeviceSteps(Manager, Tr("the verification could not be stopped"),
                     {[&] { return Module.DoAction(doACT_APP_autoVerification_STOP); }});
      break;
    }
    std::this_thread::sleep_for(kPollPause);
    if (const std::string problem = RunDeviceSteps(Manager, Tr("the readings could not be read"),
                                                   {[&] { return Module.GetReadings(); }});
        !problem.empty())
      return Fail(Options, kExitDeviceRefused, "device-lost", problem);
  }
  // Reads the parameters again so the second snapshot shows what the verification changed.
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("what the verification changed could not be read"),
                         {[&] { return Module.ReadParametersAfterAutoVerify(); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  const std::vector<TChange> changes = Changes(before, Snapshot(Module));
  if (Options.Json) {
    json list = json::array();
    for (const TChange& change : changes)
      list.push_back({{"name", change.Name}, {"old", change.Old}, {"new", change.New}});
    std::cout << json{{"event", "end"}, {"verification", true}, {"changes", list}}.dump(
                     -1, ' ', false, kInvalidUtf8)
              << std::endl;
  } else {
    std::cout << Tr("Auto-Verification ended") << "\n";
    for (const TChange& change : changes)
      std::cout << "  " << change.Name << ": " << change.Old << " -> " << change.New << "\n";
  }
  return kExitDone;
}

}  // namespace

int RunAutosetup(const TOptions& Options) {
  const TAutoSetupType mode =
      TAutoSetupProcedure::StartMode(Options.AutoConfig, Options.AutoCalibration);
  // Neither procedure flag nor --verify is a usage failure, and so is --verify together with
  // either one.
  if (mode == astNone && !Options.AutoVerify)
    return Fail(Options, kExitUsage, "usage",
                Tr("autosetup needs --config, --calibration or both, or --verify"));
  if (mode != astNone && Options.AutoVerify)
    return Fail(Options, kExitUsage, "usage",
                Tr("--verify runs on its own, after Auto-Config or Auto-Calibration has ended"));
  return WithGasEcu(Options, "autosetup",
                    [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
                      return Options.AutoVerify ? RunVerification(Options, manager, trel, ui)
                                                : RunProcedure(Options, mode, manager, trel, ui);
                    });
}

}  // namespace trel::ctl
