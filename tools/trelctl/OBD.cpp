#include "OBD.h"

#include <array>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Names.h"
#include "OBDAutoClearCommand.h"
#include "OBDCodes.h"
#include "Output.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/ThreadOptions.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDConnectionStatus.h"
#include "devices/obd/OBDStatusPanel.h"
#include "devices/obd/OBDTexts.h"
#include "model/VariableDescriptor.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

bool ReadingSection(TSectionName Section) {
  return Section == snOBDReadings || Section == snOBDExtdReadings;
}

// --- status ------------------------------------------------------------------------

// The status's stable name for scripts, in the order of TOBDConnectionStatus;
// the first ("the panel hidden") is told apart below.
constexpr std::array<const char*, 13> kStatusKeys = {
    "connected",
    "disconnecting",
    "delay-connect",
    "detecting-wait",
    "detecting",
    "connecting-wait",
    "connecting",
    "connecting-errors",
    "clearing-errors",
    "reading-trouble-codes",
    "reading-pending-trouble-codes",
    "reading-freeze-frame",
    "disconnected",
};
static_assert(kStatusKeys.size() == obdconn_DISCONNECTED + 1, "one key per status");

struct TOBDStatusReport {
  std::string Port;
  TOBDHost Host = TOBDHost::None;
  int Version = 0;
  TOBDConnectionStatus Status = obdconn_HIDDEN;
  std::string StatusKey, StatusText, Action;
  int Protocol = 0;
  std::string ProtocolText;
  int Controllers = 0, TroubleCodes = 0;
  int InitErrors = 0, SendErrors = 0, RecvErrors = 0;
  std::vector<std::string> Supported, Allowed;
};

// The PIDs whose bit is set in the twelve bytes, as two-digit hex numbers.
std::vector<std::string> PidsSet(const TUIStateOBD& State, const TOBDStateVar (&Bytes)[12]) {
  std::vector<std::string> pids;
  for (int pid = 1; pid <= kOBDLastPid; ++pid) {
    const auto bit = static_cast<std::uint8_t>(pid);
    if (State.Var(Bytes[(pid - 1) / 8]).IntValue() & OBDPidMask(bit))
      pids.push_back(StrFormat("%.2X", pid));
  }
  return pids;
}

std::string StatusKey(TOBDConnectionStatus Status, const TUIStateOBD& State) {
  // The panel is hidden while the client is connected and idle, and also
  // for main bytes no status names: only the first is "connected".
  if (Status == obdconn_HIDDEN) return State.SystemConnected() ? "connected" : "idle";
  const auto index = static_cast<std::size_t>(Status);
  return index < kStatusKeys.size() ? kStatusKeys[index] : "idle";
}

TOBDStatusReport StatusReport(TManager& Manager, TModuleOBD& Module) {
  const TUIStateOBD& state = Module.UIStateOBD();
  const TOBDActionBytes bytes = TOBDActionBytes::Of(state);
  TOBDStatusReport report;
  report.Port = Manager.Port().ComDevice();
  report.Host = Module.Host();
  report.Version = state.Var(ovOBDversion).IntValue();
  report.Status = OBDConnectionStatus(bytes);
  report.StatusKey = StatusKey(report.Status, state);
  report.Action = TOBDActionTexts::Of(bytes).Main;
  const TOBDStatusPanel panel = OBDStatusPanel(report.Status, bytes);
  // The panel's label where the program shows one, else what the client
  // does ("Connected (CAN_11_500k)").
  report.StatusText = panel.Visible ? panel.Label : report.Action;
  report.Protocol = bytes.Protocol;
  report.ProtocolText = TOBDTexts::Protocol(bytes.Protocol);
  report.Controllers = state.Var(ovOBDnumberOfControllers).IntValue();
  report.TroubleCodes = state.Var(ovOBDnumberOfTroubleCodes).IntValue();
  report.InitErrors = bytes.InitErrors;
  report.SendErrors = bytes.SendErrors;
  report.RecvErrors = bytes.RecvErrors;
  report.Supported = PidsSet(state, kOBDPidBytes);
  report.Allowed = PidsSet(state, kOBDAllowBytes);
  return report;
}

json StatusJson(const TOBDStatusReport& R) {
  return {{"port", R.Port},
          {"host", R.Host == TOBDHost::GasECU ? "gas-ecu" : "adapter"},
          {"version", R.Version},
          {"status", R.StatusKey},
          {"status_code", static_cast<int>(R.Status)},
          {"status_text", R.StatusText},
          {"action", R.Action},
          {"protocol", R.ProtocolText},
          {"protocol_code", R.Protocol},
          {"controllers", R.Controllers},
          {"trouble_codes", R.TroubleCodes},
          {"errors", {{"init", R.InitErrors}, {"send", R.SendErrors}, {"receive", R.RecvErrors}}},
          {"supported_pids", R.Supported},
          {"allowed_pids", R.Allowed}};
}

std::string PidList(const std::vector<std::string>& Pids) {
  if (Pids.empty()) return Tr("none");
  std::string list;
  for (const std::string& pid : Pids) list += (list.empty() ? "" : " ") + pid;
  return list;
}

std::string StatusText(const TOBDStatusReport& R) {
  const std::pair<std::string, std::string> lines[] = {
      {Tr("Host"), R.Host == TOBDHost::GasECU ? Tr("gas ECU") : Tr("adapter")},
      {Tr("Version"), std::to_string(R.Version)},
      {Tr("Status"), R.StatusText},
      {Tr("Action"), R.Action},
      {Tr("Protocol"), R.ProtocolText},
      {Tr("Controllers"), std::to_string(R.Controllers)},
      {Tr("Trouble codes"), std::to_string(R.TroubleCodes)},
      {Tr("Init errors"), std::to_string(R.InitErrors)},
      {Tr("Send errors"), std::to_string(R.SendErrors)},
      {Tr("Receive errors"), std::to_string(R.RecvErrors)},
      {Tr("Supported PIDs"), PidList(R.Supported)},
      {Tr("Allowed PIDs"), PidList(R.Allowed)},
  };
  std::string text;
  for (const auto& [name, value] : lines) text += name + ": " + value + "\n";
  return text;
}

int RunOBDStatus(const TOptions& Options, const std::vector<std::string>& Words) {
  if (!Words.empty())
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("obd status takes no names (given: %s)"), {Words.front()}));
  if (Options.WatchCount || Options.WatchInterval)
    return Fail(Options, kExitUsage, "usage", Tr("obd status does not take --count or --interval"));
  return WithOBDClient(Options, "status", [&](TManager& manager, TModuleOBD& obd, IUserInterface&) {
    // Connecting skipped the client's first reads: its state and its allow
    // masks are read now, once.
    const std::string problem = RunDeviceSteps(
        manager, Tr("the OBD client's state could not be read"),
        {[&] { return obd.GetReadings(); }, [&] { return obd.ReadConfig({snOBDAllows}); }});
    if (!problem.empty()) return Fail(Options, kExitDeviceRefused, "device-error", problem);
    const TOBDStatusReport report = StatusReport(manager, obd);
    if (Options.Json)
      std::cout << StatusJson(report).dump(2, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << StatusText(report);
    return kExitDone;
  });
}

// --- watch ---------------------------------------------------------------------------

// The client's readings in the catalogue's order: those named, or every
// reading the client sends (its device state's rows) when none is.
std::vector<TVariable*> FindOBDWatchVariables(TModuleOBD& Module,
                                              const std::vector<std::string>& Names) {
  const TUIStateOBD& state = Module.UIStateOBD();
  std::vector<TVariable*> variables;
  if (Names.empty()) {
    for (std::size_t i = 0; i < kOBDStateVars.size(); ++i)
      if (ReadingSection(kOBDStateVars[i].Section))
        variables.push_back(&state.Var(static_cast<TOBDStateVar>(i)));
    return variables;
  }
  // Every catalogue name is a variable of the state: the catalogue is made
  // of its rows.
  for (const std::string& name : Names)
    if (TVariable* variable = state.VariableByName(BareName(name))) variables.push_back(variable);
  return variables;
}

// Whether the display rule hides Variable's value now: a reading of a PID
// the car does not support or the PC does not allow, or one read while the
// client is not connected. Its text then says so ("-----"), and its number
// (a stale or zero value) must not reach a script as if the car had sent it.
std::function<bool(const TVariable&)> HiddenByDisplayRule(TModuleOBD& Module) {
  const TUIStateOBD& state = Module.UIStateOBD();
  std::map<const TVariable*, std::uint8_t> pids;
  for (const TOBDPidRule& rule : kOBDPidRules)
    if (rule.Pid != obd_catalogue::kNoPid) pids[&state.Var(rule.Variable)] = rule.Pid;
  return [&state, pids = std::move(pids)](const TVariable& Variable) {
    const auto at = pids.find(&Variable);
    return at != pids.end() && !state.ReadingShown(at->second);
  };
}

int RunOBDWatch(const TOptions& Options, const std::vector<std::string>& Names) {
  const TWatchSelection selection = SelectWatchNames(Names, OBDWatchCatalogue());
  if (!selection.Problem.empty()) return Fail(Options, kExitUsage, "usage", selection.Problem);
  TWatchLimits limits;
  if (const std::string problem =
          ReadWatchLimits(Options.WatchCount, Options.WatchInterval, limits);
      !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  return WithOBDClient(Options, "watch", [&](TManager& manager, TModuleOBD& obd, IUserInterface&) {
    // The display rule looks at the PC's allow masks as the client holds
    // them, which connecting did not read: without them it would judge by
    // the program's standard masks.
    if (const std::string problem =
            RunDeviceSteps(manager, Tr("the OBD client's state could not be read"),
                           {[&] { return obd.ReadConfig({snOBDAllows}); }});
        !problem.empty())
      return Fail(Options, kExitDeviceRefused, "device-error", problem);
    TWatchSource source;
    source.Answers = [&obd] { return obd.ReadingsCount(); };
    source.Present = [&obd] { return obd.ModuleCompatible(); };
    source.Hidden = HiddenByDisplayRule(obd);
    source.ThreadOptions = ThreadOption(optOBDRealVariables);
    source.Heading = TrNoop("Watching the OBD readings on %s (%s shown), Ctrl-C ends");
    return RunWatchLoop(manager, source,
                        {FindOBDWatchVariables(obd, selection.Names), limits, Options.Json});
  });
}

}  // namespace

// Connects and checks that an OBD client answered on its host, then runs
// Body; the exit code of a failure (already printed), or Body's.
int WithOBDClient(const TOptions& Options, const std::string& What,
                  const std::function<int(TManager&, TModuleOBD&, IUserInterface&)>& Body) {
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("obd %s needs either --port PATH or --search"), {What}));
  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  if (Options.AdapterOnly) modules.SetAdapterStandalone(true);
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  TModuleOBD& obd = modules.ModuleOBD();
  if (!obd.ModuleCompatible() || obd.Host() == TOBDHost::None)
    return Fail(Options, kExitNoDevice, "no-obd-client",
                FormatMessage(Tr("no OBD client answered on %s"), {manager.Port().ComDevice()}));
  return Body(manager, obd, ui);
}

const std::vector<TWatchName>& OBDWatchCatalogue() {
  static const std::vector<TWatchName> catalogue = [] {
    std::vector<TWatchName> names;
    auto add = [&names](const auto& Rows) {
      for (const TVariableDescriptor& row : Rows)
        if (ReadingSection(row.Section)) names.push_back({DescriptorName(row), row.MinRelease});
    };
    add(kOBDStateVars);
    add(kOBDUIVars);
    return names;
  }();
  return catalogue;
}

int RunOBD(const TOptions& Options) {
  const std::vector<std::string>& words = Options.OBDWords;
  const std::string what = words.empty() ? std::string() : words[0];
  const std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
  if (what == "status") return RunOBDStatus(Options, rest);
  if (what == "watch") return RunOBDWatch(Options, rest);
  if (what == "codes") return RunOBDCodes(Options, rest);
  if (what == "clear") return RunOBDClear(Options, rest);
  if (what == "autoclear") return RunOBDAutoClear(Options, rest);
  return Fail(Options, kExitUsage, "usage",
              what.empty() ? Tr("obd needs what to do: status, watch, codes, clear or autoclear")
                           : FormatMessage(Tr("unknown obd command '%s' (status, watch, codes, "
                                              "clear, autoclear)"),
                                           {what}));
}

}  // namespace trel::ctl
