#pragma once

// The tool's printed forms: JSON for scripts, plain lines for people.

#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "app/core/IdentifyReport.h"

namespace trel::ctl {

// JSON goes out whatever a file or a device gave: a byte that is no UTF-8
// (a file of an older program in its code page) is printed as U+FFFD, never
// a failure of the output. Every dump of the tool passes it.
inline constexpr auto kInvalidUtf8 = nlohmann::json::error_handler_t::replace;

struct TPortEntry {
  std::string Path;
  std::string Name;
};

nlohmann::ordered_json PortsJson(const std::vector<TPortEntry>& Ports);
std::string PortsText(const std::vector<TPortEntry>& Ports);

// The full information line of each module that reported its identity, by
// module name.
using TFullInfoLines = std::map<std::string, std::string>;

// {"port", "mode", "modules": [{"name", "compatible", "identity_unknown",
// "firmware", "bootloader", "serial", "info": {suffix: value}, "full_info"}],
// "session_errors": [text]}; "full_info" is empty when the identity is unknown.
nlohmann::ordered_json IdentifyJson(const TIdentifyReport& Report,
                                    const TFullInfoLines& FullInfo = {});
std::string IdentifyText(const TIdentifyReport& Report, const TFullInfoLines& FullInfo = {});

// {"port", "release", "configured", "first_pc": {"code", "time"} | null,
// "newest_first", "changes": [{"entry", "code", "time"}],
// "next_inspection": {"ratio", "distance", "disabled"} | null}
nlohmann::ordered_json HistoryJson(const std::string& Port, const THistory& History);
std::string HistoryText(const THistory& History);

struct TActionReport {
  std::string Port;
  const TTrelAction* Action = nullptr;
  bool Confirmed = false;  // asked and answered Yes, or an action that only reads
  bool Done = false;       // sent, and the ECU carried it out
  TActionResult Result;
};

// {"port", "action", "code", "changes_device", "confirmed", "done",
// "changes": [{"name", "old" | null, "new", "read_back" | null}],
// "values": {name: value}}
nlohmann::ordered_json ActionJson(const TActionReport& Report);
std::string ActionText(const TActionReport& Report);
// "  name: old -> new" lines of the question before a change.
std::string ChangeLines(const std::vector<TActionChange>& Changes);

// What every failure prints with --json: {"error": text, "reason": stable
// name, "exit": code}. A command that has data to show adds the three keys
// to its own object instead.
// Half a unit of the last digit Text shows ("1.25": 0.005, "4": 0.5): how far
// a value stored in finer steps than shown may come back from the text.
double HalfLastDigit(const std::string& Text);

// One "trelctl: the ECU did not take NAME = NEW: it holds ..." line on stderr.
void PrintNotTakenLine(const std::string& Name, const std::string& New,
                       const std::optional<std::string>& ReadBack);
// The line for each change whose read-back differs from what was sent.
template <class TChanges>
void PrintNotTaken(const TChanges& Changes) {
  for (const auto& change : Changes)
    if (!change.Taken) PrintNotTakenLine(change.Name, change.New, change.ReadBack);
}

nlohmann::ordered_json FailureJson(int Code, const std::string& Reason, const std::string& Text);
void AddFailure(nlohmann::ordered_json& Object, int Code, const std::string& Reason,
                const std::string& Text);

}  // namespace trel::ctl
