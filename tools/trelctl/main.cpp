// trelctl: the application core from the command line.
//
//   trelctl ports [--json]
//   trelctl identify --port PATH [--json] [--yes | --no]
//   trelctl identify --search [--json]
//
// Options may stand before or after the command's name. Data goes to
// stdout, progress and failures to stderr (one line "trelctl: ..."); with
// --json a failure also prints a JSON object with the error on stdout.
// Questions are answered by policy (--yes / --no). The exit codes are listed
// in kExitCodesHelp.
//
// A command is one row of kCommands and one Run function; AddOptions
// registers the option groups of the row on the command and on the tool.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "Output.h"
#include "Session.h"
#include "app/IdentifyReport.h"
#include "app/ModuleSet.h"
#include "app/Translator.h"
#include "app/UserInterface.h"
#include "comm/ComMultiPort.h"
#include "comm/PortList.h"

namespace {

using namespace trel;
using namespace trel::ctl;

constexpr int kExitDone = 0;
// 1 is kept for commands that compare or read files: a difference found, or
// an invalid input file.
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitPortError = 4;
constexpr int kExitIdentityUnknown = 5;

constexpr const char* kExitCodesHelp = TrNoop(
    "Exit codes:\n"
    "  0  done\n"
    "  1  a difference was found, or an input file is invalid\n"
    "  2  bad usage\n"
    "  3  no device answered\n"
    "  4  the port cannot be used (no such port, not a terminal, no permission, in use)\n"
    "  5  a device answered, but its identity could not be read\n");

constexpr const char* kExamplesHelp = TrNoop(
    "Examples:\n"
    "  trelctl ports\n"
    "  trelctl identify --port /dev/ttyUSB0 --json\n");

struct TOptions {
  std::string Port;
  bool Search = false;
  bool Yes = false;
  bool No = false;
  bool Json = false;
};

// The option groups a command takes.
enum TOptionGroup : unsigned {
  ogJson = 1,     // --json
  ogPort = 2,     // --port PATH | --search
  ogAnswers = 4,  // --yes | --no
};

struct TOptionName {
  const char* Name;
  TOptionGroup Group;
};

constexpr TOptionName kOptionNames[] = {
    {"--json", ogJson},   {"--port", ogPort},  {"--search", ogPort},
    {"--yes", ogAnswers}, {"--no", ogAnswers},
};

void AddOptions(CLI::App& App, TOptions& Options, unsigned Groups) {
  if (Groups & ogPort) {
    auto* port = App.add_option("--port", Options.Port, Tr("serial port to open (device path)"));
    auto* search =
        App.add_flag("--search", Options.Search, Tr("search every serial port for a device"));
    port->excludes(search);
  }
  if (Groups & ogAnswers) {
    auto* yes = App.add_flag("--yes", Options.Yes, Tr("answer questions with Yes / Retry"));
    App.add_flag("--no", Options.No, Tr("answer questions with No / Cancel (the default)"))
        ->excludes(yes);
  }
  if (Groups & ogJson)
    App.add_flag("--json", Options.Json,
                 Tr("print JSON for scripts (a failure prints an object with \"error\", \"reason\" "
                    "and \"exit\")"));
}

// Prints Text as the one failure line (and the JSON object with --json).
int Fail(const TOptions& Options, int Code, const std::string& Reason, std::string Text) {
  for (std::size_t at; (at = Text.find_first_of("\r\n")) != std::string::npos;)
    Text.replace(at, Text.find_first_not_of("\r\n", at) - at, " ");
  std::cerr << "trelctl: " << Text << "\n";
  if (Options.Json) std::cout << FailureJson(Code, Reason, Text).dump(2) << "\n";
  return Code;
}

// --- Commands ---------------------------------------------------------------

int RunPorts(const TOptions& Options) {
  std::vector<std::string> paths, names;
  ListCommPorts(paths, &names);
  std::vector<TPortEntry> ports;
  for (std::size_t i = 0; i < paths.size(); ++i)
    ports.push_back({paths[i], i < names.size() ? names[i] : std::string()});
  if (Options.Json)
    std::cout << PortsJson(ports).dump(2) << "\n";
  else
    std::cout << PortsText(ports);
  return kExitDone;
}

int RunIdentify(const TOptions& Options) {
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage", Tr("identify needs either --port PATH or --search"));
  TPolicyUserInterface ui(Options.Yes ? TPolicyUserInterface::TPolicy::Yes
                                      : TPolicyUserInterface::TPolicy::No);
  TManager manager;
  TModuleSet modules(manager);
  const TConnectOutcome outcome =
      Options.Search
          ? SearchPorts(manager,
                        [](const TSearchPortProgress& p) {
                          if (p.Max > 0)
                            std::cerr << FormatMessage(Tr("Searching for device on %s"), {p.Port})
                                      << " (" << p.Percent() << "%)\n";
                        })
          : ConnectPort(manager, ui, Options.Port);
  manager.StopTimers();
  if (outcome.Result == TConnectResult::PortError)
    return Fail(Options, kExitPortError, outcome.Reason, outcome.Error);
  if (outcome.Result != TConnectResult::Connected)
    return Fail(Options, kExitNoDevice, outcome.Reason, outcome.Error);

  const TIdentifyReport report = BuildIdentifyReport(modules);
  int code = kExitDone;
  std::string problem;
  if (report.IdentityUnknown()) {
    code = kExitIdentityUnknown;
    problem = Tr("the device answered, but its identity could not be read");
    if (const std::string why = report.IdentityProblem(); !why.empty()) problem += ": " + why;
  }
  if (Options.Json) {
    nlohmann::ordered_json object = IdentifyJson(report);
    if (code != kExitDone) AddFailure(object, code, "identity-unknown", problem);
    std::cout << object.dump(2) << "\n";
  } else {
    std::cout << IdentifyText(report);
  }
  if (code != kExitDone) std::cerr << "trelctl: " << problem << "\n";
  return code;
}

struct TCommand {
  const char* Name;
  const char* Description;  // marked, translated when shown
  unsigned Options;         // TOptionGroup bits
  const char* Footer;       // more help, or null
  int (*Run)(const TOptions&);
};

const TCommand kCommands[] = {
    {"ports", TrNoop("list the serial ports with their names"), ogJson, nullptr, RunPorts},
    {"identify", TrNoop("connect and print which modules answered and who they are"),
     ogJson | ogPort | ogAnswers,
     TrNoop("Exit codes: 0 identified, 3 no device answered, 4 the port cannot be used, "
            "5 a device answered but its identity could not be read (shown as unknown, with the "
            "session errors)."),
     RunIdentify},
};

// --- Command line -------------------------------------------------------------

std::string CommandList() {
  std::string list;
  for (const TCommand& command : kCommands)
    list += (list.empty() ? "" : ", ") + std::string(command.Name);
  return list;
}

// The first word that is neither an option nor an option's value: what the
// user meant as the command.
std::string CommandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--port") {
      ++i;
      continue;
    }
    if (!word.starts_with("-")) return std::string(word);
  }
  return {};
}

bool Known(const std::string& Word) {
  for (const TCommand& command : kCommands)
    if (Word == command.Name) return true;
  return false;
}

// What CLI11 cannot see: an option before the command's name that the
// command does not take, and contradictions between the two places.
std::string CheckOptions(const CLI::App& App, const CLI::App& Sub, const TCommand& Command,
                         const TOptions& Options) {
  auto given = [&](const char* name) {
    std::size_t count = App.count(name);
    if (const CLI::Option* option = Sub.get_option_no_throw(name)) count += option->count();
    return count;
  };
  for (const TOptionName& option : kOptionNames)
    if (given(option.Name) > 0 && !(Command.Options & option.Group))
      return FormatMessage(Tr("%s does not take %s"), {Command.Name, option.Name});
  for (const TOptionName& option : kOptionNames)
    if (given(option.Name) > 1) return FormatMessage(Tr("%s given twice"), {option.Name});
  if (!Options.Port.empty() && Options.Search) return Tr("--port and --search exclude each other");
  if (Options.Yes && Options.No) return Tr("--yes and --no exclude each other");
  return {};
}

bool JsonAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--json") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{Tr("Trel Workshop command-line tool"), "trelctl"};
  app.require_subcommand(1);
  app.fallthrough();
  TOptions options;
  unsigned allGroups = 0;
  for (const TCommand& command : kCommands) allGroups |= command.Options;
  AddOptions(app, options, allGroups);
  for (const TCommand& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, Tr(command.Description));
    AddOptions(*sub, options, command.Options);
    if (command.Footer) sub->footer(Tr(command.Footer));
  }
  // After the commands, which would inherit it.
  app.footer(Tr(kExitCodesHelp) + "\n" + Tr(kExamplesHelp));

  TOptions usage;
  usage.Json = JsonAsked(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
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
    if (!sub->parsed()) continue;
    if (const std::string problem = CheckOptions(app, *sub, command, options); !problem.empty())
      return Fail(usage, kExitUsage, "usage", problem);
    try {
      return command.Run(options);
    } catch (const EComPortError& e) {
      return Fail(options, kExitPortError, "port-error", e.what());
    } catch (const std::exception& e) {
      return Fail(options, kExitNoDevice, "no-device", e.what());
    }
  }
  return Fail(usage, kExitUsage, "usage", Tr("a command is needed"));
}
