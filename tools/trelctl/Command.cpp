/*
 * Provides the plumbing every trelctl command shares: failure reporting, connecting, the gas ECU
 * checks and running device calls. WithGasEcu fixes the order: the port options, the --speed text,
 * Connect, RequireGasEcu, the speed switch, then the command's body. Connect also puts back any
 * workshop outputs a broken test left on. RunDeviceSteps runs each device call under the manager's
 * section and turns session errors into one failure text. ConfirmChange asks through the policy
 * UI, and on Yes makes the readings request that the ECU stamps as the author of the change, once
 * per process.
 */
#include "Command.h"

#include <iostream>
#include <mutex>

#include "CommandSpeed.h"
#include "Output.h"
#include "Session.h"
#include "app/core/AppFolders.h"
#include "app/core/IdentifyReport.h"
#include "app/i18n/Translator.h"
#include "app/procedures/OutputJournal.h"
#include "app/procedures/WorkshopOutputs.h"
#include "model/Formatting.h"

namespace trel::ctl {

namespace {

// Outputs a killed or cut-off workshop test left switched on this ECU are
// put back before the command does anything else.
void RestorePendingOutputs(TManager& Manager) {
  // Nothing is restored when no device answered; only identified gas ECU modules are handled.
  if (!Manager.DeviceCompatible()) return;
  for (TBaseModule* module : Manager.Modules()) {
    auto* trel = dynamic_cast<TModuleTrel*>(module);
    if (!trel || !trel->ModuleCompatible() || !trel->DeviceInfo().HasInfoData()) continue;
    TOutputJournal journal = TOutputJournal::InStateDir(TAppFolderRoots::FromSystem());
    for (const std::string& line : trel::RestorePendingOutputs(*trel, journal))
      std::cerr << "trelctl: " << line << "\n";
  }
}

}  // namespace

int Fail(const TOptions& Options, int Code, const std::string& Reason, std::string Text) {
  // Line breaks are folded so the failure stays one line on stderr and in the JSON text.
  Text = FoldLineBreaks(Text);
  std::cerr << "trelctl: " << Text << "\n";
  if (Options.Json)
    std::cout << FailureJson(Code, Reason, Text).dump(2, ' ', false, kInvalidUtf8) << "\n";
  return Code;
}

std::optional<int> Connect(const TOptions& Options, TManager& Manager, IUserInterface& UI) {
  // Each command reads what it needs; the full read a window shows after
  // connecting would only cost time on the line.
  Manager.SetTesterSkipExecute(true);
  const TConnectOutcome outcome =
      Options.Search
          ? SearchPorts(Manager,
                        [](const TSearchPortProgress& p) {
                          // A progress line is printed only when the search reports a maximum
                          // greater than zero.
                          if (p.Max > 0)
                            std::cerr << FormatMessage(Tr("Searching for device on %s"), {p.Port})
                                      << " (" << p.Percent() << "%)\n";
                        })
          : ConnectPort(Manager, UI, Options.Port);
  // Timers stop as soon as the connect returns, before its outcome is checked.
  Manager.StopTimers();
  if (outcome.Result == TConnectResult::PortError)
    return Fail(Options, kExitPortError, outcome.Reason, outcome.Error);
  if (outcome.Result != TConnectResult::Connected)
    return Fail(Options, kExitNoDevice, outcome.Reason, outcome.Error);
  // Runs only after a successful connect, before the command's own work.
  RestorePendingOutputs(Manager);
  return std::nullopt;
}

TPolicyUserInterface::TPolicy Policy(const TOptions& Options) {
  return Options.Yes ? TPolicyUserInterface::TPolicy::Yes : TPolicyUserInterface::TPolicy::No;
}

std::optional<int> RequireGasEcu(const TOptions& Options, TModuleSet& Modules) {
  TManager& manager = Modules.Manager();
  TModuleTrel& trel = Modules.ModuleTrel();
  // The checks go from the device as a whole, to the module answering, to its identity; each
  // failure has its own exit code.
  if (manager.BootloaderMode())
    return Fail(Options, kExitDeviceRefused, "bootloader-mode",
                Tr("the device runs its bootloader, not the gas ECU application"));
  if (!trel.ModuleCompatible())
    return Fail(Options, kExitNoDevice, "no-device",
                FormatMessage(Tr("no gas ECU answered on %s"), {manager.Port().ComDevice()}));
  if (!trel.DeviceInfo().HasInfoData()) {
    // Without its release the ECU's answers cannot be laid out.
    std::string problem = Tr("the device answered, but its identity could not be read");
    if (const std::string why = BuildIdentifyReport(Modules).IdentityProblem(); !why.empty())
      problem += ": " + why;
    return Fail(Options, kExitIdentityUnknown, "identity-unknown", problem);
  }
  return std::nullopt;
}

int WithGasEcu(const TOptions& Options, std::string_view Command,
               const std::function<int(TManager&, TModuleTrel&, IUserInterface&)>& Body) {
  // True when neither or both of --port and --search were given.
  if (Options.Port.empty() == !Options.Search)
    return Fail(
        Options, kExitUsage, "usage",
        FormatMessage(Tr("%s needs either --port PATH or --search"), {std::string(Command)}));
  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  // A bad --speed fails as usage before the port is opened.
  if (const std::string problem = ReadSpeedOption(Options).Problem; !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  if (const std::optional<int> failed = RequireGasEcu(Options, modules)) return *failed;
  TCommandSpeed speed(Options, manager, modules);
  // Switch may return an exit code; the body then never runs.
  if (const std::optional<int> failed = speed.Switch()) return *failed;
  return Body(manager, modules.ModuleTrel(), ui);
}

std::string RunDeviceSteps(TManager& Manager, const std::string& Failed,
                           const std::vector<std::function<bool()>>& Steps) {
  for (const std::function<bool()>& step : Steps) {
    // The error count is taken before the step so that only errors left by this step are reported,
    // with the first new one (errors[before]) added to Failed.
    const std::size_t before = static_cast<std::size_t>(Manager.GetSessionCommandErrorsCount());
    bool done = false;
    {
      const std::lock_guard lock(Manager.AtomicSection());
      done = step();
    }
    const std::vector<std::string> errors = Manager.SessionCommandErrors();
    if (errors.size() > before) return Failed + ": " + errors[before];
    // A step that failed without leaving a session error gives Failed alone.
    if (!done) return Failed;
  }
  return {};
}

std::string ReleaseOf(TModuleTrel& Module) {
  return Module.DeviceInfo().AppReleaseVersion().Formatted();
}

int FailWith(const TOptions& Options, nlohmann::ordered_json Object, int Code,
             const std::string& Reason, const std::string& Text) {
  if (Options.Json) {
    AddFailure(Object, Code, Reason, Text);
    std::cout << Object.dump(2, ' ', false, kInvalidUtf8) << "\n";
  }
  TOptions quiet = Options;
  // The JSON object printed above already holds the failure, so Fail only prints the stderr line.
  quiet.Json = false;  // the object above carries the failure
  return Fail(quiet, Code, Reason, Text);
}

bool ConfirmWrite(IUserInterface& UI, const std::string& Question, const std::string& Lines) {
  TMessageBoxRequest box;
  box.Text = Question;
  box.Type = TMsgDlgType::mtConfirmation;
  box.Buttons = TMsgDlgButtons::mbYesNo;
  // The request defaults to No; the tool's policy gives the answer, Yes only with --yes.
  box.DefaultButton = mrNo;
  std::cerr << box.Text << "\n" << Lines;
  const bool yes = UI.ShowMessageBox(box) == mrYes;
  std::cerr << (yes ? Tr("answer: yes (--yes)") : Tr("answer: no (--yes writes them)")) << "\n";
  return yes;
}

void StampThisPC(TManager& Manager) {
  // Static, so one stamp serves the whole process; it is set only when a readings request
  // succeeded, so a failed request lets the next change try again.
  static bool stamped = false;
  if (stamped || !Manager.DeviceCompatible()) return;
  for (TBaseModule* module : Manager.Modules()) {
    auto* trel = dynamic_cast<TModuleTrel*>(module);
    if (!trel || !trel->ModuleCompatible() || !trel->DeviceInfo().HasInfoData()) continue;
    const std::lock_guard lock(Manager.AtomicSection());
    stamped = trel->GetReadings();
  }
}

bool ConfirmChange(TManager& Manager, IUserInterface& UI, const std::string& Question,
                   const std::string& Lines) {
  if (!ConfirmWrite(UI, Question, Lines)) return false;
  // The stamp comes after the Yes, so a refused change sends nothing to the ECU.
  StampThisPC(Manager);
  return true;
}

}  // namespace trel::ctl
