#pragma once

// What history and action do with the gas ECU module once a device is
// connected: the change history as the workshop reads it, and an action
// taken by name with the data the user gave, checked before anything is
// sent.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devices/gas_ecu/ChangeHistory.h"
#include "devices/gas_ecu/TrelCommands.h"

namespace trel {
class TManager;
class TModuleTrel;
}  // namespace trel

namespace trel::ctl {

// --- Change history ----------------------------------------------------------

struct THistoryEntry {
  int Entry = 0;  // position in the ECU's ring of five
  std::string Code;
  std::string Time;
};

struct THistory {
  std::string Release;
  // A PC has stamped the ECU: neither the first code nor its time is zero.
  bool Configured = false;
  std::string FirstCode, FirstTime;
  // Newest first when the ECU says which entry is newest (release B on);
  // otherwise the entries as stored.
  bool NewestFirst = false;
  std::vector<THistoryEntry> Changes;  // entries without a time stamp left out
  bool HasInspection = false;          // release B on
  int InspectionRatio = 0;
  // km; kInspectionDisabled when the reminder is off.
  int InspectionDistance = 0;
};

// The history as the module's device state holds it after GetChangesList.
THistory HistoryOf(TModuleTrel& Module);

// --- Actions -----------------------------------------------------------------

// The action named by the user: the table's name, or the name without its
// "doACT_APP_" prefix, in any case. Null when there is no such action.
const TTrelAction* FindActionByName(const std::string& Name);
// The names without the prefix, for help and refusals.
std::string ActionNameList();

// The action data as typed on the command line, by option name ("--code").
using TActionArgs = std::map<std::string, std::string>;

// The options each data kind takes; the first ones listed are required
// unless the kind says otherwise (NextInspection takes either or both).
struct TActionOption {
  const char* Name;
  const char* Value;  // the value's name in help ("N"), null for a flag
  const char* Help;   // marked, translated when shown
};
const std::vector<TActionOption>& ActionOptions();

// What the action sends, taken from the user's options and checked.
struct TActionInput {
  std::optional<std::int16_t> LockCode;
  std::optional<std::uint8_t> Mask;  // cylinders, emulators, markers, valve
  std::optional<std::uint16_t> Rpm;
  std::optional<int> InspectionRatio;
  std::optional<int> InspectionDistance;
  std::optional<double> Offset, MinTime;  // ms
  bool AllCylinders = false, Mazda = false;
};

// Reads Args for Action; an error text (for exit 2) when an option is
// missing, out of range or not taken by the action.
// "1,3,4" or "all" (--cylinders): cylinders 1..8 as bits 0..7; a usage
// problem, or empty.
std::string ReadCylindersOption(const std::string& Text, std::uint8_t& Mask);

std::string ParseActionInput(const TTrelAction& Action, const TActionArgs& Args,
                             TActionInput& Input);

// One value the action changes: its name, what the ECU held before when it
// can be read, what is sent, and what the ECU holds afterwards when it can be
// read back.
struct TActionChange {
  std::string Name;
  std::optional<std::string> Old;
  std::string New;
  std::optional<std::string> ReadBack;
};

struct TActionResult {
  std::vector<TActionChange> Changes;
  // Values the answer carries (or that were read back), by name.
  std::vector<std::pair<std::string, std::string>> Values;
};

// Failure of a step that talks to the ECU: the device refused, or its answer
// could not be read. Reason is the stable name for scripts.
struct TActionFailure {
  std::string Reason;
  std::string Text;
};

class TActionRunner {
 public:
  TActionRunner(TManager& Manager, TModuleTrel& Module, const TTrelAction& Action,
                TActionInput Input);

  // Reads what the action is going to change, where the ECU can tell, and
  // lists the changes for the question.
  std::optional<TActionFailure> Prepare();
  const std::vector<TActionChange>& Changes() const { return FResult.Changes; }
  // Sends the action and reads back what it changed.
  std::optional<TActionFailure> Run();
  const TActionResult& Result() const { return FResult; }

 private:
  // Runs one exchange; a failure when it failed or left a session error.
  std::optional<TActionFailure> Exchange(const std::function<bool()>& Step,
                                         const std::string& Failed);
  void SetInputs();
  void CollectValues();

  TManager& FManager;
  TModuleTrel& FModule;
  const TTrelAction& FAction;
  TActionInput FInput;
  TActionResult FResult;
};

}  // namespace trel::ctl
