/*
 * Turns the tool's reports into two printed forms: ordered JSON, whose keys come out in the order
 * they are set below, and plain lines. Port lists, identity reports, history and action reports
 * each have a JSON and a text builder reading the same fields. Failures get error, reason and exit
 * keys, either in an object of their own or added to a command's object. HalfLastDigit gives the
 * tolerance for comparing a value with its shown text, and PrintNotTakenLine reports a change an
 * ECU did not keep.
 */
#include "Output.h"

#include <cmath>
#include <iostream>

#include "app/i18n/Translator.h"

namespace trel::ctl {

nlohmann::ordered_json PortsJson(const std::vector<TPortEntry>& Ports) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TPortEntry& port : Ports) list.push_back({{"path", port.Path}, {"name", port.Name}});
  return list;
}

std::string PortsText(const std::vector<TPortEntry>& Ports) {
  std::string text;
  // One line per port, path and name separated by a tab; no ports give an empty string.
  for (const TPortEntry& port : Ports) text += port.Path + "\t" + port.Name + "\n";
  return text;
}

namespace {

std::string FullInfoOf(const TFullInfoLines& FullInfo, const std::string& Module) {
  const auto line = FullInfo.find(Module);
  // A module without a full information line gets an empty string, which the text form then leaves
  // out.
  return line == FullInfo.end() ? std::string() : line->second;
}

nlohmann::ordered_json TextOrNull(const std::optional<std::string>& Text) {
  // An absent text becomes JSON null rather than an empty string, keeping unknown apart from
  // empty.
  return Text ? nlohmann::ordered_json(*Text) : nlohmann::ordered_json();
}

}  // namespace

nlohmann::ordered_json IdentifyJson(const TIdentifyReport& Report, const TFullInfoLines& FullInfo) {
  nlohmann::ordered_json modules = nlohmann::ordered_json::array();
  for (const TModuleIdentity& module : Report.Modules) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    // Info becomes a JSON object keyed by suffix; a suffix seen twice would keep its last value.
    for (const auto& [suffix, value] : module.Info) info[suffix] = value;
    modules.push_back({{"name", module.Name},
                       {"compatible", module.Compatible},
                       {"identity_unknown", module.IdentityUnknown},
                       {"firmware", module.Firmware},
                       {"bootloader", module.Bootloader},
                       {"serial", module.Serial},
                       {"info", info},
                       {"full_info", FullInfoOf(FullInfo, module.Name)}});
  }
  return {{"port", Report.Port},
          {"mode", Report.Mode},
          {"modules", modules},
          {"session_errors", Report.SessionErrors}};
}

std::string IdentifyText(const TIdentifyReport& Report, const TFullInfoLines& FullInfo) {
  std::string text = "port: " + Report.Port + "\nmode: " + Report.Mode + "\n";
  for (const TModuleIdentity& module : Report.Modules) {
    // Compatible chooses between answered and not answering; firmware, bootloader and serial are
    // appended only when non-empty, so empty fields leave no trace in the line.
    text += module.Name + ": " + (module.Compatible ? Tr("answered") : Tr("not answering"));
    if (module.IdentityUnknown) text += ", " + Tr("identity unknown");
    if (!module.Firmware.empty()) text += ", " + Tr("firmware") + " " + module.Firmware;
    if (!module.Bootloader.empty()) text += ", " + Tr("bootloader") + " " + module.Bootloader;
    if (!module.Serial.empty()) text += ", " + Tr("serial") + " " + module.Serial;
    text += "\n";
    if (const std::string full = FullInfoOf(FullInfo, module.Name); !full.empty())
      text += "  " + Tr("full information:") + " " + full + "\n";
    for (const auto& [suffix, value] : module.Info) text += "  " + suffix + " = " + value + "\n";
  }
  if (!Report.SessionErrors.empty()) {
    text += Tr("session errors:") + "\n";
    for (const std::string& error : Report.SessionErrors) text += "  " + error + "\n";
  }
  return text;
}

nlohmann::ordered_json HistoryJson(const std::string& Port, const THistory& History) {
  nlohmann::ordered_json first;
  // first_pc stays null unless the ECU was configured by a PC.
  if (History.Configured) first = {{"code", History.FirstCode}, {"time", History.FirstTime}};
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const THistoryEntry& entry : History.Changes)
    changes.push_back({{"entry", entry.Entry}, {"code", entry.Code}, {"time", entry.Time}});
  nlohmann::ordered_json inspection;
  if (History.HasInspection) {
    // The kInspectionDisabled value is never printed as a distance: JSON gives null with disabled
    // true, and the text form says off.
    const bool disabled = History.InspectionDistance == kInspectionDisabled;
    inspection = {{"ratio", History.InspectionRatio},
                  {"distance", disabled ? nlohmann::ordered_json()
                                        : nlohmann::ordered_json(History.InspectionDistance)},
                  {"disabled", disabled}};
  }
  return {{"port", Port},
          {"release", History.Release},
          {"configured", History.Configured},
          {"first_pc", first},
          {"newest_first", History.NewestFirst},
          {"changes", changes},
          {"next_inspection", inspection}};
}

std::string HistoryText(const THistory& History) {
  std::string text;
  if (History.Configured)
    text += FormatMessage(Tr("first configured by PC %s on %s"),
                          {History.FirstCode, History.FirstTime}) +
            "\n";
  else
    text += Tr("this ECU has never been configured by a PC") + "\n";
  if (History.Changes.empty()) {
    text += Tr("no changes recorded") + "\n";
  } else {
    text += (History.NewestFirst ? Tr("last changes, newest first:")
                                 : Tr("last changes, in the order the ECU keeps them:")) +
            "\n";
    for (const THistoryEntry& entry : History.Changes)
      text += "  " + entry.Time + "  " + entry.Code + "\n";
  }
  // Three cases: no inspection data names the release, a disabled distance prints off with the
  // ratio, otherwise the distance and ratio print.
  if (!History.HasInspection)
    text += FormatMessage(Tr("next inspection: not kept by release %s (from release B on)"),
                          {History.Release}) +
            "\n";
  else if (History.InspectionDistance == kInspectionDisabled)
    text += FormatMessage(Tr("next inspection: off, time/distance ratio %s"),
                          {std::to_string(History.InspectionRatio)}) +
            "\n";
  else
    text += FormatMessage(Tr("next inspection in %s km, time/distance ratio %s"),
                          {std::to_string(History.InspectionDistance),
                           std::to_string(History.InspectionRatio)}) +
            "\n";
  return text;
}

nlohmann::ordered_json ActionJson(const TActionReport& Report) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const TActionChange& change : Report.Result.Changes)
    changes.push_back({{"name", change.Name},
                       {"old", TextOrNull(change.Old)},
                       {"new", change.New},
                       {"read_back", TextOrNull(change.ReadBack)}});
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [name, value] : Report.Result.Values) values[name] = value;
  // Report.Action must not be null; its code prints as a number, and changes_device is true for
  // any action that does more than read.
  return {{"port", Report.Port},
          {"action", std::string(Report.Action->Name)},
          {"code", static_cast<int>(Report.Action->Code)},
          {"changes_device", !Report.Action->ReadsOnly},
          {"confirmed", Report.Confirmed},
          {"done", Report.Done},
          {"changes", changes},
          {"values", values}};
}

std::string ChangeLines(const std::vector<TActionChange>& Changes) {
  std::string text;
  for (const TActionChange& change : Changes)
    text += "  " + change.Name + ": " + change.Old.value_or("?") + " -> " + change.New + "\n";
  return text;
}

std::string ActionText(const TActionReport& Report) {
  std::string text = std::string(Report.Action->Name) + ": " + Tr("done") + "\n";
  for (const TActionChange& change : Report.Result.Changes) {
    text += "  " + change.Name + ": " + change.Old.value_or("?") + " -> " + change.New;
    // The read-back value is shown only when the change has one.
    if (change.ReadBack)
      text += " (" + FormatMessage(Tr("reads back %s"), {*change.ReadBack}) + ")";
    text += "\n";
  }
  for (const auto& [name, value] : Report.Result.Values) text += "  " + name + " = " + value + "\n";
  return text;
}

nlohmann::ordered_json FailureJson(int Code, const std::string& Reason, const std::string& Text) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // With ordered JSON the keys come out as error, reason, exit.
  AddFailure(object, Code, Reason, Text);
  return object;
}

void AddFailure(nlohmann::ordered_json& Object, int Code, const std::string& Reason,
                const std::string& Text) {
  // Keys of the same names already in Object are overwritten, so a command's object never carries
  // two errors.
  Object["error"] = Text;
  Object["reason"] = Reason;
  Object["exit"] = Code;
}

double HalfLastDigit(const std::string& Text) {
  // The first point or comma is taken as the decimal separator, and decimals counts the digits
  // right after it up to a non-digit: "12,50 km" gives 2 and 0.005, "3." gives 0 and 0.5, as for a
  // text without one.
  const std::size_t point = Text.find_first_of(".,");
  std::size_t decimals = 0;
  if (point != std::string::npos)
    while (point + 1 + decimals < Text.size() && Text[point + 1 + decimals] >= '0' &&
           Text[point + 1 + decimals] <= '9')
      ++decimals;
  // Ten to the minus decimals is the step of the last digit shown; half of it is how far rounding
  // to that digit can move a value.
  return 0.5 * std::pow(10.0, -static_cast<double>(decimals));
}

void PrintNotTakenLine(const std::string& Name, const std::string& New,
                       const std::optional<std::string>& ReadBack) {
  // Without a read-back value the line says the ECU holds "?".
  std::cerr << "trelctl: "
            << FormatMessage(Tr("the ECU did not take %s = %s: it holds %s"),
                             {Name, New, ReadBack.value_or("?")})
            << "\n";
}

}  // namespace trel::ctl
