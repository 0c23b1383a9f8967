// trelctl: the application core from the command line.
//
//   trelctl ports [--json]
//   trelctl identify --port PATH [--json] [--yes | --no]
//   trelctl identify --search [--json]
//   trelctl history --port PATH [--json]
//   trelctl action NAME --port PATH [data options] [--json] [--yes | --no]
//   trelctl watch --port PATH [--count N] [--interval MS] [--json] [NAME...]
//   trelctl config show|get|set|reset ... --port PATH [--json] [--yes | --no]
//   trelctl settings save FILE --port PATH [--sections SET] [--json]
//   trelctl settings check FILE [--release K] [--json]
//   trelctl settings load FILE --port PATH [--dry-run] [--json] [--yes | --no]
//   trelctl settings diff A (B | --port PATH) [--json]
//   trelctl maps show|export|import NAME [FILE.csv] --port PATH [--dry-run] [--json]
//                [--yes | --no]
//   trelctl firmware check FILE... [--customisation N] [--json]
//   trelctl adapter internal allow|block --port PATH [--adapter-only] [--json] [--yes | --no]
//   trelctl obd status --port PATH [--adapter-only] [--json]
//   trelctl obd watch --port PATH [--adapter-only] [--count N] [--interval MS] [--json]
//                [NAME...]
//   trelctl obd codes|clear --port PATH [--adapter-only] [--language LANG] [--json]
//                [--yes | --no]
//   trelctl obd autoclear show|on|off|reset|set CODE... --port PATH [--adapter-only] [--json]
//                [--yes | --no]
//   trelctl aio [show] --port PATH [--adapter-only] [--json]
//   trelctl aio set NAME=VALUE... --port PATH [--adapter-only] [--json] [--yes | --no]
//   trelctl aio table 1|2 export|import FILE.csv --port PATH [--adapter-only] [--dry-run]
//                [--json] [--yes | --no]
//   trelctl firmware update FILE --port PATH [--fast] [--no-settings] [--customisation N]
//                [--json] [--yes | --no]
//
// Options may stand before or after the command's name. Data goes to
// stdout, progress and failures to stderr (one line "trelctl: ..."); with
// --json a failure also prints a JSON object with the error on stdout.
// Questions are answered by policy (--yes / --no). The exit codes are listed
// in kExitCodesHelp. watch alone runs until it has printed --count lines or
// is interrupted (Ctrl-C, SIGTERM), which ends it with 0; so does obd watch.
//
// A command is one row of kCommands and one Run function; AddOptions
// registers the option groups of the row on the command and on the tool.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AIO.h"
#include "Adapter.h"
#include "Autosetup.h"
#include "Command.h"
#include "CommandSpeed.h"
#include "Config.h"
#include "DeviceCommands.h"
#include "Diag.h"
#include "FirmwareCheck.h"
#include "FirmwareUpdateCommand.h"
#include "Maps.h"
#include "OBD.h"
#include "Output.h"
#include "Record.h"
#include "Session.h"
#include "Settings.h"
#include "TestInjectors.h"
#include "TestOutput.h"
#include "Watch.h"
#include "app/core/IdentifyReport.h"
#include "app/core/ModuleSet.h"
#include "app/core/UserInterface.h"
#include "app/files/IniFile.h"
#include "app/i18n/Translator.h"
#include "comm/ComMultiPort.h"
#include "comm/PortList.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace {

using namespace trel;
using namespace trel::ctl;

// Text marked with TrNoop so it can be found for translation but stays untranslated here; main
// passes it through Tr when it becomes the tool's footer. The numbers are the values the Run
// functions return through Fail, FailWith and the kExit constants.
constexpr const char* kExitCodesHelp = TrNoop(
    "Exit codes:\n"
    "  0  done\n"
    "  1  a difference was found, or an input file is invalid\n"
    "  2  bad usage\n"
    "  3  no device answered\n"
    "  4  the port cannot be used (no such port, not a terminal, no permission, in use)\n"
    "  5  a device answered, but its identity could not be read\n"
    "  6  the device refused the command, or its answer could not be read\n"
    "  7  a change to the device was not confirmed (no --yes): nothing was sent\n");

// Shown after the exit codes in the tool's own help footer, and only there: main sets that footer
// after the commands are added, so the commands do not inherit it.
constexpr const char* kExamplesHelp = TrNoop(
    "Examples:\n"
    "  trelctl ports\n"
    "  trelctl identify --port /dev/ttyUSB0 --json\n"
    "  trelctl history --port /dev/ttyUSB0\n"
    "  trelctl action buzzerBeep --port /dev/ttyUSB0 --yes\n"
    "  trelctl action setNextInspection --distance 15000 --port /dev/ttyUSB0 --yes\n"
    "  trelctl watch --port /dev/ttyUSB0 --count 5 --json AppReadings:RealRPM\n"
    "  trelctl config set ConfigCylindersCount=6 --port /dev/ttyUSB0 --yes\n"
    "  trelctl settings save car.xsf --port /dev/ttyUSB0\n"
    "  trelctl settings check car.xsf --release K\n"
    "  trelctl settings load car.xsf --port /dev/ttyUSB0 --dry-run\n"
    "  trelctl settings diff car.xsf --port /dev/ttyUSB0\n"
    "  trelctl maps export corr-psys psys.csv --port /dev/ttyUSB0\n"
    "  trelctl maps import corr-psys psys.csv --port /dev/ttyUSB0 --dry-run\n"
    "  trelctl firmware check trel-4.0K.up4 --customisation 5\n");

// The option groups a command takes.
enum TOptionGroup : unsigned {
  // Each group is its own bit, so a command's row in kCommands ORs the groups it takes into one
  // unsigned. main ORs every row together to register the union on the tool. CheckOptions tests a
  // given option's groups against the row with a bitwise AND.
  ogJson = 1,             // --json
  ogPort = 2,             // --port PATH | --search
  ogAnswers = 4,          // --yes | --no
  ogAction = 8,           // NAME and the action's data options
  ogWatch = 16,           // NAME... --count N --interval MS
  ogConfig = 32,          // what to do and its words
  ogSettings = 64,        // what to do, its files, --sections --release --dry-run
  ogMaps = 128,           // what to do, the table, the file, --dry-run
  ogDiag = 256,           // what to do and its words
  ogTest = 512,           // what to test and its words, --for, --cylinders
  ogAutosetup = 1024,     // --config --calibration --verify
  ogRecord = 2048,        // NAME... --duration --out
  ogRec = 4096,           // what to do and the file, --csv --columns
  ogFirmware = 8192,      // what to do and its files, --customisation
  ogAdapter = 16384,      // what to do with the OBD adapter
  ogAdapterOnly = 32768,  // --adapter-only
  ogOBD = 65536,          // what to do with the OBD client and its words
  ogAIO = 131072,         // what to do with the analog in/out unit and its words
  ogSpeed = 262144,       // --speed
};

// One option name and the groups whose commands accept it. CheckOptions uses these rows to reject
// an option that the tool accepted before the command's name but the chosen command does not take.
struct TOptionName {
  const char* Name;
  unsigned Groups;  // those that take it
};

// The tool registers the union of all groups, so CLI11 accepts any of these options before the
// command's name. This table is what lets CheckOptions refuse them afterwards. --dry-run names
// three groups because settings, maps and aio all take it. The action data options are not listed
// here: CheckOptions appends them from ActionOptions at run time.
constexpr TOptionName kOptionNames[] = {
    {"--json", ogJson},
    {"--port", ogPort},
    {"--search", ogPort},
    {"--yes", ogAnswers},
    {"--no", ogAnswers},
    {"--count", ogWatch},
    {"--interval", ogWatch},
    {"--sections", ogSettings},
    {"--release", ogSettings},
    {"--dry-run", ogSettings | ogMaps | ogAIO},
    {"--for", ogTest},
    {"--config", ogAutosetup},
    {"--calibration", ogAutosetup},
    {"--verify", ogAutosetup},
    {"--customisation", ogFirmware},
    {"--fast", ogFirmware},
    {"--no-settings", ogFirmware},
    {"--adapter-only", ogAdapterOnly},
    {"--language", ogOBD},
    {"--speed", ogSpeed},
};

// Command is false for the tool itself, which takes a command's options
// before the command's name but not its positional arguments.
void AddOptions(CLI::App& App, TOptions& Options, unsigned Groups, bool Command) {
  // CLI11's excludes only sees the two options on this one App. "--port X identify --search" spans
  // the tool and the command, so CheckOptions checks that case again from the parsed values.
  if (Groups & ogPort) {
    auto* port = App.add_option("--port", Options.Port, Tr("serial port to open (device path)"));
    auto* search =
        App.add_flag("--search", Options.Search, Tr("search every serial port for a device"));
    port->excludes(search);
  }
  // Kept as raw text. ReadSpeedOption checks and interprets it later, so a bad speed becomes a
  // usage failure from the command rather than a CLI11 parse error.
  if (Groups & ogSpeed)
    App.add_option("--speed", Options.SpeedText,
                   Tr("the link speed for this command in bit/s: 19200, 38400, 57600 or 115200 "
                      "(the gas ECU switches after connecting and back to 9600 at the end; "
                      "default 9600)"))
        ->type_name("BPS");
  if (Groups & ogAdapterOnly)
    App.add_flag("--adapter-only", Options.AdapterOnly,
                 Tr("the OBD adapter alone: no gas ECU is asked for"));
  // Positional words go on the command only, since Command is false for the tool. A word before
  // the command's name would otherwise be taken as the command's argument.
  if ((Groups & ogAdapter) && Command)
    App.add_option("words", Options.AdapterWords, Tr("internal allow|block"))->type_name("WHAT");
  // Both flags feed Options.Yes and Options.No, which Policy turns into the answers given to
  // questions. excludes covers them on one App, and CheckOptions covers the two places.
  if (Groups & ogAnswers) {
    auto* yes = App.add_flag("--yes", Options.Yes, Tr("answer questions with Yes / Retry"));
    App.add_flag("--no", Options.No, Tr("answer questions with No / Cancel (the default)"))
        ->excludes(yes);
  }
  if (Groups & ogJson)
    App.add_flag("--json", Options.Json,
                 Tr("print JSON for scripts (a failure prints an object with \"error\", \"reason\" "
                    "and \"exit\")"));
  // Each action option is registered by its own name. Options with a Value text store text in
  // ActionValues and the rest are flags in ActionFlags, both keyed by the option name. std::map
  // keeps its nodes in place on insert, so the tool's and the command's registrations bind to the
  // same slot, and a value given before or after the name lands in one place.
  if (Groups & ogAction) {
    if (Command)
      App.add_option("name", Options.ActionName,
                     Tr("the action: its name with or without \"doACT_APP_\", in any case"));
    for (const TActionOption& option : ActionOptions()) {
      if (option.Value)
        App.add_option(option.Name, Options.ActionValues[option.Name], Tr(option.Help))
            ->type_name(option.Value);
      else
        App.add_flag(option.Name, Options.ActionFlags[option.Name], Tr(option.Help));
    }
  }
  // The OBD command's sub-command and its reading names share one "words" vector. For this command
  // the watch group's "name" positional is left out below.
  if ((Groups & ogOBD) && Command)
    App.add_option("words", Options.OBDWords,
                   Tr("status; watch [NAME...]: the OBD readings to show, with or without "
                      "their section, in the order given (default: every reading the client "
                      "sends); codes; clear; autoclear show|on|off|reset|set CODE..."))
        ->type_name("WHAT");
  // Registered whenever the OBD group is present, on both the tool and the command, so --language
  // may stand before or after "obd".
  if (Groups & ogOBD)
    App.add_option("--language", Options.Language,
                   Tr("the language of the trouble codes' descriptions, e.g. de or pl_PL "
                      "(default: the system's)"))
        ->type_name("LANG");
  if (Groups & ogWatch) {
    // The OBD command takes its readings among its words.
    if (Command && !(Groups & ogOBD))
      App.add_option("name", Options.WatchNames,
                     Tr("the readings to show, with or without \"AppReadings:\", in the order "
                        "given (default: every reading the ECU's release has)"));
    // --count and --interval are read as text. main copies them into the optional WatchCount and
    // WatchInterval only when given, so ReadWatchLimits can tell "not given" from an empty value.
    App.add_option("--count", Options.WatchCountText,
                   Tr("end after N lines (default: run until Ctrl-C)"))
        ->type_name("N");
    App.add_option("--interval", Options.WatchIntervalText,
                   Tr("pause between two polls of the ECU in ms, 0 to 60000 (default: the "
                      "program's)"))
        ->type_name("MS");
  }
  // Everything after "config" stays as words. RunConfig takes the first word as what to do and
  // hands the rest to the chosen Run function.
  if ((Groups & ogConfig) && Command)
    App.add_option("words", Options.ConfigWords,
                   Tr("show [SECTION...], get NAME..., set NAME=VALUE..., or reset standard "
                      "[SECTION...] | reset factory"))
        ->type_name("WHAT");
  if (Groups & ogSettings) {
    if (Command)
      App.add_option("words", Options.SettingsWords,
                     Tr("save FILE, check FILE, load FILE, or diff A [B]"))
          ->type_name("WHAT");
    // Stored as text. main fills Options.Sections only when the option was given, and
    // RunSettingsSave then uses the ECU's own sections when it is absent.
    App.add_option("--sections", Options.SectionsText,
                   Tr("save: the sections to save, separated by commas (default: those of the "
                      "devices that answered)"))
        ->type_name("SET");
    // Same as --sections: Options.Release is set only when the option is given. RunSettingsCheck
    // turns it into a letter through ReleaseLetter and refuses an empty result.
    App.add_option("--release", Options.ReleaseText,
                   Tr("check: list the settings that this gas ECU firmware release (a letter) "
                      "does not have"))
        ->type_name("K");
  }
  if ((Groups & ogMaps) && Command)
    App.add_option("words", Options.MapsWords,
                   Tr("show NAME, export NAME FILE.csv, or import NAME FILE.csv"))
        ->type_name("WHAT");
  if ((Groups & ogDiag) && Command)
    App.add_option("words", Options.DiagWords,
                   Tr("nothing (list the errors), clear, or reactions show | reactions set "
                      "NAME=VALUE..."))
        ->type_name("WHAT");
  if (Groups & ogTest) {
    if (Command)
      App.add_option("words", Options.TestWords, Tr("injectors, or output NAME on|off"))
          ->type_name("WHAT");
    // Kept as text and copied into Options.For only when given, so an empty value stays distinct
    // from "not given".
    App.add_option("--for", Options.ForText,
                   Tr("test output: switch back after this many seconds (default: on Enter)"))
        ->type_name("SECONDS");
    // The action command's option, where the tool holds both.
    if (!(Groups & ogAction))
      App.add_option("--cylinders", Options.ActionValues["--cylinders"],
                     Tr("test injectors: the cylinders to test, \"1,3,4\" or \"all\" (default: "
                        "every cylinder of the car)"))
          ->type_name("LIST");
  }
  // Plain flags. The autosetup command decides which combination of the three it accepts.
  if (Groups & ogAutosetup) {
    App.add_flag("--config", Options.AutoConfig,
                 Tr("autosetup: Auto-Config (the ECU checks and sets its basic configuration)"));
    App.add_flag("--calibration", Options.AutoCalibration,
                 Tr("autosetup: Auto-Calibration (the ECU builds its model at idle)"));
    App.add_flag("--verify", Options.AutoVerify,
                 Tr("autosetup: Auto-Verification (the ECU refines its model while the car is "
                    "driven)"));
  }
  if (Groups & ogRecord) {
    if (Command)
      App.add_option("name", Options.RecordNames,
                     Tr("the variables to record, with or without their section (default: the "
                        "program's selection)"));
    // Copied into Options.Duration only when given, like the other text options main checks with
    // its given helper.
    App.add_option("--duration", Options.DurationText,
                   Tr("record: end after this many seconds (default: on Ctrl-C)"))
        ->type_name("S");
    App.add_option("--out", Options.RecordOut,
                   Tr("record: the recorder file to write (default: recording-DATE-TIME.rec)"))
        ->type_name("FILE.rec");
  }
  if (Groups & ogRec) {
    if (Command)
      App.add_option("words", Options.RecWords, Tr("info FILE, or export FILE"))->type_name("WHAT");
    // --csv and --columns are registered but are not in kOptionNames, so CheckOptions does not
    // check whether the chosen command takes them.
    App.add_option("--csv", Options.RecordCsv, Tr("rec export: the CSV file to write"))
        ->type_name("OUT");
    App.add_option("--columns", Options.RecordColumns,
                   Tr("rec export: the variables to export, in this order (default: all)"))
        ->type_name("NAME...");
  }
  if (Groups & ogFirmware) {
    if (Command)
      App.add_option("words", Options.FirmwareWords, Tr("check FILE..., or update FILE"))
          ->type_name("WHAT");
    // Copied into Options.Customisation only when given. The firmware commands read that optional
    // and not the text.
    App.add_option("--customisation", Options.CustomisationText,
                   Tr("firmware check: also check the files against the oldest firmware this "
                      "product customisation code accepts"))
        ->type_name("N");
    // Flags shared by firmware check and firmware update through one registration. The help text
    // tells which sub-command each is for.
    App.add_flag("--fast", Options.FirmwareFast,
                 Tr("firmware update: send the image at the fast speed where the bootloader "
                    "allows it"));
    App.add_flag("--no-settings", Options.NoSettings,
                 Tr("firmware update: do not save the device's settings before the update"));
  }
  // aio words hold the sub-command, the NAME=VALUE pairs or the table number, direction and file,
  // in the order given.
  if ((Groups & ogAIO) && Command)
    App.add_option("words", Options.AIOWords,
                   Tr("show (the default); set NAME=VALUE...; table 1|2 export FILE.csv; "
                      "table 1|2 import FILE.csv"))
        ->type_name("WHAT");
  // CLI11 throws when one App registers an option name twice. --dry-run is therefore added once,
  // under a single test that covers all three groups, not inside each group's block.
  if (Groups & (ogSettings | ogMaps | ogAIO))
    App.add_flag("--dry-run", Options.DryRun,
                 Tr("load, import: show what would change and send nothing"));
}

// --- Commands ---------------------------------------------------------------

int RunPorts(const TOptions& Options) {
  // ListCommPorts fills the paths and, through the pointer, their names. The loop is bounded by
  // the paths, and a path without a matching name gets an empty one.
  std::vector<std::string> paths, names;
  ListCommPorts(paths, &names);
  std::vector<TPortEntry> ports;
  for (std::size_t i = 0; i < paths.size(); ++i)
    ports.push_back({paths[i], i < names.size() ? names[i] : std::string()});
  // dump(2, ' ', false, kInvalidUtf8) prints the object indented by two spaces, keeps non-ASCII
  // text unescaped, and deals with invalid UTF-8 as kInvalidUtf8 says instead of throwing. Every
  // JSON output in this tool uses the same call.
  if (Options.Json)
    std::cout << PortsJson(ports).dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << PortsText(ports);
  // Listing ports opens no device, so the command ends with kExitDone even when the list is empty.
  return kExitDone;
}

// The full information line of each module that reported its identity: the
// application's, or what the bootloader tells of the unit.
TFullInfoLines FullInfoLines(TModuleSet& Modules, const TIdentifyReport& Report) {
  // Keyed by module name. Modules that are not compatible, or whose identity is unknown, get no
  // line, and so do compatible modules other than the gas ECU and its bootloader.
  TFullInfoLines lines;
  for (const TModuleIdentity& module : Report.Modules) {
    if (!module.Compatible || module.IdentityUnknown) continue;
    // Both lines come from ModuleTrel: fitApplication gives the application's line, and
    // fitBootloader gives what the bootloader reports for the unit when the bootloader module
    // answered.
    if (module.Name == TModuleTrel::kModuleName)
      lines[module.Name] = Modules.ModuleTrel().GetFullInfo(fitApplication);
    else if (module.Name == Modules.ModuleBootloader().ModuleName())
      lines[module.Name] = Modules.ModuleTrel().GetFullInfo(fitBootloader);
  }
  return lines;
}

int RunIdentify(const TOptions& Options) {
  // True when neither or both are given. For example, --port empty and no --search gives true ==
  // true, and --port X with --search gives false == false. So exactly one of the two must be
  // present before anything is opened.
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage", Tr("identify needs either --port PATH or --search"));
  // Questions raised while connecting are answered by the policy from --yes and --no, never by a
  // prompt.
  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  // Set before Connect, so the connection asks for the OBD adapter alone and not for a gas ECU.
  if (Options.AdapterOnly) modules.SetAdapterStandalone(true);
  // Connect yields an exit code on failure, which is returned as is. Nothing after this runs
  // without a connected port.
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;

  // The report is built from the modules as Connect left them. The full info lines are then read
  // only for the modules that report passes as known and compatible.
  const TIdentifyReport report = BuildIdentifyReport(modules);
  const TFullInfoLines fullInfo = FullInfoLines(modules, report);
  int code = kExitDone;
  std::string problem;
  // An unknown identity still prints the whole report, with the unknown modules shown as unknown,
  // but the command ends with 5. The problem text gets the report's reason when it has one.
  if (report.IdentityUnknown()) {
    code = kExitIdentityUnknown;
    problem = Tr("the device answered, but its identity could not be read");
    if (const std::string why = report.IdentityProblem(); !why.empty()) problem += ": " + why;
  }
  // With --json the failure goes into the report object itself, through AddFailure, so stdout
  // carries a single object and not a report followed by a separate error object.
  if (Options.Json) {
    nlohmann::ordered_json object = IdentifyJson(report, fullInfo);
    if (code != kExitDone) AddFailure(object, code, "identity-unknown", problem);
    std::cout << object.dump(2, ' ', false, kInvalidUtf8) << "\n";
  } else {
    std::cout << IdentifyText(report, fullInfo);
  }
  // The one "trelctl: ..." line on stderr is printed in text and JSON mode alike, after the data
  // on stdout.
  if (code != kExitDone) std::cerr << "trelctl: " << problem << "\n";
  return code;
}

int RunHistory(const TOptions& Options) {
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage", Tr("history needs either --port PATH or --search"));
  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  // The history is kept by the gas ECU's application, so a connection where it did not answer ends
  // here with RequireGasEcu's code.
  if (const std::optional<int> failed = RequireGasEcu(Options, modules)) return *failed;

  TModuleTrel& trel = modules.ModuleTrel();
  // The manager collects the session's command errors. Counting them before the read lets the
  // command tell the errors this read caused from earlier ones.
  const int before = manager.GetSessionCommandErrorsCount();
  const bool read = trel.GetChangesList();
  const std::vector<std::string> errors = manager.SessionCommandErrors();
  // A new session error fails the command even when GetChangesList reported success. For example,
  // with before = 2 and three errors after the read, errors[2] is the first error of this read and
  // is appended to the message.
  if (!read || errors.size() > static_cast<std::size_t>(before)) {
    std::string text = Tr("the change history could not be read");
    if (errors.size() > static_cast<std::size_t>(before))
      text += ": " + errors[static_cast<std::size_t>(before)];
    return Fail(Options, kExitDeviceRefused, "device-error", text);
  }
  // HistoryOf builds its data from what GetChangesList left in the module, so it must follow a
  // successful read.
  const THistory history = HistoryOf(trel);
  if (Options.Json)
    std::cout << HistoryJson(manager.Port().ComDevice(), history).dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << HistoryText(history);
  return kExitDone;
}

// Asks on stderr whether to run a changing action; the tool's policy
// answers (No unless --yes).
bool Confirm(IUserInterface& UI, const TTrelAction& Action,
             const std::vector<TActionChange>& Changes) {
  // mbYesNo with mrNo as default: with no --yes the policy's answer is No, and the action is not
  // run.
  TMessageBoxRequest box;
  box.Text =
      FormatMessage(Tr("Run %s on the ECU? It changes the device."), {std::string(Action.Name)});
  box.Type = TMsgDlgType::mtConfirmation;
  box.Buttons = TMsgDlgButtons::mbYesNo;
  box.DefaultButton = mrNo;
  // The question and the change lines go to stderr, so stdout keeps only the command's data even
  // when the command is declined.
  std::cerr << box.Text << "\n" << ChangeLines(Changes);
  // ShowMessageBox is answered by the policy interface, and only mrYes counts as consent.
  const bool yes = UI.ShowMessageBox(box) == mrYes;
  std::cerr << (yes ? Tr("answer: yes (--yes)") : Tr("answer: no (--yes runs it)")) << "\n";
  return yes;
}

int RunAction(const TOptions& Options) {
  // Every usage check here (name, data options, port) runs before a connection is opened. A bad
  // command line never touches the port.
  if (Options.ActionName.empty())
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("action needs the name of an action: %s"), {ActionNameList()}));
  // FindActionByName resolves what the user typed; a null result is an unknown name, and the list
  // of valid names is put in the message.
  const TTrelAction* action = FindActionByName(Options.ActionName);
  if (!action)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("unknown action '%s' (actions: %s)"),
                              {Options.ActionName, ActionNameList()}));
  TActionInput input;
  // ActionArgs holds only the data options actually given (main fills it). ParseActionInput checks
  // them against what this action needs and returns a problem text, empty on success.
  if (const std::string problem = ParseActionInput(*action, Options.ActionArgs, input);
      !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage", Tr("action needs either --port PATH or --search"));

  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  if (const std::optional<int> failed = RequireGasEcu(Options, modules)) return *failed;

  TActionReport report;
  report.Port = manager.Port().ComDevice();
  report.Action = action;
  TActionRunner runner(manager, modules.ModuleTrel(), *action, input);
  // Every failure after Prepare goes through here so the JSON object carries the report, including
  // what the runner has at that point. Fail is then called with Json off, so the error line still
  // reaches stderr but no second object is printed.
  auto fail = [&](int Code, const std::string& Reason, const std::string& Text) {
    report.Result = runner.Result();
    if (Options.Json) {
      nlohmann::ordered_json object = ActionJson(report);
      AddFailure(object, Code, Reason, Text);
      std::cout << object.dump(2, ' ', false, kInvalidUtf8) << "\n";
    }
    TOptions quiet = Options;
    quiet.Json = false;  // the object above carries the failure
    return Fail(quiet, Code, Reason, Text);
  };

  // Prepare runs before the question, so the changes listed in Confirm are the ones Prepare found.
  // A failure here ends the command with 6, and nothing is asked or sent.
  if (const std::optional<TActionFailure> failure = runner.Prepare())
    return fail(kExitDeviceRefused, failure->Reason, failure->Text);
  // Read-only actions are marked confirmed without asking. Any other action needs a Yes from the
  // policy, and a No ends with 7.
  report.Confirmed = action->ReadsOnly || Confirm(ui, *action, runner.Changes());
  if (!report.Confirmed)
    return fail(kExitNotConfirmed, "not-confirmed",
                FormatMessage(Tr("%s was not run: not confirmed (--yes runs it)"),
                              {std::string(action->Name)}));
  // The PC stamp is sent only for changing actions and only after the Yes, so a declined or
  // read-only action leaves no stamp.
  if (!action->ReadsOnly) StampThisPC(manager);
  const std::optional<TActionFailure> failure = runner.Run();
  // Sent and carried out, even when what it read back differs.
  report.Done = !failure || failure->Reason == "read-back";
  if (failure) return fail(kExitDeviceRefused, failure->Reason, failure->Text);
  // The result is taken again after Run, so the printed report shows what the action returned.
  report.Result = runner.Result();
  if (Options.Json)
    std::cout << ActionJson(report).dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << ActionText(report);
  return kExitDone;
}

int RunWatch(const TOptions& Options) {
  // The names are checked for their form before connecting. Whether the ECU's release has them can
  // only be checked later, in FindWatchVariables.
  const TWatchSelection selection = SelectWatchNames(Options.WatchNames);
  if (!selection.Problem.empty()) return Fail(Options, kExitUsage, "usage", selection.Problem);
  TWatchLimits limits;
  // Reads the optional WatchCount and WatchInterval that main set only when --count or --interval
  // was given, and fills limits or returns a usage problem.
  if (const std::string problem =
          ReadWatchLimits(Options.WatchCount, Options.WatchInterval, limits);
      !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage", Tr("watch needs either --port PATH or --search"));
  // The speed text is checked here, before the port is opened, so a bad --speed fails as usage
  // without touching the device. TCommandSpeed applies it after connecting.
  if (const std::string problem = ReadSpeedOption(Options).Problem; !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);

  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  if (const std::optional<int> failed = RequireGasEcu(Options, modules)) return *failed;
  // The speed is switched only after a gas ECU answered at the default link speed. The object is
  // kept for the rest of the function, so the link stays at the chosen speed until the command
  // returns.
  TCommandSpeed speed(Options, manager, modules);
  if (const std::optional<int> failed = speed.Switch()) return *failed;

  // Which readings the firmware carries is known only now.
  TWatchVariables found = FindWatchVariables(modules.ModuleTrel(), selection.Names);
  // A reading that is well formed but missing from this ECU's release is a usage failure (2) with
  // the reason "not-in-release", not a device failure.
  if (!found.Problem.empty()) return Fail(Options, kExitUsage, "not-in-release", found.Problem);
  // RunWatchLoop owns the rest of the command, including its end after --count lines or on
  // interruption, and its code is the command's.
  return RunWatchLoop(manager, modules.ModuleTrel(),
                      {std::move(found.Variables), limits, Options.Json});
}

// --- config ---------------------------------------------------------------------

// Prints the values read for show and get.
int PrintSettings(const TOptions& Options, TManager& Manager, TModuleTrel& Module,
                  const std::vector<TVariable*>& Variables) {
  // In JSON the port and the ECU's release go with the values, so a saved output tells where it
  // came from. The text form lists only the variables.
  if (Options.Json)
    std::cout << ConfigJson(Manager.Port().ComDevice(), ReleaseOf(Module), Variables)
                     .dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << ConfigText(Variables);
  return kExitDone;
}

int RunConfigShow(const TOptions& Options, const std::vector<std::string>& Words) {
  // Section words are checked before connecting, so an unknown section fails as usage without
  // opening the port.
  const TConfigSectionSelection selection = SelectConfigSections(Words);
  if (!selection.Problem.empty()) return Fail(Options, kExitUsage, "usage", selection.Problem);
  return WithGasEcu(Options, "config", [&](TManager& manager, TModuleTrel& trel, IUserInterface&) {
    // The values printed come from the module's state, so the settings blocks are read first. A
    // refused read ends with 6 before anything is printed.
    if (const std::string problem = ReadSettingsBlocks(manager, trel); !problem.empty())
      return Fail(Options, kExitDeviceRefused, "device-error", problem);
    return PrintSettings(Options, manager, trel, SectionParameters(trel, selection.Sections));
  });
}

int RunConfigGet(const TOptions& Options, const std::vector<std::string>& Words) {
  if (Words.empty())
    return Fail(Options, kExitUsage, "usage", Tr("config get needs the names of parameters"));
  // The names' form is checked before connecting; whether this release carries them is checked on
  // the device below.
  const TConfigSelection selection = SelectConfigNames(Words);
  if (!selection.Problem.empty()) return Fail(Options, kExitUsage, "usage", selection.Problem);
  return WithGasEcu(Options, "config", [&](TManager& manager, TModuleTrel& trel, IUserInterface&) {
    // Which parameters the firmware carries is known only now.
    const TConfigVariables found = FindConfigVariables(trel, selection.Names);
    if (!found.Problem.empty()) return Fail(Options, kExitUsage, "not-in-release", found.Problem);
    // The blocks are read only after every name was found, so an unknown name fails without the
    // read.
    if (const std::string problem = ReadSettingsBlocks(manager, trel); !problem.empty())
      return Fail(Options, kExitDeviceRefused, "device-error", problem);
    return PrintSettings(Options, manager, trel, found.Variables);
  });
}

// The end of set and reset once the edit is in the user-interface state:
// ask, write the blocks it touches, read them back and compare. Factory
// instead of the writes runs the factory settings.
int FinishEdit(const TOptions& Options, TManager& Manager, TModuleTrel& Module, IUserInterface& UI,
               TConfigEdit& Edit, bool Factory) {
  const std::string port = Manager.Port().ComDevice();
  const std::string release = ReleaseOf(Module);
  // Built anew on each call so the object shows Edit as it stands at that moment, for example
  // after ReadBack has marked which values the ECU took.
  auto report = [&] { return ConfigChangesJson(port, release, Edit); };
  // An edit with no changes ends without a question or a write. The factory reset always goes on,
  // since it also clears the collected maps.
  if (Edit.Changes().empty() && !Factory) {
    std::cerr << Tr("nothing to write: the ECU holds these values already") << "\n";
    if (Options.Json) std::cout << report().dump(2, ' ', false, kInvalidUtf8) << "\n";
    return kExitDone;
  }
  const std::string question =
      Factory ? Tr("Write the settings as they stand and clear the collected maps on the ECU? "
                   "It changes the device.")
              : FormatMessage(Tr("Write %s changed settings to the ECU? It changes the device."),
                              {std::to_string(Edit.Changes().size())});
  // Without a Yes from the policy nothing has been sent. The object passed to FailWith still lists
  // the changes that would have been made.
  if (!ConfirmChange(Manager, UI, question, ConfigChangeLines(Edit.Changes())))
    return FailWith(Options, report(), kExitNotConfirmed, "not-confirmed",
                    Tr("the settings were not written: not confirmed (--yes writes them)"));
  if (Factory) {
    // SetFactorySettings returns nothing to test, so its failures are found as session errors
    // added after this count. The first new one, errors[before], becomes the message.
    const std::size_t before = static_cast<std::size_t>(Manager.GetSessionCommandErrorsCount());
    Module.SetFactorySettings();
    const std::vector<std::string> errors = Manager.SessionCommandErrors();
    if (errors.size() > before)
      return FailWith(Options, report(), kExitDeviceRefused, "device-error",
                      Tr("the factory settings were not written whole") + ": " + errors[before]);
    // The factory run wrote these blocks in place of Edit.Write, so they are noted as written, for
    // the edit's configuration and calibration parts only.
    if (Edit.WritesConfiguration()) Edit.NoteWritten("configuration");
    if (Edit.WritesCalibration()) Edit.NoteWritten("calibration");
  } else if (const std::string problem = Edit.Write(Manager); !problem.empty()) {
    // What reached the ECU before the failure, and what it holds now: an
    // answer lost on the way back leaves a block written all the same.
    if (Edit.ReadBack(Manager).empty()) PrintNotTaken(Edit.Changes());
    return FailWith(Options, report(), kExitDeviceRefused, "device-error", problem);
  }
  // Only values that were read back can count as taken. A failed read leaves it unknown what the
  // ECU holds and ends with 6, reason "read-back".
  if (const std::string problem = Edit.ReadBack(Manager); !problem.empty())
    return FailWith(Options, report(), kExitDeviceRefused, "read-back", problem);
  if (Factory) std::cerr << Tr("factory settings written, the collected maps cleared") << "\n";
  // The ECU answered and the read-back worked, but some values differ from those written. This
  // ends with 1 (kExitDifference), after the untaken values are listed.
  if (!Edit.AllTaken()) {
    PrintNotTaken(Edit.Changes());
    return FailWith(Options, report(), kExitDifference, "not-taken",
                    Tr("some values were written but the ECU holds others"));
  }
  if (Options.Json)
    std::cout << report().dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << ConfigChangesText(Edit.Changes());
  return kExitDone;
}

int RunConfigSet(const TOptions& Options, const std::vector<std::string>& Words) {
  // The NAME=VALUE pairs are parsed before connecting. A malformed pair fails as usage without
  // opening the port.
  const TConfigAssignments assignments = ParseConfigAssignments(Words);
  if (!assignments.Problem.empty()) return Fail(Options, kExitUsage, "usage", assignments.Problem);
  return WithGasEcu(
      Options, "config", [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
        // The current blocks are read first, so each Set can compare with what the ECU holds and
        // CollectChanges finds only real differences.
        if (const std::string problem = ReadSettingsBlocks(manager, trel); !problem.empty())
          return Fail(Options, kExitDeviceRefused, "device-error", problem);
        TConfigEdit edit(trel);
        // Nothing is sent before every value was taken: a refused one ends the
        // command with the device as it was.
        for (const TConfigAssignment& assignment : assignments.Items)
          if (const std::string problem = edit.Set(assignment); !problem.empty())
            return Fail(Options, kExitUsage, "bad-value", problem);
        // false here, where the reset passes true. FinishEdit then asks, writes and reads back
        // whatever changes were collected.
        edit.CollectChanges(false);
        return FinishEdit(Options, manager, trel, ui, edit, false);
      });
}

int RunConfigReset(const TOptions& Options, const std::vector<std::string>& Words) {
  // An empty word list gives an empty kind, which the check below refuses as usage.
  const std::string kind = Words.empty() ? std::string() : Words.front();
  if (kind != "standard" && kind != "factory")
    return Fail(Options, kExitUsage, "usage",
                Tr("config reset needs standard [SECTION...] or factory"));
  // Reached only with at least one word (the kind), so Words.begin() + 1 stays within Words. The
  // rest are the section names.
  const std::vector<std::string> sectionWords(Words.begin() + 1, Words.end());
  const bool factory = kind == "factory";
  // The factory settings write every group whole: a section cannot be
  // chosen.
  if (factory && !sectionWords.empty())
    return Fail(Options, kExitUsage, "usage", Tr("config reset factory takes no sections"));
  // Section words are checked before connecting. For factory the list is empty here, since
  // sections were refused above.
  const TConfigSectionSelection selection = SelectConfigSections(sectionWords);
  if (!selection.Problem.empty()) return Fail(Options, kExitUsage, "usage", selection.Problem);
  return WithGasEcu(
      Options, "config", [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
        // The factory reset reads its groups with ReadFactoryGroups, and the standard reset reads
        // the usual settings blocks. Either failure ends with 6 before anything is changed.
        const std::string problem =
            factory ? ReadFactoryGroups(manager, trel) : ReadSettingsBlocks(manager, trel);
        if (!problem.empty()) return Fail(Options, kExitDeviceRefused, "device-error", problem);
        TConfigEdit edit(trel);
        // The standard values come into the user-interface state only; the
        // factory settings write all of them, a standard reset those asked for.
        trel.SetStandardSettings(factory || sectionWords.empty() ? TSectionNames{}
                                                                 : selection.Sections);
        // The standard values were put into the state by SetStandardSettings, so CollectChanges
        // compares them with what was read and FinishEdit writes only the values that differ.
        edit.CollectChanges(true);
        return FinishEdit(Options, manager, trel, ui, edit, factory);
      });
}

int RunConfig(const TOptions& Options) {
  // One row per sub-command. The first word picks a row, and the remaining words go to its Run
  // function.
  struct TConfigCommand {
    const char* Name;
    int (*Run)(const TOptions&, const std::vector<std::string>&);
  };
  static const TConfigCommand commands[] = {
      {"show", RunConfigShow},
      {"get", RunConfigGet},
      {"set", RunConfigSet},
      {"reset", RunConfigReset},
  };
  // No words gives an empty text that matches no row, which is then reported as "needs what to do"
  // rather than as an unknown command.
  const std::string what = Options.ConfigWords.empty() ? std::string() : Options.ConfigWords[0];
  for (const TConfigCommand& command : commands)
    if (what == command.Name)
      return command.Run(Options, std::vector<std::string>(Options.ConfigWords.begin() + 1,
                                                           Options.ConfigWords.end()));
  if (what.empty())
    return Fail(Options, kExitUsage, "usage",
                Tr("config needs what to do: show, get, set or reset"));
  return Fail(Options, kExitUsage, "usage",
              FormatMessage(Tr("unknown config command '%s' (show, get, set, reset)"), {what}));
}

// --- settings -------------------------------------------------------------------

std::string Absolute(const std::string& File) {
  // The non-throwing overload of std::filesystem::absolute. On error the name is returned as
  // given, so reports still show a path.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(File, error);
  return error ? File : path.string();
}

// Reads a settings file named on the command line; the exit code of a
// failure (already printed), or nothing.
std::optional<int> ReadInput(const TOptions& Options, const std::string& File,
                             TSettingsFileText& Text) {
  // A file that cannot be read is reported with exit 1, the code for an invalid input file, not
  // with a usage code.
  TLoadedFile loaded = ReadSettingsFile(File);
  if (!loaded.Problem.empty())
    return Fail(Options, kExitDifference, "file-error",
                FormatMessage(Tr("%s cannot be read: %s"), {File, loaded.Problem}));
  // Text is filled only on success; on failure it is left as the caller passed it.
  Text = std::move(loaded.Text);
  return std::nullopt;
}

// The options of the other settings commands given to What; a usage
// problem, or nothing.
std::string SettingsOptionProblem(const TOptions& Options, const std::string& What) {
  // Each option given to the wrong sub-command is refused. For example, "settings load FILE
  // --sections X" gives "settings load does not take --sections". The optionals are set in main
  // only when given, so has_value means the user typed the option.
  struct TRule {
    const char* Option;
    bool Given;
    const char* TakenBy;
  };
  const TRule rules[] = {
      {"--sections", Options.Sections.has_value(), "save"},
      {"--release", Options.Release.has_value(), "check"},
      {"--dry-run", Options.DryRun, "load"},
  };
  for (const TRule& rule : rules)
    if (rule.Given && What != rule.TakenBy)
      return FormatMessage(Tr("settings %s does not take %s"), {What, rule.Option});
  return {};
}

// Connects, checks that the gas ECU's application answered and reads all
// it holds, then runs Body; the exit code of a failure (already printed), or
// Body's.
int WithSettings(const TOptions& Options, const std::string& What,
                 const std::function<int(TSettingsCore&)>& Body) {
  // The same one-of-port-or-search rule as the other device commands, checked before anything is
  // opened.
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("settings %s needs either --port PATH or --search"), {What}));
  // A bad --speed is found here before connecting. TCommandSpeed below applies a valid one once
  // the gas ECU answered.
  if (const std::string problem = ReadSpeedOption(Options).Problem; !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  // The core holds the manager, the policy interface and the logic, so the connection, the module
  // set and everything read stay together for Body.
  TSettingsCore core(Policy(Options));
  if (const std::optional<int> failed = Connect(Options, core.Manager, core.UI)) return *failed;
  if (const std::optional<int> failed = RequireGasEcu(Options, core.Logic.Modules()))
    return *failed;
  TCommandSpeed speed(Options, core.Manager, core.Logic.Modules());
  if (const std::optional<int> failed = speed.Switch()) return *failed;
  // Body always sees the device's whole state: ReadEverything runs before it, and a refused read
  // ends the command with 6 and Body is not run.
  if (const std::string problem = ReadEverything(core); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  return Body(core);
}

std::vector<std::string> SectionTexts(const TSectionNames& Sections) {
  std::vector<std::string> names;
  // The names come out in the order TSectionNames::ForEach visits the sections.
  Sections.ForEach([&](TSectionName s) { names.emplace_back(SectionName(s)); });
  return names;
}

std::string JoinTexts(const std::vector<std::string>& Items) {
  std::string list;
  // Puts ", " between the items only. For example, {"AppBasic", "AppStrategies"} becomes
  // "AppBasic, AppStrategies", and an empty list gives an empty text.
  for (const std::string& item : Items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

int RunSettingsSave(const TOptions& Options, const std::vector<std::string>& Files) {
  if (Files.size() != 1)
    return Fail(Options, kExitUsage, "usage", Tr("settings save needs one FILE"));
  TFileSectionSelection selection;
  // --sections is checked for its form before connecting, so a bad section name fails as usage
  // without opening the port.
  if (Options.Sections) {
    selection = SelectFileSections(*Options.Sections);
    if (!selection.Problem.empty()) return Fail(Options, kExitUsage, "usage", selection.Problem);
  }
  const std::string file = Files.front();
  return WithSettings(Options, "save", [&](TSettingsCore& core) {
    TLogic& logic = core.Logic;
    // The sections of the modules that answered. They are the default set to save and the set that
    // --sections must stay within.
    const TSectionNames present = logic.ConfigSections(false);
    TSectionNames sections = present;
    if (Options.Sections) {
      // A section of a module that did not answer would be saved with the
      // program's standard values, as if the device held them.
      for (const std::string& name : SectionTexts(selection.Sections))
        if (!present.Contains(*SectionFromName(name)))
          return Fail(Options, kExitUsage, "not-on-device",
                      FormatMessage(Tr("section %s is not on the connected device (it has: %s)"),
                                    {name, JoinTexts(SectionTexts(present))}));
      // The user's sections replace the default only after every one of them was found on the
      // device.
      sections = selection.Sections;
    }
    // A file of nothing but its header would pass for a backup.
    if (sections.Empty())
      return Fail(Options, kExitDeviceRefused, "device-error",
                  Tr("nothing to save: no module of the device answered"));
    // SaveConfig reports failure by throwing. A file that cannot be written ends with 1, reason
    // "file-error", and no success line is printed.
    try {
      logic.SaveConfig(file, sections, logic.ReleaseVersions());
    } catch (const std::exception& e) {
      return Fail(Options, kExitDifference, "file-error",
                  FormatMessage(Tr("the settings could not be saved: %s"), {e.what()}));
    }
    // The report gives the absolute path, so it names the file wherever the command was run from.
    const std::string path = Absolute(file);
    const std::vector<std::string> names = SectionTexts(sections);
    if (Options.Json) {
      nlohmann::ordered_json object = {{"file", path},
                                       {"port", core.Manager.Port().ComDevice()},
                                       {"release", ReleaseOf(logic.Modules().ModuleTrel())},
                                       {"sections", names}};
      std::cout << object.dump(2, ' ', false, kInvalidUtf8) << "\n";
    } else {
      std::cout << FormatMessage(Tr("settings saved to %s (sections: %s)"),
                                 {path, JoinTexts(names)})
                << "\n";
    }
    return kExitDone;
  });
}

int RunSettingsCheck(const TOptions& Options, const std::vector<std::string>& Files) {
  if (Files.size() != 1)
    return Fail(Options, kExitUsage, "usage", Tr("settings check needs one FILE"));
  // check works on the file alone, so it refuses --port and --search rather than ignoring them.
  if (!Options.Port.empty() || Options.Search)
    return Fail(Options, kExitUsage, "usage",
                Tr("settings check reads the file alone: it takes no --port or --search"));
  std::string release;
  if (Options.Release) {
    // ReleaseLetter gives an empty text for anything it does not take as a release letter, and
    // that empty text is the usage failure below.
    release = ReleaseLetter(*Options.Release);
    if (release.empty())
      return Fail(Options, kExitUsage, "usage",
                  FormatMessage(Tr("--release takes the letter of a firmware release, like K, "
                                   "not '%s'"),
                                {*Options.Release}));
  }
  TSettingsFileText text;
  if (const std::optional<int> failed = ReadInput(Options, Files.front(), text)) return *failed;
  // A core that is never connected, used only to interpret the file's values.
  TSettingsCore scratch(Policy(Options));
  const TSettingsCheck check = CheckSettingsFile(scratch, Files.front(), text, release);
  // A clean file prints its report and ends with 0. A file with problems prints the same report in
  // text mode and then fails with 1, the JSON object carrying the check.
  if (check.Clean()) {
    if (Options.Json)
      std::cout << CheckJson(check).dump(2, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << CheckText(check);
    return kExitDone;
  }
  if (!Options.Json) std::cout << CheckText(check);
  return FailWith(Options, CheckJson(check), kExitDifference, "file-problems",
                  FormatMessage(Tr("%s has problems"), {Files.front()}));
}

int RunSettingsLoad(const TOptions& Options, const std::vector<std::string>& Files) {
  if (Files.size() != 1)
    return Fail(Options, kExitUsage, "usage", Tr("settings load needs one FILE"));
  const std::string file = Files.front();
  {
    TSettingsFileText text;
    if (const std::optional<int> failed = ReadInput(Options, file, text)) return *failed;
  }
  return WithSettings(Options, "load", [&](TSettingsCore& core) {
    const std::string port = core.Manager.Port().ComDevice();
    const std::string release = ReleaseOf(core.Logic.Modules().ModuleTrel());
    TSettingsLoad load(core, file);
    // Written tells the report whether anything was sent. The failures before Run pass false, and
    // those after a write pass true.
    auto report = [&](bool Written) {
      return LoadJson(Absolute(file), port, release, Options.DryRun, Written, load);
    };
    auto problems = [&] {
      for (const std::string& problem : load.Problems()) std::cerr << "  " << problem << "\n";
    };
    // If the rehearsal fails, the command stops with exit 1 and nothing is sent. The problems
    // found are printed first, on stderr.
    if (!load.Rehearse()) {
      problems();
      return FailWith(Options, report(false), kExitDifference, "invalid-file",
                      FormatMessage(Tr("%s would not be loaded: nothing was sent"), {file}));
    }
    // Problems that do not stop the rehearsal are only listed. The load goes on, and the settings
    // concerned keep their values.
    if (!load.Problems().empty()) {
      // Unknown keys, unreadable lines and refused values alike.
      std::cerr << Tr("Problems in the file (the settings they concern keep their values):")
                << "\n";
      problems();
    }
    if (!load.Kept().empty()) {
      std::cerr << Tr("Not in the file and without a standard value (the ECU keeps its own):")
                << "\n";
      for (const std::string& name : load.Kept()) std::cerr << "  " << name << "\n";
    }
    // If the device already holds every value, the command ends with 0. There is no question and
    // no write, and with --json the report says nothing was written.
    if (load.Changes().empty()) {
      std::cerr << Tr("nothing to load: the ECU holds the file's values already") << "\n";
      if (Options.Json) std::cout << report(false).dump(2, ' ', false, kInvalidUtf8) << "\n";
      return kExitDone;
    }
    // --dry-run stops after the changes are shown. Nothing is asked or sent, and the exit code is
    // 0.
    if (Options.DryRun) {
      if (Options.Json)
        std::cout << report(false).dump(2, ' ', false, kInvalidUtf8) << "\n";
      else
        std::cout << LoadChangeLines(load.Changes());
      return kExitDone;
    }
    TManager& manager = core.Manager;
    // Session errors are counted before Run, so errors caused by the write can be told from those
    // of the earlier reads.
    const std::size_t before = static_cast<std::size_t>(manager.GetSessionCommandErrorsCount());
    bool reached = false;
    // Run returns false when a question was declined. If reached was set, the decline ends with 7
    // "not-confirmed"; otherwise it ends with 1 "not-accepted", which refers to the file's
    // problems. Either way the report says nothing was written.
    if (!load.Run(reached)) {
      if (reached)
        return FailWith(Options, report(false), kExitNotConfirmed, "not-confirmed",
                        Tr("the settings were not loaded: not confirmed (--yes loads them)"));
      return FailWith(Options, report(false), kExitDifference, "not-accepted",
                      Tr("the settings were not loaded: the file's problems were not accepted "
                         "(--yes accepts them)"));
    }
    const std::vector<std::string> errors = manager.SessionCommandErrors();
    // Run may succeed and still leave the ECU silent. StoppedAnswering returns why, or an empty
    // text when the ECU still answers.
    const std::string lost = StoppedAnswering(core);
    if (errors.size() > before || !lost.empty()) {
      // Whatever went wrong, what the ECU took is read back, once it answers
      // again if it fell silent; otherwise it stays unknown.
      std::string problem = errors.size() > before ? errors[before] : lost;
      // With the link alive the read-back runs at once. If the ECU fell silent, it runs only after
      // Reconnect on the same port works; otherwise the text says why nothing could be read.
      const std::string unread = lost.empty() || Reconnect(manager, port)
                                     ? load.ReadBack()
                                     : Tr("it does not answer again");
      // An empty text means the read-back worked, so the values not taken can be listed. Otherwise
      // the reason the read-back failed is added to the problem.
      if (unread.empty())
        PrintNotTaken(load.Changes());
      else
        problem += "; " + unread;
      return FailWith(Options, report(true), kExitDeviceRefused, "device-error",
                      Tr("the settings were not written whole") + ": " + problem);
    }
    // A clean write is still read back; a failed read ends with 6, reason "read-back".
    if (const std::string problem = load.ReadBack(); !problem.empty())
      return FailWith(Options, report(true), kExitDeviceRefused, "read-back", problem);
    // Unlike config set, which ends with 1 here, a setting the ECU did not take ends the load with
    // 6 (kExitDeviceRefused).
    if (!load.AllTaken()) {
      PrintNotTaken(load.Changes());
      return FailWith(Options, report(true), kExitDeviceRefused, "not-taken",
                      Tr("some settings were written but the ECU holds others"));
    }
    if (Options.Json)
      std::cout << report(true).dump(2, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << LoadChangeLines(load.Changes());
    return kExitDone;
  });
}

int RunSettingsDiff(const TOptions& Options, const std::vector<std::string>& Files) {
  // With --port or --search, file B is the device.
  const bool device = !Options.Port.empty() || Options.Search;
  // One file needs the device and two files must not have it. For example, "diff a b --port X"
  // gives (2 == 2) == true, which is a usage failure, and so is "diff a" alone.
  if (Files.empty() || Files.size() > 2 || (Files.size() == 2) == device)
    return Fail(Options, kExitUsage, "usage",
                Tr("settings diff compares two files (diff A B), or a file with the device "
                   "(diff A --port PATH)"));
  TSettingsFileText a, b;
  if (const std::optional<int> failed = ReadInput(Options, Files[0], a)) return *failed;
  // B is read only when it is a file. With the device, Files[1] does not exist.
  if (!device)
    if (const std::optional<int> failed = ReadInput(Options, Files[1], b)) return *failed;
  // Each file's values are judged in a logic of their own: what one file
  // sets must not decide how the other's values read.
  std::vector<TSettingValue> valuesA;
  {
    TSettingsCore scratch(Policy(Options));
    valuesA = FileSettingValues(scratch, a);
  }
  // A's names, in A's order. They choose which device values are read in the device case, and they
  // give the order of the comparison.
  std::vector<std::string> names;
  for (const TSettingValue& value : valuesA) names.push_back(value.Name);
  // Differences decide the exit code: none gives 0 and any gives 1, so a script can test the code
  // without reading the output.
  auto print = [&](const std::string& B, const std::optional<std::string>& Port,
                   const std::vector<TSettingDifference>& Differences) {
    if (Options.Json)
      std::cout << DiffJson(Files[0], B, Port, Differences).dump(2, ' ', false, kInvalidUtf8)
                << "\n";
    else
      std::cout << DiffText(Differences);
    return Differences.empty() ? kExitDone : kExitDifference;
  };
  // The device case reads everything through WithSettings, then compares A with the state's values
  // for A's names only.
  if (device)
    return WithSettings(Options, "diff", [&](TSettingsCore& core) {
      return print("device", core.Manager.Port().ComDevice(),
                   DiffSettings(valuesA, StateSettingValues(core.Logic, names)));
    });
  TSettingsCore scratch(Policy(Options));
  const std::vector<TSettingValue> valuesB = FileSettingValues(scratch, b);
  // inB is aligned by index with A's names, and a slot stays empty when B lacks that name. B's
  // values whose names A does not have go to onlyB, so settings on either side alone can still be
  // reported.
  std::vector<std::optional<TSettingValue>> inB(names.size());
  std::vector<TSettingValue> onlyB;
  for (const TSettingValue& value : valuesB) {
    // A linear search over A's names for each of B's values. For a name that appears twice in A,
    // std::find returns the first, so the second slot stays empty.
    const auto at = std::find(names.begin(), names.end(), value.Name);
    if (at == names.end())
      onlyB.push_back(value);
    else
      inB[static_cast<std::size_t>(at - names.begin())] = value;
  }
  return print(Files[1], std::nullopt, DiffSettings(valuesA, inB, onlyB));
}

int RunSettings(const TOptions& Options) {
  struct TSettingsCommand {
    const char* Name;
    int (*Run)(const TOptions&, const std::vector<std::string>&);
  };
  // The four sub-commands. Any one of them runs only after SettingsOptionProblem found no option
  // meant for another.
  static const TSettingsCommand commands[] = {
      {"save", RunSettingsSave},
      {"check", RunSettingsCheck},
      {"load", RunSettingsLoad},
      {"diff", RunSettingsDiff},
  };
  const std::vector<std::string>& words = Options.SettingsWords;
  const std::string what = words.empty() ? std::string() : words[0];
  for (const TSettingsCommand& command : commands) {
    if (what != command.Name) continue;
    // Options meant for another sub-command are refused before that sub-command runs, so, for
    // example, --dry-run is never silently dropped from a save.
    if (const std::string problem = SettingsOptionProblem(Options, what); !problem.empty())
      return Fail(Options, kExitUsage, "usage", problem);
    // The words after the sub-command's name are its file arguments. Each Run checks their count
    // itself.
    return command.Run(Options, std::vector<std::string>(words.begin() + 1, words.end()));
  }
  if (what.empty())
    return Fail(Options, kExitUsage, "usage",
                Tr("settings needs what to do: save, check, load or diff"));
  return Fail(Options, kExitUsage, "usage",
              FormatMessage(Tr("unknown settings command '%s' (save, check, load, diff)"), {what}));
}

// --- maps -------------------------------------------------------------------------

int RunMaps(const TOptions& Options) {
  const std::vector<std::string>& words = Options.MapsWords;
  const std::string what = words.empty() ? std::string() : words[0];
  // The number of words a sub-command needs, counting its own name. For example, "show NAME" is 2
  // and "import NAME FILE.csv" is 3. 0 marks an unknown or missing sub-command.
  const std::size_t needed = what == "show" ? 2 : what == "export" || what == "import" ? 3 : 0;
  if (needed == 0)
    return Fail(Options, kExitUsage, "usage",
                what.empty() ? Tr("maps needs what to do: show, export or import")
                             : FormatMessage(Tr("unknown maps command '%s' (show, export, import)"),
                                             {what}));
  // A wrong count is reported with the list of table names. show and the other two use different
  // messages, so each gets the matching arguments for FormatMessage.
  if (words.size() != needed)
    return Fail(
        Options, kExitUsage, "usage",
        FormatMessage(what == "show" ? Tr("maps show needs one NAME (tables: %s)")
                                     : Tr("maps %s needs a NAME and a FILE.csv (tables: %s)"),
                      what == "show" ? std::vector<std::string>{MapTableNames()}
                                     : std::vector<std::string>{what, MapTableNames()}));
  const TMapTable* table = FindMapTable(words[1]);
  if (!table)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("unknown table '%s' (tables: %s)"), {words[1], MapTableNames()}));
  // --dry-run belongs to import alone; show and export refuse it rather than ignore it.
  if (Options.DryRun && what != "import")
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("maps %s does not take --dry-run"), {what}));
  // A table the ECU collects itself cannot be imported. This is found from the table alone, before
  // the port is opened.
  if (what == "import" && !MapTableWritable(*table))
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("the table %s is collected by the ECU and cannot be written"),
                              {words[1]}));
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("maps %s needs either --port PATH or --search"), {what}));
  // Only export and import name a file. For show the name stays empty.
  const std::string file = needed == 3 ? words[2] : std::string();
  std::string csv;
  if (what == "import") {
    // The file is checked for what it can be before the line is opened.
    TMapFileText read = ReadMapFile(file);
    if (!read.Problem.empty())
      return Fail(Options, kExitDifference, "file-error",
                  FormatMessage(Tr("%s cannot be read: %s"), {file, read.Problem}));
    // The file's text is kept, so the import's checks run later against the values the ECU holds.
    csv = std::move(read.Text);
  }
  return WithGasEcu(Options, "maps", [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
    const std::string port = manager.Port().ComDevice();
    const std::string release = ReleaseOf(trel);
    const std::string name = MapTableName(*table);
    // The table's release is a single letter, compared with the ECU's release. An older ECU ends
    // with 2, reason "not-in-release", before the table is read.
    if (!trel.CheckMinReleaseVersion(std::string(1, MapTableRelease(*table))))
      return Fail(Options, kExitUsage, "not-in-release",
                  FormatMessage(Tr("the table %s came with release %s of the gas ECU firmware; "
                                   "this ECU has release %s"),
                                {name, std::string(1, MapTableRelease(*table)), release}));
    // The table is always read first: show prints it, export writes it, and import compares the
    // file with it.
    if (const std::string problem = ReadMapTable(manager, trel, *table); !problem.empty())
      return Fail(Options, kExitDeviceRefused, "device-error", problem);
    const TMapGrid grid = MapGrid(trel, *table);
    if (what == "show") {
      if (Options.Json)
        std::cout << MapJson(name, port, release, grid).dump(2, ' ', false, kInvalidUtf8) << "\n";
      else
        std::cout << MapText(grid);
      return kExitDone;
    }
    if (what == "export") {
      try {
        // WriteFileAtomically reports failure by throwing. A file that cannot be written ends with
        // 1, reason "file-error".
        WriteFileAtomically(file, MapCsv(grid));
      } catch (const std::exception& e) {
        return Fail(Options, kExitDifference, "file-error",
                    FormatMessage(Tr("%s cannot be written: %s"), {file, e.what()}));
      }
      if (Options.Json)
        std::cout << nlohmann::ordered_json{{"table", name},
                                            {"file", Absolute(file)},
                                            {"port", port},
                                            {"release", release},
                                            {"rows", grid.Rows.size()}}
                         .dump(2, ' ', false, kInvalidUtf8)
                  << "\n";
      else
        std::cout << FormatMessage(Tr("table %s exported to %s"), {name, Absolute(file)}) << "\n";
      return kExitDone;
    }
    // The CSV is checked and compared against the grid just read, so Changes lists only the cells
    // that differ from the device.
    TMapImport import = ImportMapCsv(grid, csv);
    // Filled by WriteMapTable as parts reach the ECU. The report includes it, so a failed write
    // still tells what was sent.
    std::vector<std::string> parts;  // what reached the ECU
    auto report = [&](bool Written) {
      return MapImportJson(name, Absolute(file), port, release, Options.DryRun, Written,
                           import.Changes, parts);
    };
    // The first bad cell's row and column go into the JSON object as well as the message. Nothing
    // has been sent at this point.
    if (import.Problem) {
      nlohmann::ordered_json object = report(false);
      object["row"] = import.Problem->Row;
      object["column"] = import.Problem->Column;
      return FailWith(Options, object, kExitDifference, "invalid-file",
                      FormatMessage(Tr("%s would not be imported, nothing was sent: %s"),
                                    {file, import.Problem->Text}));
    }
    // A file equal to the device's table ends with 0. There is no question and no write.
    if (import.Changes.empty()) {
      std::cerr << Tr("nothing to import: the ECU holds the file's values already") << "\n";
      if (Options.Json) std::cout << report(false).dump(2, ' ', false, kInvalidUtf8) << "\n";
      return kExitDone;
    }
    // --dry-run stops after listing the changed cells, with 0 and nothing sent.
    if (Options.DryRun) {
      if (Options.Json)
        std::cout << report(false).dump(2, ' ', false, kInvalidUtf8) << "\n";
      else
        std::cout << MapChangeLines(import.Changes);
      return kExitDone;
    }
    // Without a Yes from the policy nothing is written, and the command ends with 7.
    if (!ConfirmChange(manager, ui,
                       FormatMessage(Tr("Write %s changed cells of %s to the ECU? It changes the "
                                        "device."),
                                     {std::to_string(import.Changes.size()), name}),
                       MapChangeLines(import.Changes)))
      return FailWith(Options, report(false), kExitNotConfirmed, "not-confirmed",
                      Tr("the table was not written: not confirmed (--yes writes it)"));
    if (const std::string problem = WriteMapTable(manager, trel, *table, parts); !problem.empty()) {
      // The parts sent before the failure are in the ECU: read back, the
      // changes say which cells it holds.
      if (ReadMapTable(manager, trel, *table).empty()) {
        MarkTaken(import.Changes, trel.DevStateTrel());
        PrintNotTaken(import.Changes);
      }
      return FailWith(Options, report(false), kExitDeviceRefused, "device-error", problem);
    }
    // A clean write is still read back; a failed read ends with 6, reason "read-back", and the
    // report says the table was written.
    if (const std::string problem = ReadMapTable(manager, trel, *table); !problem.empty())
      return FailWith(Options, report(true), kExitDeviceRefused, "read-back",
                      FormatMessage(Tr("written, but not read back: %s"), {problem}));
    // Each change is marked from the device state just read back, so AllTaken below judges what
    // the ECU really holds.
    MarkTaken(import.Changes, trel.DevStateTrel());
    if (!AllTaken(import.Changes)) {
      PrintNotTaken(import.Changes);
      return FailWith(Options, report(true), kExitDeviceRefused, "not-taken",
                      Tr("some cells were written but the ECU holds others"));
    }
    if (Options.Json)
      std::cout << report(true).dump(2, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << MapChangeLines(import.Changes);
    return kExitDone;
  });
}

// --- test -------------------------------------------------------------------------

int RunTest(const TOptions& Options) {
  const std::vector<std::string>& words = Options.TestWords;
  const std::string what = words.empty() ? std::string() : words[0];
  // Drops the first word only when there is one, so an empty list gives an empty rest instead of
  // starting past the end.
  const std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
  if (what == "injectors") return RunTestInjectors(Options, rest);
  if (what == "output") return RunTestOutput(Options, rest);
  // An empty or unknown first word is a usage failure, and each case gets its own message.
  return Fail(Options, kExitUsage, "usage",
              what.empty() ? Tr("test needs what to test: injectors or output")
                           : FormatMessage(Tr("unknown test '%s' (injectors, output)"), {what}));
}

// firmware: one row per thing to do with update files.
struct TFirmwareCommand {
  // The first firmware word, matched exactly.
  const char* Name;
  // Given the words after that first one.
  int (*Run)(const TOptions&, const std::vector<std::string>& Words);
};

// Looked up in order by RunFirmware. The first row whose name equals the first word runs.
const TFirmwareCommand kFirmwareCommands[] = {
    {"check", RunFirmwareCheck},
    {"update", RunFirmwareUpdate},
};

int RunFirmware(const TOptions& Options) {
  const std::vector<std::string>& words = Options.FirmwareWords;
  // The empty test comes first, so words[0] is read only when there is a word.
  for (const TFirmwareCommand& command : kFirmwareCommands)
    if (!words.empty() && words[0] == command.Name)
      return command.Run(Options, std::vector<std::string>(words.begin() + 1, words.end()));
  // A missing and an unknown sub-command get the same message, which lists both forms.
  return Fail(Options, kExitUsage, "usage", Tr("firmware needs check FILE..., or update FILE"));
}

// One row per command. main registers a CLI11 subcommand from it, and after parsing it runs Run
// for the one that was parsed.
struct TCommand {
  const char* Name;
  // A TrNoop text. main passes it through Tr when registering the subcommand, so the help shows it
  // translated.
  const char* Description;  // marked, translated when shown
  // The TOptionGroup bits. They choose the options AddOptions registers on the command, and
  // CheckOptions tests given options against them.
  unsigned Options;         // TOptionGroup bits
  // A TrNoop text like Description, or null for no footer. Rows with the action group get
  // ActionFooter instead, set in main.
  const char* Footer;       // more help, or null
  // Called with the completed options. Its return value is main's exit code.
  int (*Run)(const TOptions&);
};

// The order of the rows is the order of CommandList and of the subcommands in the help. A new
// command needs a row here and its Run function; its options follow from the group bits.
const TCommand kCommands[] = {
    {"ports", TrNoop("list the serial ports with their names"), ogJson, nullptr, RunPorts},
    {"identify", TrNoop("connect and print which modules answered and who they are"),
     ogJson | ogPort | ogAnswers | ogAdapterOnly,
     TrNoop("Exit codes: 0 identified, 3 no device answered, 4 the port cannot be used, "
            "5 a device answered but its identity could not be read (shown as unknown, with the "
            "session errors)."),
     RunIdentify},
    {"history",
     TrNoop("print the gas ECU's change history: first PC, last changes, next inspection"),
     ogJson | ogPort | ogAnswers,
     TrNoop("The last five changes are listed newest first when the ECU says which is newest "
            "(release B on); release A keeps no such mark, so its changes are listed in the "
            "order the ECU keeps them. Exit codes: 0 read, 3 no gas ECU answered, 4 the port "
            "cannot be used, 5 its identity could not be read, 6 the history could not be read."),
     RunHistory},
    {"action", TrNoop("run a gas ECU action by name"), ogJson | ogPort | ogAnswers | ogAction,
     nullptr, RunAction},
    {"watch", TrNoop("follow the gas ECU's readings live, one line per readings answer"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogWatch,
     TrNoop("On a terminal the readings are a table redrawn in place; otherwise each answer is "
            "one line \"t=SECONDS NAME=VALUE UNIT ...\", with --json one JSON object "
            "{\"t\", \"readings\": {NAME: {\"value\", \"text\", \"unit\"}}}. A lost device "
            "is waited for. Exit codes: 0 --count lines printed or interrupted (Ctrl-C), 2 an "
            "unknown reading, one the ECU's release does not have, or a bad number, 3 no gas ECU "
            "answered, 4 the port cannot be used, 5 its identity could not be read."),
     RunWatch},
    {"config", TrNoop("show and change the gas ECU's configuration and calibration parameters"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogConfig,
     TrNoop("config show [SECTION...] prints every parameter of the configuration and "
            "calibration sections the ECU's release has (SECTION: AppBasic or basic, any case); "
            "config get NAME... those named, with or without their section. config set "
            "NAME=VALUE... checks every value against the parameter's range, shows what changes "
            "(old -> new), asks first and writes only with --yes, each block touched once, then "
            "reads back. config reset standard [SECTION...] puts in the program's standard "
            "values and writes them the same way; config reset factory writes the settings as "
            "they stand and clears the collected maps. Exit codes: 0 done, 1 the ECU holds "
            "another value than the one written, 2 an unknown section or name, one the ECU's "
            "release does not have, a bad or refused value, 3 no gas ECU answered, 4 the port "
            "cannot be used, 5 its identity could not be read, 6 the ECU refused a read or "
            "write or its answer could not be read, 7 not confirmed: nothing was sent."),
     RunConfig},
    {"settings", TrNoop("save, check, compare and load settings files (*.xsf)"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogSettings,
     TrNoop("settings save FILE reads everything from the ECU and writes the settings file the "
            "program writes (--sections AppBasic,AppStrategies: only those). settings check FILE "
            "needs no device: it shows the header and the sections and lists unknown keys, "
            "values that cannot be used, lines that cannot be read and, with --release K, the "
            "settings that release does not have. settings load FILE shows what changes "
            "(\"name: device value -> file value unit\"); --dry-run stops there, otherwise "
            "the program's questions are asked and answered by --yes, the file is written and "
            "the ECU read back. settings diff A B compares two files, settings diff A --port "
            "PATH a file with the device: \"name: A value -> B value unit\" per differing "
            "parameter. Exit codes: 0 done (diff: equal; check: clean), 1 diff: different, "
            "check: the file has problems, load: the file would not be loaded or its problems "
            "were not accepted, or a file cannot be read or written, 2 bad usage or an unknown "
            "section, 3 no gas ECU answered, 4 the port cannot be used, 5 its identity could not "
            "be read, 6 the ECU refused a read or write, its answer could not be read, or it "
            "did not take a setting, 7 not confirmed: nothing was sent."),
     RunSettings},
    {"maps", TrNoop("show the gas ECU's calibration tables, export them to CSV and import them"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogMaps,
     TrNoop("maps show NAME prints a table as the program shows it, units in the header; maps "
            "export NAME FILE.csv writes it as CSV (\".\" as the decimal point); maps import NAME "
            "FILE.csv checks the whole file first (its header, every row and column, each "
            "value's range, rising breakpoints) and names the first bad cell by row and column "
            "(the header not counted), then shows what changes (\"name: old -> new\"); "
            "--dry-run stops there, otherwise it asks and writes only with --yes, then reads the "
            "table back. Tables: model, petrol, gas (read only), corr-psys, corr-tgas, corr-rpm, "
            "corr-pcol, corr-tred (release C on), corrs-map-b1, corrs-map-b2 (release B on), "
            "adapt-b1, obd-adapt-b1, obd-adapt-b2 (release C on), rpm-petrol-2000 .. rpm-gas-6000 "
            "(read only). Exit codes: 0 done, 1 the file "
            "is invalid or cannot be read or written, 2 bad usage, an unknown table or one the "
            "ECU's release does not have, 3 no gas ECU answered, 4 the port cannot be used, 5 "
            "its identity could not be read, 6 the ECU refused a read or write or did not take "
            "a cell, 7 not confirmed: nothing was sent."),
     RunMaps},
    {"diag", TrNoop("list, clear and set up the gas ECU's diagnostic errors"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogDiag,
     TrNoop("diag lists the errors the ECU has counted (code, the panel's flash code, "
            "description, count, hours since the last one, present now, freeze frame, reaction) "
            "and the freeze frames. diag clear asks \"Clear diagnostic codes?\", clears them only "
            "with --yes and reads back. diag reactions show lists the reaction of each error "
            "(E001..E008 and E009..E016 share one); diag reactions set E023=petrol E030=none ... "
            "(none, petrol, auto-return or the number) shows old -> new, writes only with --yes "
            "and reads back. Exit codes: 0 done, 2 bad usage or a reaction the error does not "
            "take, 3 no gas ECU answered, 4 the port cannot be used, 5 its identity could not be "
            "read, 6 the ECU is locked, runs the injectors test, refused a read or write or kept "
            "an error or reaction, 7 not confirmed: nothing was sent."),
     RunDiag},
    {"autosetup",
     TrNoop("run the gas ECU's Auto-Config, Auto-Calibration or Auto-Verification and follow "
            "it"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogAutosetup,
     TrNoop("autosetup --config, --calibration or both asks first (the engine must run at idle), "
            "writes the configuration, starts the procedure and shows a progress bar with the "
            "ECU's state and the elapsed time on stderr (--json: one progress object a line on "
            "stdout), then prints the final status and every setting and model point that "
            "changed (old -> new). A procedure already running in the ECU is followed instead. "
            "Ctrl-C asks whether the ECU should cancel it too (without a terminal it is "
            "cancelled). --verify starts Auto-Verification and waits for the ECU to end it. "
            "Exit codes: 0 finished, 2 bad usage, 3 no gas ECU answered, 4 the port cannot be "
            "used, 5 its identity could not be read, 6 the ECU is locked or busy, refused, "
            "reported an error, lost or the procedure was cancelled or left running, 7 not "
            "confirmed: nothing was started."),
     RunAutosetup},
    {"record", TrNoop("record the gas ECU's readings into a recorder file (*.rec)"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogRecord,
     TrNoop("record [NAME...] [--duration S] [--out FILE.rec] records the program's selection "
            "(or the variables named, with those always recorded) on every poll, shows the "
            "elapsed time and the number of samples, ends after --duration or on Ctrl-C and "
            "always saves what it has (written to a temporary file and renamed). Exit codes: 0 "
            "saved, 1 the file cannot be written, 2 bad usage or an unknown variable, 3 no gas "
            "ECU answered, 4 the port cannot be used, 5 its identity could not be read."),
     RunRecord},
    {"rec", TrNoop("list a recorder file or export it as CSV"), ogJson | ogRec,
     TrNoop("rec info FILE lists the file's sets, blocks, samples, time span and variables with "
            "their units; rec export FILE --csv OUT [--columns NAME...] writes one header row "
            "with names and units, then a row a sample: ISO-8601 local time with milliseconds, "
            "\".\" as the decimal point, values as recorded, an empty cell where none was "
            "recorded. Problems of the file are warned about on stderr. Exit codes: 0 done, 1 the "
            "file is invalid or cannot be read or written, 2 bad usage or an unknown column."),
     RunRec},
    {"test", TrNoop("run the gas injectors test or switch an output for a workshop test"),
     ogJson | ogPort | ogSpeed | ogAnswers | ogTest,
     TrNoop("test injectors [--cylinders 1,3,4] asks first (the engine runs on petrol while it "
            "lasts), starts the ECU's injectors test, shows its progress on stderr and prints "
            "each cylinder's cycles, correction and class with the verdict; a reducer below "
            "50 C, a locked ECU or a test already running refuse it, and a change of load (the "
            "manifold pressure moving by more than 0.2 bar), Ctrl-C or a lost link stop it on "
            "the ECU. test output NAME on|off (valve, emulator1 .. emulator8, emulators) "
            "switches one output after asking, holds it until Enter, --for SECONDS, Ctrl-C or a "
            "lost link, and switches it back; what a killed test left switched is put back by "
            "the next command that connects. Exit codes: 0 done, 2 bad usage, 3 no gas ECU "
            "answered, 4 the port cannot be used, 5 its identity could not be read, 6 refused, "
            "stopped or not confirmed by the ECU, 7 not confirmed: nothing was started or "
            "switched."),
     RunTest},
    {"firmware",
     TrNoop("check firmware update files (*.up4, *.us4, *.ux4, *.upy) and update the gas ECU"),
     ogJson | ogPort | ogAnswers | ogFirmware,
     TrNoop("firmware check FILE... needs no device: for each file it shows the device it is "
            "for, the firmware version, the bootloader generation, the build time and the "
            "number of blocks, or why the file cannot be used; with --customisation N also "
            "whether the firmware is at least the oldest that product customisation accepts. "
            "--json prints one object a line per file. Exit codes: 0 every file can be used "
            "(and meets the minimum when asked), 1 a file cannot be used or is below the "
            "minimum, 2 bad usage. firmware update FILE checks the file against the connected "
            "device, saves the device's settings to a file in the data folder (unless "
            "--no-settings), asks, sends the firmware with a progress line (--fast at the fast "
            "speed), reconnects, prints the new version and offers to load the saved settings. "
            "Ctrl-C asks before it leaves the device in its bootloader; running the same command "
            "again finishes the update from there. Exit codes: 0 updated, 1 the file cannot be "
            "used for this device, 2 bad usage, 3 no device answered, 4 the port cannot be used, "
            "6 the update failed or was cancelled (the device waits in its bootloader), 7 not "
            "confirmed: nothing was sent."),
     RunFirmware},
    {"adapter", TrNoop("allow or block the OBD adapter's own traffic with the gas ECU"),
     ogJson | ogPort | ogAnswers | ogAdapter | ogAdapterOnly,
     TrNoop("adapter internal allow|block reads whether the adapter may talk to the gas ECU by "
            "itself, shows old -> new, asks, switches it and reads it back. --adapter-only "
            "connects to the adapter alone. Exit codes: 0 done, 1 the adapter reports another "
            "state than it confirmed, 2 bad usage, 3 no OBD adapter answered, 4 the port cannot "
            "be used, 6 refused by the adapter, 7 not confirmed: nothing was changed."),
     RunAdapter},
    {"obd",
     TrNoop("show the OBD client's state, follow its live readings, read or clear the car's "
            "trouble codes, set up Auto-Clear"),
     ogJson | ogPort | ogAnswers | ogWatch | ogAdapterOnly | ogOBD,
     TrNoop("obd status reads the OBD client once, on the adapter or on a gas ECU that carries "
            "it: its host, version, connection status, what it does, the protocol, the number "
            "of controllers and trouble codes, the three connection error counters and the PIDs "
            "the car supports and the PC allows (two-digit hex). obd watch [NAME...] follows "
            "the client's readings (sections OBDReadings and OBDExtdReadings, names with or "
            "without their section, any case) as watch follows the gas ECU's, one line or JSON "
            "object per readings answer; a reading the display rule hides (client not "
            "connected, PID not supported or not allowed) shows \"-----\" with a null value. "
            "obd codes has the client read the car's stored and pending trouble codes and the "
            "freeze frame, with descriptions in --language (default: the system's); obd clear "
            "shows the codes, asks, clears them and reads them back (the car may refuse while "
            "the engine runs). Both need the client connected to the car. obd autoclear show "
            "lists the codes the client clears by itself, its state and counters; set CODE... "
            "(at most 10, from the offered list), on and off write its settings (old -> new, "
            "asked, read back); reset clears its saved codes and counters (asked); from gas ECU "
            "release J / adapter release D. --adapter-only connects to the adapter alone. Exit "
            "codes: 0 done (watch: --count lines printed or interrupted), 1 the client reports "
            "other settings than were written, 2 bad usage, an unknown reading, a bad number or "
            "a code not offered, 3 no device or no OBD client answered, 4 the port cannot be "
            "used, 6 the client's state could not be read, it is not connected to the car, the "
            "car refused, or the firmware is too old, 7 not confirmed: nothing was changed."),
     RunOBD},
    {"aio",
     TrNoop("show the analog in/out unit's inputs and outputs, change its settings, export and "
            "import its threshold tables"),
     ogJson | ogPort | ogAnswers | ogAdapterOnly | ogAIO,
     TrNoop("aio reads the analog in/out unit once, on a gas ECU that carries it or on the "
            "adapter: each input's voltage, converter count, mode and, in a lambda mode, whether "
            "the mixture is rich or lean; the outputs with their emulation; the 12 V output's "
            "mode and state; the pins. A value the unit's mode hides shows \"-----\" (null in "
            "JSON). aio set NAME=VALUE... changes settings of AIOSettings, AIOLam1Emulation and "
            "AIOLam2Emulation (AnalogInputType1, Out12vType, Lam1EmuModelPoints_1_X ...): it "
            "checks every value, shows old -> new with what follows from it (a new input mode "
            "resets its channel's curve, a disabled input switches its emulation off), asks, "
            "writes and reads back; Out12vType 5 needs gas ECU release H, 6 release I. aio table "
            "1|2 export FILE.csv writes a channel's threshold table (the RPM ranges in the first "
            "line, then a line per MAP range with its twelve thresholds, then the low and high "
            "output levels); import FILE.csv checks the whole file, shows the changed cells, asks "
            "(--dry-run: only shows), writes and reads back; from gas ECU release F. "
            "--adapter-only connects to the adapter alone. Exit codes: 0 done, 1 the unit reports "
            "other values than were written, or the file is invalid (line and column of the "
            "first fault), 2 bad usage, an unknown setting or a value out of its range, 3 no "
            "device or no analog in/out unit answered, 4 the port cannot be used, 6 the unit "
            "could not be read or written, or the firmware is too old, 7 not confirmed: nothing "
            "was changed."),
     RunAIO},
};

// The help of action: its names and what asking means.
std::string ActionFooter() {
  // Built at run time rather than as a TrNoop constant, because the list of action names comes
  // from ActionNameList.
  return Tr("An action that changes the device shows what changes (old -> new), asks first and "
            "runs only with --yes; what can be read back is read back. Actions that only read "
            "run without asking. Exit codes: 0 done, 2 an unknown name or bad data, 3 no gas "
            "ECU answered, 4 the port cannot be used, 5 its identity could not be read, 6 the "
            "ECU refused the action or its answer could not be read, 7 not confirmed: nothing "
            "was sent.") +
         "\n" + FormatMessage(Tr("Actions: %s"), {ActionNameList()});
}

// --- Command line -------------------------------------------------------------

std::string CommandList() {
  // Comma-separated, in the order of kCommands. It is used in the messages for an unknown or
  // missing command.
  std::string list;
  for (const TCommand& command : kCommands)
    list += (list.empty() ? "" : ", ") + std::string(command.Name);
  return list;
}

// Whether Option takes a value as the next word.
bool TakesValue(std::string_view Option) {
  // Options whose next word is their value. These are not asked of CLI11, because this runs after
  // a failed parse. The list is written out here, so a new value option must be added to it as
  // well as to AddOptions.
  if (Option == "--port" || Option == "--count" || Option == "--interval" ||
      Option == "--sections" || Option == "--release" || Option == "--for" ||
      Option == "--duration" || Option == "--out" || Option == "--csv" ||
      Option == "--customisation" || Option == "--speed" || Option == "--language")
    return true;
  // Action data options are looked up by name; only those with a Value text take the next word.
  for (const TActionOption& option : ActionOptions())
    if (Option == option.Name) return option.Value != nullptr;
  return false;
}

// The first word that is neither an option nor an option's value: what the
// user meant as the command.
std::string CommandWord(int argc, char** argv) {
  // Walks the raw arguments. For example, "--port /dev/ttyUSB0 identfy" skips --port and its value
  // and returns "identfy".
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (TakesValue(word)) {
      // Skips the option's value, so "--port /dev/ttyUSB0" is never mistaken for a command word.
      ++i;
      continue;
    }
    // The first word without a leading "-". If every word is an option or a value, the result is
    // an empty text.
    if (!word.starts_with("-")) return std::string(word);
  }
  return {};
}

// An exact match against the rows of kCommands.
bool Known(const std::string& Word) {
  for (const TCommand& command : kCommands)
    if (Word == command.Name) return true;
  return false;
}

// What CLI11 cannot see: an option before the command's name that the
// command does not take, and contradictions between the two places.
std::string CheckOptions(const CLI::App& App, const CLI::App& Sub, const TCommand& Command,
                         const TOptions& Options) {
  // How often an option was given in both places together: on the tool, before the command's name,
  // and on the command, after it. The command may lack the option, hence the non-throwing lookup.
  auto given = [&](const char* name) {
    std::size_t count = App.count(name);
    if (const CLI::Option* option = Sub.get_option_no_throw(name)) count += option->count();
    return count;
  };
  // The fixed options plus every action data option. --cylinders belongs to both the action and
  // the test groups, because both commands take it.
  std::vector<TOptionName> names(std::begin(kOptionNames), std::end(kOptionNames));
  for (const TActionOption& option : ActionOptions())
    names.push_back({option.Name, std::string_view(option.Name) == "--cylinders"
                                      ? unsigned{ogAction | ogTest}
                                      : unsigned{ogAction}});
  // The tool accepts every option of every command, so an option given before the name is refused
  // here if the chosen command's groups do not include it.
  for (const TOptionName& option : names)
    if (given(option.Name) > 0 && !(Command.Options & option.Groups))
      return FormatMessage(Tr("%s does not take %s"), {Command.Name, option.Name});
  // CLI11 counts each App on its own. "--json identify --json" gives a count of 2 here and is
  // refused.
  for (const TOptionName& option : names)
    if (given(option.Name) > 1) return FormatMessage(Tr("%s given twice"), {option.Name});
  // The CLI11 exclusions cover one App only. These two tests catch the pairs split across the tool
  // and the command, from the values parsing left in Options.
  if (!Options.Port.empty() && Options.Search) return Tr("--port and --search exclude each other");
  if (Options.Yes && Options.No) return Tr("--yes and --no exclude each other");
  return {};
}

// A raw scan, because a failed parse leaves Options unfilled. With it, a usage failure can still
// answer in JSON when --json was asked for.
bool JsonAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--json") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{Tr("Trel Workshop command-line tool"), "trelctl"};
  // CLI11 makes parse fail unless exactly one command is given. That failure leads to the messages
  // built below.
  app.require_subcommand(1);
  // With fallthrough, an option the command does not know is passed up to the tool. CheckOptions
  // then refuses it if the command's groups do not take it.
  app.fallthrough();
  TOptions options;
  unsigned allGroups = 0;
  // The union of every row's groups. The tool gets all options but, with Command false, none of
  // the positional words.
  for (const TCommand& command : kCommands) allGroups |= command.Options;
  AddOptions(app, options, allGroups, false);
  for (const TCommand& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, Tr(command.Description));
    // The tool and every command bind to the same TOptions. An option given before or after the
    // name fills the same field, and CheckOptions later counts the two places together.
    AddOptions(*sub, options, command.Options, true);
    if (command.Footer) sub->footer(Tr(command.Footer));
    // Rows with the action group get the footer built from the action names. It is set after the
    // row's own footer, so it is the one shown.
    if (command.Options & ogAction) sub->footer(ActionFooter());
  }
  // After the commands, which would inherit it.
  app.footer(Tr(kExitCodesHelp) + "\n" + Tr(kExamplesHelp));

  // Only Json is set, from the raw scan. Failures found before Options is known to be valid are
  // reported with this object.
  TOptions usage;
  usage.Json = JsonAsked(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help CLI11 asked for and returns its code.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The parse failed, so the raw command word decides the message: an unknown word, no word at
    // all, or else CLI11's own text.
    const std::string word = CommandWord(argc, argv);
    if (!word.empty() && !Known(word))
      return Fail(usage, kExitUsage, "usage",
                  FormatMessage(Tr("unknown command '%s' (commands: %s)"), {word, CommandList()}));
    if (word.empty())
      return Fail(usage, kExitUsage, "usage",
                  FormatMessage(Tr("a command is needed: %s (trelctl --help lists them)"),
                                {CommandList()}));
    return Fail(usage, kExitUsage, "usage", e.what());
  }

  for (const TCommand& command : kCommands) {
    const CLI::App* sub = app.get_subcommand(command.Name);
    // Only the command that was parsed runs. The other rows are skipped.
    if (!sub->parsed()) continue;
    if (const std::string problem = CheckOptions(app, *sub, command, options); !problem.empty())
      return Fail(usage, kExitUsage, "usage", problem);
    // ActionArgs gets only the action options that were given, in either place. Flags get an empty
    // text and value options their text, so ParseActionInput sees exactly what the user typed.
    for (const TActionOption& option : ActionOptions()) {
      const CLI::Option* given = sub->get_option_no_throw(option.Name);
      if (app.count(option.Name) + (given ? given->count() : 0) == 0) continue;
      options.ActionArgs[option.Name] = option.Value ? options.ActionValues[option.Name] : "";
    }
    auto given = [&](const char* Name) {
      const CLI::Option* option = sub->get_option_no_throw(Name);
      return app.count(Name) + (option ? option->count() : 0) > 0;
    };
    // The optionals are set only when the option was given in either place. "Not given" stays
    // nullopt, and an empty value given by the user stays distinct from it.
    if (given("--count")) options.WatchCount = options.WatchCountText;
    if (given("--interval")) options.WatchInterval = options.WatchIntervalText;
    if (given("--sections")) options.Sections = options.SectionsText;
    if (given("--release")) options.Release = options.ReleaseText;
    if (given("--for")) options.For = options.ForText;
    if (given("--duration")) options.Duration = options.DurationText;
    if (given("--customisation")) options.Customisation = options.CustomisationText;
    try {
      return command.Run(options);
    } catch (const EComPortError& e) {
      return Fail(options, kExitPortError, "port-error", e.what());
    } catch (const std::exception& e) {
      return Fail(options, kExitNoDevice, "no-device", e.what());
    }
  }
  // parse fails without exactly one command, so this line is reached only if no row's subcommand
  // reports itself as parsed.
  return Fail(usage, kExitUsage, "usage", Tr("a command is needed"));
}
