/*
 * Runs obd autoclear: show, on, off, reset and set. RunOBDAutoClear checks the words before
 * connecting; inside WithOBDClient it then checks the client's release gate and reads its
 * readings, settings and extended readings through ReadAutoClear, so each subcommand works from
 * fresh state. On, off and set confirm, change the user-interface state, write the settings
 * section and read it back in WriteSettings. Reset confirms, runs a device action instead and
 * reads the counters back. A read-back that differs from what was asked fails with the not-taken
 * exit code.
 */
#include "OBDAutoClearCommand.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "OBD.h"
#include "OBDCodes.h"
#include "Output.h"
#include "app/i18n/Translator.h"
#include "app/pages/OBDAutoClear.h"
#include "devices/TextFormat.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDJobTexts.h"
#include "devices/obd/OBDLayouts.h"
#include "devices/obd/OBDTroubleCode.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// The user table is ten consecutive state variables from ovOBDACEUserTable; its clear counters
// from ovOBDACEcntUserTable follow the same layout.
constexpr int kTableSize = 10;
// The client takes the reset at once; its next answer shows it.
constexpr std::chrono::milliseconds kAfterReset{50};

using TTable = std::vector<std::uint16_t>;

// Only the low 16 bits of Word choose the code text.
std::string CodeOf(int Word) { return OBDTroubleCodeText(static_cast<std::uint16_t>(Word)); }

// A zero word is an empty entry; ShowJson and TableText skip such entries.
TTable UserTable(const TUIStateOBD& State) {
  TTable table;
  for (int i = 0; i < kTableSize; ++i)
    table.push_back(static_cast<std::uint16_t>(
        State.Var(static_cast<TOBDStateVar>(ovOBDACEUserTable + i)).IntValue()));
  return table;
}

// Index counts variables from First in the state's enumeration; callers keep it below the table's
// size (10 for the user table's counters, 7 for the saved table).
int Counter(const TUIStateOBD& State, TOBDStateVar First, int Index) {
  return State.Var(static_cast<TOBDStateVar>(First + Index)).IntValue();
}

// The three reads run in this order; the result is empty when every step succeeded, else the error
// text callers fail with.
std::string ReadAutoClear(TManager& Manager, TModuleOBD& Module) {
  return RunDeviceSteps(
      Manager, Tr("the OBD client's Auto-Clear state could not be read"),
      {[&] { return Module.GetReadings(); }, [&] { return Module.ReadConfig({snOBDSettings}); },
       [&] { return Module.GetExtdReadings(); }});
}

// --- show ----------------------------------------------------------------------------

json ShowJson(const TUIStateOBD& State, const TOBDCodeTexts& Texts, const std::string& Port) {
  // Entries keep their 1-based place in the table, so with codes in entries 1 and 3 the report has
  // entries 1 and 3 and no entry 2.
  json codes = json::array();
  const TTable table = UserTable(State);
  for (int i = 0; i < kTableSize; ++i) {
    if (table[i] == 0) continue;
    const std::string code = CodeOf(table[i]);
    codes.push_back({{"entry", i + 1},
                     {"code", code},
                     {"description", Texts.Description(code)},
                     {"cleared", Counter(State, ovOBDACEcntUserTable, i)}});
  }
  // The saved table is seven code words with a count each; zero words are left out.
  json saved = json::array();
  for (int i = 0; i < 7; ++i)
    if (const int word = Counter(State, ovOBDACEsaveTable, i); word != 0)
      saved.push_back({{"code", CodeOf(word)}, {"count", Counter(State, ovOBDACEcntSaveTable, i)}});
  const int flags = State.Var(ovOBDAutoClrErrsFlags).IntValue();
  const int protocolError = State.Var(ovOBDerrorProtocolCode).IntValue();
  // The job texts give "-----" when there is nothing to tell; it becomes JSON null, which ShowText
  // then skips.
  const auto orNull = [](const std::string& Text) { return Text == "-----" ? json() : json(Text); };
  return {{"port", Port},
          {"enabled", State.Var(ovOBDAutoClearErrorsType).IntValue() != 0},
          {"maximum", State.Var(ovConstOBDACEUserTableMaxIdx).IntValue()},
          {"codes", codes},
          {"state", State.Var(ovOBDAutoClearErrorsState).Formatted()},
          {"cleared", State.Var(ovOBDAutoClearErrorsCountOK).IntValue()},
          {"errors", State.Var(ovOBDAutoClearErrorsCountERR).IntValue()},
          {"flags", flags},
          {"notice", orNull(TOBDJobTexts::AutoClearNotice(true, flags))},
          {"warning", orNull(TOBDJobTexts::AutoClearWarning(true, flags, protocolError))},
          {"saved", saved}};
}

// The terminal text is built from the JSON report, so both outputs show the same values; each code
// line reads "  [cleared] CODE description".
std::string ShowText(const json& R) {
  std::string text = Tr("Auto-Clear") + ": " + (R["enabled"] ? Tr("on") : Tr("off")) + "\n";
  text += Tr("Selected codes:") + (R["codes"].empty() ? " " + Tr("none") : "") + "\n";
  for (const json& code : R["codes"]) {
    const std::string description = code["description"];
    text += StrFormat("  [%d] ", code["cleared"].get<int>()) + code["code"].get<std::string>() +
            (description.empty() ? "" : " " + description) + "\n";
  }
  text += Tr("Auto-Clear status") + ": " + R["state"].get<std::string>() + "\n";
  text += Tr("Cleared") + ": " + std::to_string(R["cleared"].get<int>()) + "\n";
  text += Tr("Errors") + ": " + std::to_string(R["errors"].get<int>()) + "\n";
  for (const char* key : {"notice", "warning"})
    if (!R[key].is_null()) text += R[key].get<std::string>() + "\n";
  return text;
}

// --- Changing the settings -------------------------------------------------------------

// The codes given, as words in the order given; a usage failure's text for
// one that is no code, is not offered, is given twice, or one too many.
std::string ParseCodes(const std::vector<std::string>& Words, const TTable& Allowed, int Maximum,
                       TTable& Codes) {
  // Each word is checked in order: is it a code, is it allowed, was it already given; the first
  // failure stops the parse.
  for (const std::string& word : Words) {
    // The fitter may type the code in lower case at the command line.
    const std::uint16_t code = EncodeOBDTroubleCodes(UpperAscii(word));
    // A zero encoding means the text could not be read as a code.
    if (code == 0)
      return FormatMessage(Tr("'%s' is no trouble code (a letter P, C, B or U and four hex "
                              "digits, the first 0..3)"),
                           {word});
    if (std::find(Allowed.begin(), Allowed.end(), code) == Allowed.end())
      return FormatMessage(Tr("%s is not among the codes Auto-Clear may clear"), {CodeOf(code)});
    if (std::find(Codes.begin(), Codes.end(), code) != Codes.end())
      return FormatMessage(Tr("%s is given twice"), {CodeOf(code)});
    Codes.push_back(code);
  }
  // The count is checked only after every word passed, so a bad code is reported before "too
  // many". Maximum arrives clamped to 0..10; with 0 any code given fails here.
  if (static_cast<int>(Codes.size()) > Maximum)
    return FormatMessage(Tr("at most %s codes may be selected"), {std::to_string(Maximum)});
  return {};
}

// Gives the nonzero codes separated by spaces, or the translated "none" for an all-zero table.
std::string TableText(const TTable& Table) {
  std::string text;
  for (std::uint16_t code : Table)
    if (code != 0) text += (text.empty() ? "" : " ") + CodeOf(code);
  return text.empty() ? Tr("none") : text;
}

// Writes the settings with the user's change applied, reads them back and
// tells whether the client holds them.
int WriteSettings(const TOptions& Options, TManager& Manager, TModuleOBD& Module,
                  IUserInterface& UI, const std::string& Lines,
                  const std::function<void(TUIStateOBD&)>& Change,
                  const std::function<bool(const TUIStateOBD&)>& Taken) {
  // Confirmation comes first, so a refusal leaves both the client and the user-interface state as
  // they were.
  if (!ConfirmChange(Manager, UI, Tr("Write the Auto-Clear settings to the OBD client?"), Lines))
    return Fail(Options, kExitNotConfirmed, "not-confirmed",
                Tr("nothing was written: not confirmed (--yes writes it)"));
  // The whole settings section is written, so settings not changed by Change go back with the
  // values ReadAutoClear just read.
  Change(Module.UIStateOBD());
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the OBD client did not take the settings"),
                         {[&] { return Module.WriteConfig({snOBDSettings}); },
                          [&] { return Module.ReadConfig({snOBDSettings}); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  // Taken judges the state the read-back left, which replaced what Change put there.
  if (!Taken(Module.UIStateOBD()))
    return Fail(Options, kExitDifference, "not-taken",
                Tr("the OBD client reports other settings than were written"));
  if (Options.Json)
    std::cout << json{{"port", Manager.Port().ComDevice()}, {"written", true}}.dump(2, ' ', false,
                                                                                    kInvalidUtf8)
              << "\n";
  else
    std::cout << Tr("written and read back") << "\n";
  return kExitDone;
}

int SetCodes(const TOptions& Options, TManager& Manager, TModuleOBD& Module, IUserInterface& UI,
             const std::vector<std::string>& Words) {
  TUIStateOBD& state = Module.UIStateOBD();
  TTable codes;
  // The client's own maximum, clamped to 0..kTableSize so the parse never allows more than the ten
  // entries the table holds.
  const int maximum = std::clamp(state.Var(ovConstOBDACEUserTableMaxIdx).IntValue(), 0, kTableSize);
  if (const std::string problem =
          ParseCodes(Words, OBDAutoClearAllowedCodes(LoadOBDCodeTexts(Options)), maximum, codes);
      !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  // The given codes followed by zeros up to ten entries: "set P0420 P0300" gives those two and
  // eight empty entries, so every old entry not named is emptied.
  TTable wanted = codes;
  wanted.resize(kTableSize, 0);
  // The confirmation's line, the table as read "->" the table wanted.
  const std::string lines = "  " + TableText(UserTable(state)) + " -> " + TableText(wanted) + "\n";
  return WriteSettings(
      Options, Manager, Module, UI, lines,
      [&wanted](TUIStateOBD& State) {
        // All ten entries are set, zeros included.
        for (int i = 0; i < kTableSize; ++i)
          State.Var(static_cast<TOBDStateVar>(ovOBDACEUserTable + i)).SetIntValue(wanted[i]);
      },
      [&wanted](const TUIStateOBD& State) { return UserTable(State) == wanted; });
}

int SetSwitch(const TOptions& Options, TManager& Manager, TModuleOBD& Module, IUserInterface& UI,
              bool On) {
  // Any nonzero type counts as on, as in ShowJson's "enabled".
  const int before = Module.UIStateOBD().Var(ovOBDAutoClearErrorsType).IntValue();
  const std::string lines = "  " + Tr("Auto-Clear") + ": " + (before ? Tr("on") : Tr("off")) +
                            " -> " + (On ? Tr("on") : Tr("off")) + "\n";
  return WriteSettings(
      Options, Manager, Module, UI, lines,
      [On](TUIStateOBD& State) { State.Var(ovOBDAutoClearErrorsType).SetIntValue(On ? 1 : 0); },
      [On](const TUIStateOBD& State) {
        // Compared as on or off, so a client reporting a nonzero type other than 1 still counts as
        // having taken "on".
        return (State.Var(ovOBDAutoClearErrorsType).IntValue() != 0) == On;
      });
}

int Reset(const TOptions& Options, TManager& Manager, TModuleOBD& Module, IUserInterface& UI) {
  const TUIStateOBD& state = Module.UIStateOBD();
  const std::string lines = "  " + Tr("Cleared") + ": " +
                            std::to_string(state.Var(ovOBDAutoClearErrorsCountOK).IntValue()) +
                            " -> 0\n  " + Tr("Errors") + ": " +
                            std::to_string(state.Var(ovOBDAutoClearErrorsCountERR).IntValue()) +
                            " -> 0\n";
  // Reset goes through a device action, not the settings section, so it needs its own confirmation
  // and read-back.
  if (!ConfirmChange(Manager, UI, Tr("Clear saved OBD trouble codes and all counters?"), lines))
    return Fail(Options, kExitNotConfirmed, "not-confirmed",
                Tr("nothing was cleared: not confirmed (--yes clears them)"));
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the OBD client refused the reset"),
                         {[&] { return Module.DoAction(doACT_OBD_ACE_ClearCodesAndCounters); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  // A short pause so the client has applied the reset before its counters are read back.
  std::this_thread::sleep_for(kAfterReset);
  if (const std::string problem = ReadAutoClear(Manager, Module); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "read-back", problem);
  // Only the two counters are checked after the reset; the saved codes are not compared.
  if (state.Var(ovOBDAutoClearErrorsCountOK).IntValue() != 0 ||
      state.Var(ovOBDAutoClearErrorsCountERR).IntValue() != 0)
    return Fail(Options, kExitDifference, "not-taken",
                Tr("the OBD client still reports its counters after the reset"));
  if (Options.Json)
    std::cout << json{{"port", Manager.Port().ComDevice()}, {"reset", true}}.dump(2, ' ', false,
                                                                                  kInvalidUtf8)
              << "\n";
  else
    std::cout << Tr("the saved codes and counters were cleared") << "\n";
  return kExitDone;
}

std::string AutoClearUsage() {
  return Tr("obd autoclear needs what to do: show, on, off, reset or set CODE...");
}

}  // namespace

int RunOBDAutoClear(const TOptions& Options, const std::vector<std::string>& Words) {
  const std::string what = Words.empty() ? std::string() : Words.front();
  const std::vector<std::string> rest(Words.begin() + (Words.empty() ? 0 : 1), Words.end());
  const bool known =
      what == "show" || what == "on" || what == "off" || what == "reset" || what == "set";
  // Words are checked before connecting: set needs at least one code, and the other subcommands
  // take none.
  if (!known || (what != "set" && !rest.empty()) || (what == "set" && rest.empty()))
    return Fail(Options, kExitUsage, "usage", AutoClearUsage());
  return WithOBDClient(
      Options, "autoclear", [&](TManager& manager, TModuleOBD& obd, IUserInterface& ui) {
        std::string warning;
        // On refusal warning holds the release that brings Auto-Clear; nothing is read or written
        // then.
        if (!obd.CheckMinReleaseTrelandAdapterWarning(OBDTrelLetter(kOBDGateAutoClear),
                                                      kOBDGateAutoClear, warning))
          return Fail(Options, kExitDeviceRefused, "not-supported",
                      Tr("Auto-Clear") + ": " + Tr("Available from version:") + warning);
        // Show reads its report from this state, set builds its before-line from it and reset its
        // counts.
        if (const std::string problem = ReadAutoClear(manager, obd); !problem.empty())
          return Fail(Options, kExitDeviceRefused, "device-error", problem);
        if (what == "show") {
          const json report =
              ShowJson(obd.UIStateOBD(), LoadOBDCodeTexts(Options), manager.Port().ComDevice());
          std::cout << (Options.Json ? report.dump(2, ' ', false, kInvalidUtf8) + "\n"
                                     : ShowText(report));
          return kExitDone;
        }
        if (what == "set") return SetCodes(Options, manager, obd, ui, rest);
        if (what == "reset") return Reset(Options, manager, obd, ui);
        // Only "on" and "off" reach this line, since the check above refused every other word.
        return SetSwitch(Options, manager, obd, ui, what == "on");
      });
}

}  // namespace trel::ctl
