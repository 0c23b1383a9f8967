// trelctl: the application core from the command line.
//
//   trelctl ports [--json]
//   trelctl --port PATH identify [--json]
//   trelctl --search identify [--json]
//
// Questions are answered by policy (--yes / --no). Exit codes: 0 done,
// 2 bad usage, 3 no device or port error; failures print one line on stderr.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Output.h"
#include "Session.h"
#include "app/IdentifyReport.h"
#include "app/ModuleSet.h"
#include "app/UserInterface.h"
#include "comm/PortList.h"

namespace {

using namespace trel;
using namespace trel::ctl;

constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;

int Fail(int Code, const std::string& Line) {
  std::cerr << "trelctl: " << Line << "\n";
  return Code;
}

int RunPorts(bool Json) {
  std::vector<std::string> paths, names;
  ListCommPorts(paths, &names);
  std::vector<TPortEntry> ports;
  for (std::size_t i = 0; i < paths.size(); ++i)
    ports.push_back({paths[i], i < names.size() ? names[i] : std::string()});
  if (Json)
    std::cout << PortsJson(ports).dump(2) << "\n";
  else
    std::cout << PortsText(ports);
  return kExitDone;
}

int RunIdentify(const std::string& Port, bool Search, bool Json, TPolicyUserInterface& UI) {
  if (Port.empty() == !Search) return Fail(kExitUsage, "identify needs either --port PATH or --search");
  TManager manager;
  TModuleSet modules(manager);
  const TConnectOutcome outcome =
      Search ? SearchPorts(manager,
                           [](const TSearchPortProgress& p) {
                             if (p.Max > 0)
                               std::cerr << "Searching for device (" << p.Port << ") (" << p.Percent()
                                         << "%)\n";
                           })
             : ConnectPort(manager, UI, Port);
  manager.StopTimers();
  if (outcome.Result != TConnectResult::Connected) return Fail(kExitNoDevice, outcome.Error);
  const TIdentifyReport report = BuildIdentifyReport(modules);
  if (Json)
    std::cout << IdentifyJson(report).dump(2) << "\n";
  else
    std::cout << IdentifyText(report);
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Trel Workshop command-line tool"};
  app.require_subcommand(1);
  std::string port;
  bool search = false, yes = false, no = false;
  auto* portOption = app.add_option("--port", port, "serial port to open (device path)");
  auto* searchOption = app.add_flag("--search", search, "search every serial port for a device");
  portOption->excludes(searchOption);
  auto* yesOption = app.add_flag("--yes", yes, "answer questions with Yes / Retry");
  app.add_flag("--no", no, "answer questions with No / Cancel")->excludes(yesOption);

  bool portsJson = false, identifyJson = false;
  auto* ports = app.add_subcommand("ports", "list the serial ports with their names");
  ports->add_flag("--json", portsJson, "print JSON");
  auto* identify = app.add_subcommand("identify", "connect and print which modules answered");
  identify->add_flag("--json", identifyJson, "print JSON");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(kExitUsage, e.what());
  }

  TPolicyUserInterface ui(yes  ? TPolicyUserInterface::TPolicy::Yes
                          : no ? TPolicyUserInterface::TPolicy::No
                               : TPolicyUserInterface::TPolicy::No);
  try {
    if (ports->parsed()) return RunPorts(portsJson);
    return RunIdentify(port, search, identifyJson, ui);
  } catch (const std::exception& e) {
    return Fail(kExitNoDevice, e.what());
  }
}
