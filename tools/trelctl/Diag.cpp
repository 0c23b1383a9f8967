/*
 * Runs the diag command against the gas ECU. It shows the stored diagnostic errors with their
 * freeze frames, clears them, or shows and sets the reaction each error group triggers. Every
 * branch runs inside WithGasEcu and starts with ReadDiagnostics, so the module's user-interface
 * state holds fresh readings, configuration, error records and freeze frames before any list is
 * built. The two changing commands pass RefuseChange, ask through ConfirmChange, send, then read
 * again and compare. They return distinct reason names (not-confirmed, device-error, read-back,
 * not-taken) with the exit code. With Options.Json each command prints one JSON report instead of
 * text.
 */
#include "Diag.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "Output.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/DiagnosticErrors.h"
#include "devices/gas_ecu/DiagnosticReactions.h"
#include "model/SectionName.h"
#include "model/Variable.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// The ECU takes a moment to settle its error records after clearing.
constexpr std::chrono::milliseconds kAfterClear{100};

// The readings (engine hours, the lock), the configuration (the HEMI
// option), the error records and the freeze frames.
std::string ReadDiagnostics(TManager& Manager, TModuleTrel& Module) {
  // Returns the problem text from RunDeviceSteps. Every caller treats an empty text as all four
  // reads having gone through, and anything else as a device error.
  return RunDeviceSteps(
      Manager, Tr("the diagnostic errors could not be read"),
      {[&] { return Module.GetReadings(); },
       [&] { return Module.ReadConfiguration(kTrelConfigurationSections); },
       [&] { return Module.ReadActualEepromErrors(); }, [&] { return Module.GetFreezeFrames(); }});
}

bool Locked(TModuleTrel& Module) {
  // Read from the user-interface state, so it reflects the last ReadDiagnostics. Any non-zero
  // value counts as locked.
  return Module.UIStateTrel().UIVar(tuRealDeviceIsLocked).IntValue() != 0;
}

// A command that changes the ECU's errors needs it unlocked and not busy
// with the injectors test; the exit code of a refusal, or nothing.
std::optional<int> RefuseChange(const TOptions& Options, TModuleTrel& Module) {
  // The lock is checked first, so a locked ECU that is also running the injectors test is reported
  // as locked.
  if (Locked(Module))
    return Fail(Options, kExitDeviceRefused, "locked",
                Tr("the gas ECU is locked: unlock it first (action unLockDevice)"));
  if (Module.WorkTypeGasInjsEfficiencyTestActive())
    return Fail(Options, kExitDeviceRefused, "injectors-test",
                Tr("the gas injectors test is running: wait for its end or stop it first"));
  return std::nullopt;
}

// Builds one object per row, in list order. id is empty when FindDiagnosticError knows no entry
// for the number. hours_since_last is null when absent, and freeze_frame is null when the index is
// negative. The frame index stays 0-based here, unlike in the text output.
json ErrorsJson(const TDiagnosticErrorList& List) {
  json errors = json::array();
  for (const TDiagnosticErrorRow& row : List.Rows) {
    const TDiagnosticErrorInfo* info = FindDiagnosticError(row.Number);
    errors.push_back({{"number", row.Number},
                      {"code", row.Code},
                      {"id", info ? info->Id : ""},
                      {"description", row.Description},
                      {"flash_code", row.FlashCode},
                      {"count", row.Count},
                      {"hours_since_last", row.HoursSinceLast ? json(*row.HoursSinceLast) : json()},
                      {"last_time", row.LastTime},
                      {"present", row.Present},
                      {"freeze_frame", row.FreezeFrame >= 0 ? json(row.FreezeFrame) : json()},
                      {"action", row.Action},
                      {"action_text", row.ActionText}});
  }
  return errors;
}

// The frames that hold an error, with their lines.
json FramesJson(TModuleTrel& Module) {
  json frames = json::array();
  const TUIStateTrel& state = Module.UIStateTrel();
  // Walks every frame slot. A frame whose error code field is 0 holds nothing and is left out.
  // Frame numbers stay 0-based.
  for (int frame = 0; frame < kFreezeFrameCount; ++frame) {
    const int error = FreezeFrameField(state, frame, ffErrorCode).IntValue();
    if (error == 0) continue;
    json lines = json::array();
    for (const TFreezeFrameLine& line : FreezeFrameLines(state, frame))
      lines.push_back({{"key", line.Key}, {"label", line.Label}, {"value", line.Value}});
    frames.push_back({{"frame", frame}, {"error", error}, {"lines", lines}});
  }
  return frames;
}

std::string ErrorsText(const TDiagnosticErrorList& List, TModuleTrel& Module) {
  // With no rows only the no-errors line is printed, so neither the reducer warning nor any freeze
  // frame can appear.
  if (List.Rows.empty()) return Tr(kNoRegisteredErrorsText) + "\n";
  std::string text;
  for (const TDiagnosticErrorRow& row : List.Rows) {
    // The present and freeze-frame parts are empty strings when they do not apply, so the line
    // reads on without them. Frame numbers are shown from 1.
    text += FormatMessage(
                Tr("%s  %s  %s: count %s, last %s ago%s%s, reaction: %s"),
                {row.Code, row.FlashCode, row.Description, std::to_string(row.Count), row.LastTime,
                 row.Present ? Tr(", present now") : std::string(),
                 row.FreezeFrame >= 0
                     ? FormatMessage(Tr(", freeze frame %s"), {std::to_string(row.FreezeFrame + 1)})
                     : std::string(),
                 row.ActionText}) +
            "\n";
  }
  if (List.ReducerTemperatureWarning) text += Tr(kReducerTemperatureWarningText) + "\n";
  const TUIStateTrel& state = Module.UIStateTrel();
  for (const TDiagnosticErrorRow& row : List.Rows) {
    // Rows with a negative frame index have no frame to print.
    if (row.FreezeFrame < 0) continue;
    // Each frame once, under the first error it was found for.
    if (FindFreezeFrame(state, row.Number) != row.FreezeFrame) continue;
    text +=
        "\n" + FormatMessage(Tr("Freeze frame %s:"), {std::to_string(row.FreezeFrame + 1)}) + "\n";
    for (const TFreezeFrameLine& line : FreezeFrameLines(state, row.FreezeFrame))
      text += "  " + line.Label + ": " + line.Value + "\n";
  }
  return text;
}

// Reads first, builds the list from the fresh state, then prints the JSON report or the text. The
// dump indents by two and passes kInvalidUtf8 as the handler for bytes that are not valid UTF-8.
int ShowErrors(const TOptions& Options, TManager& Manager, TModuleTrel& Module) {
  if (const std::string problem = ReadDiagnostics(Manager, Module); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  const TDiagnosticErrorList list = BuildDiagnosticErrorList(Module.UIStateTrel());
  if (Options.Json)
    std::cout << json{{"port", Manager.Port().ComDevice()},
                      {"release", ReleaseOf(Module)},
                      {"errors", ErrorsJson(list)},
                      {"reducer_temperature_warning", list.ReducerTemperatureWarning},
                      {"freeze_frames", FramesJson(Module)}}
                     .dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << ErrorsText(list, Module);
  return kExitDone;
}

int ClearErrors(const TOptions& Options, TManager& Manager, TModuleTrel& Module,
                IUserInterface& UI) {
  // The read comes before RefuseChange because the lock flag and test state come from it.
  if (const std::string problem = ReadDiagnostics(Manager, Module); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  if (const std::optional<int> refused = RefuseChange(Options, Module)) return *refused;
  // The before list is taken ahead of any sending, so every report can show what was there to
  // clear.
  const TDiagnosticErrorList before = BuildDiagnosticErrorList(Module.UIStateTrel());
  std::string lines;
  for (const TDiagnosticErrorRow& row : before.Rows)
    lines += "  " + row.Code + " " + row.Description + "\n";
  // Each report uses the best list known. That is before while nothing was cleared or the
  // read-back failed, and the fresh list once it has been read.
  auto report = [&](bool Cleared, const TDiagnosticErrorList& After) {
    return json{{"port", Manager.Port().ComDevice()},
                {"release", ReleaseOf(Module)},
                {"cleared", Cleared},
                {"before", ErrorsJson(before)},
                {"after", ErrorsJson(After)}};
  };
  if (!ConfirmChange(Manager, UI, Tr("Clear diagnostic codes?"), lines))
    return FailWith(Options, report(false, before), kExitNotConfirmed, "not-confirmed",
                    Tr("the errors were not cleared: not confirmed (--yes clears them)"));
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the errors could not be cleared"),
                         {[&] { return Module.DoAction(doACT_APP_clearAllErrors); }});
      !problem.empty())
    return FailWith(Options, report(false, before), kExitDeviceRefused, "device-error", problem);
  std::this_thread::sleep_for(kAfterClear);
  if (const std::string problem = ReadDiagnostics(Manager, Module); !problem.empty())
    return FailWith(Options, report(true, before), kExitDeviceRefused, "read-back",
                    FormatMessage(Tr("cleared, but not read back: %s"), {problem}));
  const TDiagnosticErrorList after = BuildDiagnosticErrorList(Module.UIStateTrel());
  // Any row still present fails the command, and the message gives how many rows remain.
  if (!after.Rows.empty())
    return FailWith(Options, report(true, after), kExitDeviceRefused, "not-taken",
                    FormatMessage(Tr("the ECU still holds %s errors after clearing"),
                                  {std::to_string(after.Rows.size())}));
  if (Options.Json)
    std::cout << report(true, after).dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << FormatMessage(Tr("%s errors cleared"), {std::to_string(before.Rows.size())})
              << "\n";
  return kExitDone;
}

// --- Reactions --------------------------------------------------------------------

std::string GroupDescription(const TReactionGroup& Group) {
  // A group of one error is described by that error's text. Among groups of several errors, the
  // one starting at error 1 is the petrol injectors group, and any other is the gas injectors
  // group.
  if (Group.First == Group.Last) return DiagnosticErrorText(Group.First);
  return Group.First == 1 ? Tr("Petrol injectors - no signal") : Tr("Gas injectors - malfunction");
}

std::string ItemsText(TReactionList List) {
  std::string text;
  const std::vector<std::string> items = ReactionItems(List);
  // Pairs each item with the action number ReactionActionOf gives for its index, written as
  // "number text" and joined by commas.
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (text.empty() ? "" : ", ") +
            std::to_string(ReactionActionOf(List, static_cast<int>(i))) + " " + items[i];
  return text;
}

std::string CurrentText(const TUIStateTrel& State, const TReactionGroup& Group) {
  // item is negative when the stored action matches no item of the group; the raw action number is
  // shown then.
  const int item = ReactionGroupItem(State, Group);
  const int action = DiagnosticErrorField(State, Group.First, eeAction).IntValue();
  if (item < 0) return std::to_string(action);
  return ReactionItems(Group.List)[static_cast<std::size_t>(item)];
}

// Gives one object per group: its caption, description, current action and text, every choice, and
// whether the group is disabled.
json ReactionsJson(const TUIStateTrel& State) {
  json groups = json::array();
  for (const TReactionGroup& group : ReactionGroups()) {
    json choices = json::array();
    const std::vector<std::string> items = ReactionItems(group.List);
    for (std::size_t i = 0; i < items.size(); ++i)
      choices.push_back(
          {{"action", ReactionActionOf(group.List, static_cast<int>(i))}, {"text", items[i]}});
    groups.push_back({{"errors", ReactionGroupCaption(group)},
                      {"description", GroupDescription(group)},
                      {"action", DiagnosticErrorField(State, group.First, eeAction).IntValue()},
                      {"text", CurrentText(State, group)},
                      {"choices", choices},
                      {"disabled", ReactionGroupDisabled(State, group)}});
  }
  return groups;
}

std::string ReactionsText(const TUIStateTrel& State) {
  std::string text;
  for (const TReactionGroup& group : ReactionGroups()) {
    text += ReactionGroupCaption(group) + "  " + GroupDescription(group) + ": " +
            CurrentText(State, group) + "  (" + ItemsText(group.List) + ")";
    // Disabled groups carry the HEMI hint, the same text ApplyReaction refuses them with.
    if (ReactionGroupDisabled(State, group)) text += "  " + Tr(kHemiReactionHint);
    text += "\n";
  }
  return text;
}

// "E5", "e005", "5" -> 5; 0 when not an error number.
int ErrorNumberOf(std::string Name) {
  // A leading E in either case is dropped. At most three digits are allowed, which keeps stoi in
  // range, and the number must fall in 1..kDiagnosticErrorCount. Example: "e005" becomes "005" and
  // gives 5, while "E1234" and "E" give 0.
  if (!Name.empty() && (Name[0] == 'E' || Name[0] == 'e')) Name.erase(0, 1);
  if (Name.empty() || Name.size() > 3 ||
      !std::all_of(Name.begin(), Name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const int number = std::stoi(Name);
  return number >= 1 && number <= kDiagnosticErrorCount ? number : 0;
}

// "none", "petrol", "auto-return" or the action's number.
std::optional<int> ActionOfWord(const std::string& Word) {
  static const std::pair<const char*, int> words[] = {
      {"none", 0}, {"petrol", 1}, {"auto-return", 2}};
  for (const auto& [name, action] : words)
    if (Word == name) return action;
  // Otherwise a single digit is taken as the action number directly: "7" gives 7, and "12" gives
  // nothing. Whether the group offers that action is checked by the caller.
  if (Word.size() == 1 && Word[0] >= '0' && Word[0] <= '9') return Word[0] - '0';
  return std::nullopt;
}

struct TReactionChange {
  std::string Name;  // "E003"
  int Old = 0, New = 0;
  // Set only after the read-back, to true when the ECU holds New.
  bool Taken = false;
};

// Puts NAME=VALUE into the user-interface state; a usage problem, or
// nothing.
std::string ApplyReaction(TUIStateTrel& State, const std::string& Word) {
  const std::size_t equals = Word.find('=');
  // Without '=' the number is 0 and the word is refused, so the substr after equals runs only when
  // '=' was found. Example: "E023=petrol" gives error 23 and value "petrol".
  const int number = equals == std::string::npos ? 0 : ErrorNumberOf(Word.substr(0, equals));
  if (number == 0)
    return FormatMessage(Tr("'%s' is not ERROR=REACTION (ERROR E001 to E036)"), {Word});
  const TReactionGroup& group = *FindReactionGroup(number);
  const std::string value = Word.substr(equals + 1);
  const std::optional<int> action = ActionOfWord(value);
  // The action must be one the group's list offers. Otherwise item is -1 and the word is refused
  // with the list of choices.
  const int item = action ? ReactionItemOf(group.List, *action) : -1;
  if (item < 0)
    return FormatMessage(Tr("%s takes one of: %s, not '%s' (none, petrol and auto-return are "
                            "understood)"),
                         {ReactionGroupCaption(group), ItemsText(group.List), value});
  // A disabled group refuses the word with the HEMI hint and keeps its value.
  if (ReactionGroupDisabled(State, group))
    return ReactionGroupCaption(group) + ": " + Tr(kHemiReactionHint);
  // Only the user-interface state changes here; nothing reaches the ECU until SetReactions writes.
  SetReactionGroupItem(State, group, item);
  return {};
}

int SetReactions(const TOptions& Options, const std::vector<std::string>& Words, TManager& Manager,
                 TModuleTrel& Module, IUserInterface& UI) {
  // Reads and checks the lock first, records every error's action, applies all words to the state,
  // then derives the changes by comparing each error with its record. A bad word ends the command
  // before anything is sent.
  if (const std::string problem = ReadDiagnostics(Manager, Module); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  if (const std::optional<int> refused = RefuseChange(Options, Module)) return *refused;
  TUIStateTrel& state = Module.UIStateTrel();
  auto actionOf = [&](int Number) -> TVariable& {
    return DiagnosticErrorField(state, Number, eeAction);
  };
  std::vector<int> before;
  // before[n - 1] holds error n, since errors are numbered from 1.
  for (int n = 1; n <= kDiagnosticErrorCount; ++n) before.push_back(actionOf(n).IntValue());
  for (const std::string& word : Words)
    if (const std::string problem = ApplyReaction(state, word); !problem.empty())
      return Fail(Options, kExitUsage, "usage", problem);

  std::vector<TReactionChange> changes;
  std::string lines;
  // Every error whose action now differs is listed, however many words led to it. A word that sets
  // the value already held adds nothing.
  for (int n = 1; n <= kDiagnosticErrorCount; ++n) {
    const int now = actionOf(n).IntValue();
    if (now == before[static_cast<std::size_t>(n - 1)]) continue;
    changes.push_back({DiagnosticErrorCode(n), before[static_cast<std::size_t>(n - 1)], now});
    lines += "  " + DiagnosticErrorCode(n) + ": " + ErrorReactionText(changes.back().Old) + " -> " +
             ErrorReactionText(now) + "\n";
  }
  auto report = [&](bool Written) {
    json list = json::array();
    for (const TReactionChange& change : changes)
      list.push_back({{"error", change.Name},
                      {"old", change.Old},
                      {"new", change.New},
                      {"taken", change.Taken}});
    return json{{"port", Manager.Port().ComDevice()},
                {"release", ReleaseOf(Module)},
                {"written", Written},
                {"changes", list}};
  };
  // With nothing changed, the notice goes to stderr, the JSON report (written false) still goes to
  // stdout, and the exit is success.
  if (changes.empty()) {
    std::cerr << Tr("nothing to write: the ECU holds these reactions already") << "\n";
    if (Options.Json) std::cout << report(false).dump(2, ' ', false, kInvalidUtf8) << "\n";
    return kExitDone;
  }
  if (!ConfirmChange(Manager, UI,
                     FormatMessage(Tr("Write %s changed reactions to the ECU? It changes the "
                                      "device."),
                                   {std::to_string(changes.size())}),
                     lines))
    return FailWith(Options, report(false), kExitNotConfirmed, "not-confirmed",
                    Tr("the reactions were not written: not confirmed (--yes writes them)"));
  // Writes the error records, then reads them back in a separate step, so a failed write and a
  // failed read-back get different reasons.
  if (const std::string problem = RunDeviceSteps(Manager, Tr("the reactions could not be written"),
                                                 {[&] { return Module.WriteEepromErrors(); }});
      !problem.empty())
    return FailWith(Options, report(false), kExitDeviceRefused, "device-error", problem);
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the reactions could not be read back"),
                         {[&] { return Module.ReadActualEepromErrors(); }});
      !problem.empty())
    return FailWith(Options, report(true), kExitDeviceRefused, "read-back", problem);
  bool allTaken = true;
  // Compares each changed error with what the ECU now holds and prints a line for each one it did
  // not take. All changes are checked before the command fails.
  for (TReactionChange& change : changes) {
    const int number = ErrorNumberOf(change.Name);
    change.Taken = actionOf(number).IntValue() == change.New;
    if (!change.Taken) {
      allTaken = false;
      PrintNotTakenLine(change.Name, ErrorReactionText(change.New),
                        ErrorReactionText(actionOf(number).IntValue()));
    }
  }
  if (!allTaken)
    return FailWith(Options, report(true), kExitDeviceRefused, "not-taken",
                    Tr("some reactions were written but the ECU holds others"));
  // The text output repeats the change lines shown for the confirmation.
  if (Options.Json)
    std::cout << report(true).dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << lines;
  return kExitDone;
}

int Reactions(const TOptions& Options, const std::vector<std::string>& Words) {
  // Words[0] is the word reactions and Words[1] picks show or set. The rest starts at index 2,
  // clamped so that fewer words give an empty rest.
  const std::string what = Words.size() > 1 ? Words[1] : std::string();
  const std::vector<std::string> rest(Words.begin() + std::min<std::size_t>(2, Words.size()),
                                      Words.end());
  // show takes no further words, and set needs at least one ERROR=REACTION word. Anything else
  // falls through to the usage error.
  if (what == "show" && rest.empty())
    return WithGasEcu(Options, "diag", [&](TManager& manager, TModuleTrel& trel, IUserInterface&) {
      if (const std::string problem = ReadDiagnostics(manager, trel); !problem.empty())
        return Fail(Options, kExitDeviceRefused, "device-error", problem);
      if (Options.Json)
        std::cout << json{{"port", manager.Port().ComDevice()},
                          {"release", ReleaseOf(trel)},
                          {"reactions", ReactionsJson(trel.UIStateTrel())}}
                         .dump(2, ' ', false, kInvalidUtf8)
                  << "\n";
      else
        std::cout << ReactionsText(trel.UIStateTrel());
      return kExitDone;
    });
  if (what == "set" && !rest.empty())
    return WithGasEcu(Options, "diag",
                      [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
                        return SetReactions(Options, rest, manager, trel, ui);
                      });
  return Fail(Options, kExitUsage, "usage",
              Tr("diag reactions needs show, or set ERROR=REACTION... (e.g. E023=petrol)"));
}

}  // namespace

int RunDiag(const TOptions& Options) {
  const std::vector<std::string>& words = Options.DiagWords;
  // No word shows the errors, clear must stand alone, and reactions passes every word on. Any
  // other word is a usage error.
  const std::string what = words.empty() ? std::string() : words[0];
  if (what.empty())
    return WithGasEcu(Options, "diag", [&](TManager& manager, TModuleTrel& trel, IUserInterface&) {
      return ShowErrors(Options, manager, trel);
    });
  if (what == "clear" && words.size() == 1)
    return WithGasEcu(Options, "diag",
                      [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
                        return ClearErrors(Options, manager, trel, ui);
                      });
  if (what == "reactions") return Reactions(Options, words);
  return Fail(Options, kExitUsage, "usage",
              FormatMessage(Tr("unknown diag command '%s' (nothing, clear, reactions)"), {what}));
}

}  // namespace trel::ctl
