// aio set: the analog in/out unit's settings by name, with the curve rules'
// consequences shown, asked, written and read back.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "AIO.h"
#include "Names.h"
#include "Output.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/aio/AIOTexts.h"
#include "devices/aio/ModuleAIO.h"
#include "model/Formatting.h"
#include "model/VariableDescriptor.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// Read before the values are applied and read back again after a write, so every setting this
// command may change is compared with the unit.
const TSectionNames kSettingsSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};
// The fixed order in which Changes lists settings, section by section.
constexpr TSectionName kSectionOrder[] = {snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};

// The values the in/out pages offer for the settings that are codes: a
// number between is no mode the unit knows, though its byte would carry it.
struct TOffered {
  // One of the code settings and the inclusive range of values the pages offer for it.
  TAIOStateVar Variable;
  int Low, High;
};
// OutOfRange uses the first entry whose variable matches. The offsets 0..3 are inputs 1..4, so the
// offered modes grow from 1..5 up to 1..7 on input 4.
constexpr TOffered kOffered[] = {
    {AIOAt(avAnalogInputType, 0), 1, 5},
    {AIOAt(avAnalogInputType, 1), 1, 5},
    {AIOAt(avAnalogInputType, 2), 1, 6},
    {AIOAt(avAnalogInputType, 3), 1, 7},
    {avOut12vType, 1, 6},
    {avPanelLambdaInput, 1, 5},
    {avLam1EmulationType, 0, 4},
    {avLam2EmulationType, 0, 4},
    {avOut12vParam1, 30, 70},
};

bool SettingsSection(TSectionName Section) {
  return Section == snAIOSettings || Section == snAIOLam1Emulation || Section == snAIOLam2Emulation;
}

// Only int and double parameters of the three settings sections can be named on the command line
// or appear in SettingNames and Changes.
bool IsParameter(const TVariableDescriptor& Row) {
  return SettingsSection(Row.Section) &&
         (Row.Kind == vtypeIntParam || Row.Kind == vtypeDoubleParam);
}

// The descriptor's name passed through BareName; the form that is matched against, listed and
// printed in messages.
std::string BareOf(TAIOStateVar Variable) {
  return std::string(BareName(DescriptorName(kAIOStateVars[Variable])));
}

// Comma-separated in table order; it is the list shown after an unknown setting name.
std::string SettingNames() {
  std::string names;
  for (std::size_t i = 0; i < kAIOStateVars.size(); ++i)
    if (IsParameter(kAIOStateVars[i]))
      names += (names.empty() ? "" : ", ") + BareOf(static_cast<TAIOStateVar>(i));
  return names;
}

// Both sides go through BareName and Lower, so the match ignores case; the first parameter in
// table order that matches wins.
std::optional<TAIOStateVar> FindSetting(std::string_view Typed) {
  const std::string typed = Lower(BareName(Typed));
  for (std::size_t i = 0; i < kAIOStateVars.size(); ++i)
    if (IsParameter(kAIOStateVars[i]) && Lower(BareOf(static_cast<TAIOStateVar>(i))) == typed)
      return static_cast<TAIOStateVar>(i);
  return std::nullopt;
}

// A state of its own holds the variables' limits, which their encodings
// set: the values can be checked before the port is opened.
const TDevStateAIO& LimitsState() {
  // Built on the first call and kept; the state hangs off a global state of its own that no
  // connection ever fills.
  static TGlobalDevState parent;
  static const TDevStateAIO state(&parent);
  return state;
}

// Rejects empty text, trailing characters such as the x in "1.5x", infinities and NaN;
// std::from_chars also rejects a leading '+' or whitespace.
std::optional<double> ParseNumber(const std::string& Text) {
  double value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Name is the canonical bare name and Typed the raw text after '='; messages quote both as the
// fitter wrote them.
struct TAssignment {
  TAIOStateVar Variable;
  std::string Name, Typed;
  double Value = 0;
};

// The range a value must lie in: the offered values of a code, else the
// variable's own limits.
std::string OutOfRange(const TAssignment& A) {
  // For a code setting the offered range replaces the variable's limits: avOut12vParam1=75 is
  // refused as taking 30 to 70, even if its encoding could hold 75.
  for (const TOffered& offered : kOffered)
    if (offered.Variable == A.Variable) {
      if (A.Value >= offered.Low && A.Value <= offered.High) return {};
      return FormatMessage(
          Tr("%s takes a value from %s to %s, not %s"),
          {A.Name, std::to_string(offered.Low), std::to_string(offered.High), A.Typed});
    }
  // The limits come from the standalone state, so this check needs no unit.
  const TVariable& variable = LimitsState().Var(A.Variable);
  if (variable.WithinLimits(A.Value)) return {};
  return FormatMessage(
      Tr("%s takes a value from %s to %s, not %s"),
      {A.Name, FloatToText(variable.Minimum()), FloatToText(variable.Maximum()), A.Typed});
}

// NAME=VALUE words checked as far as they can be without the unit; the
// usage failure's text, or nothing.
std::string ParseAssignments(const std::vector<std::string>& Words,
                             std::vector<TAssignment>& Items) {
  // Stops at the first bad word; Items may already hold the words before it.
  if (Words.empty()) return Tr("aio set needs NAME=VALUE...");
  for (const std::string& word : Words) {
    const std::size_t equals = word.find('=');
    // Needs a non-empty name and value around the first '=': "=5", "mode=" and "mode" are refused,
    // while "a=b=c" gives the value "b=c", which then fails as a number.
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
      return FormatMessage(Tr("'%s' is not NAME=VALUE"), {word});
    const std::string typed = word.substr(0, equals);
    const std::optional<TAIOStateVar> variable = FindSetting(typed);
    if (!variable)
      return FormatMessage(Tr("unknown setting '%s' (settings: %s)"), {typed, SettingNames()});
    TAssignment item{*variable, BareOf(*variable), word.substr(equals + 1)};
    // Int parameters take integral values only: "2.0" is accepted as 2, "2.5" is refused.
    const bool whole = kAIOStateVars[*variable].Kind == vtypeIntParam;
    const std::optional<double> value = ParseNumber(item.Typed);
    if (!value || (whole && *value != std::floor(*value)))
      return FormatMessage(
          whole ? Tr("%s takes a whole number, not '%s'") : Tr("%s takes a number, not '%s'"),
          {item.Name, item.Typed});
    item.Value = *value;
    if (std::string problem = OutOfRange(item); !problem.empty()) return problem;
    // Duplicates are compared by variable, so two spellings of one name that differ only in case
    // also count as set twice.
    for (const TAssignment& given : Items)
      if (given.Variable == item.Variable) return FormatMessage(Tr("%s is set twice"), {item.Name});
    Items.push_back(std::move(item));
  }
  return {};
}

// Relies on the input mode variables lying next to each other from avAnalogInputType to
// avAnalogInputTypeLast_.
bool IsInputMode(TAIOStateVar Variable) {
  return Variable >= avAnalogInputType && Variable <= avAnalogInputTypeLast_;
}

// Puts the values on the user-interface state. The input modes go first:
// they reset their channel's curve, which points given with them then
// replace. The points are set again until they settle, since the ordering
// rule holds a point between its neighbours as they are when it is set.
void Apply(TUIStateAIO& State, const std::vector<TAssignment>& Items) {
  for (const TAssignment& item : Items)
    if (IsInputMode(item.Variable)) State.Var(item.Variable).SetDoubleValue(item.Value);
  // One pass for each curve point, each setting every non-mode item again in the given order, so a
  // point held back by a neighbour that is set later can reach its value on a later pass.
  for (int pass = 0; pass < kLamEmuModelPoints; ++pass)
    for (const TAssignment& item : Items)
      if (!IsInputMode(item.Variable)) State.Var(item.Variable).SetDoubleValue(item.Value);
}

// The tolerance is HalfLastDigit of the formatted text, widened by a relative 1e-9 so that a
// difference exactly at that edge still counts as held.
bool Holds(const TVariable& Variable, double Wanted) {
  return std::fabs(Variable.DoubleValue() - Wanted) <=
         HalfLastDigit(Variable.Formatted()) * (1 + 1e-9);
}

// The refusal of a value the curve's ordering kept from being set.
std::string NotKept(const TUIStateAIO& State, const std::vector<TAssignment>& Items) {
  // Reports the first item in command-line order that did not hold, with the value the state shows
  // instead.
  for (const TAssignment& item : Items)
    if (!Holds(State.Var(item.Variable), item.Value))
      return FormatMessage(Tr("%s cannot be %s: the points of a curve stay in order, so it would "
                              "be %s"),
                           {item.Name, item.Typed, State.Var(item.Variable).Formatted()});
  return {};
}

// Old is the unit's text, New and Wanted the user-interface state's text and value; Asked marks
// settings named on the command line. ReadBack stays empty and Taken true until WriteChanges reads
// the unit back.
struct TChange {
  TAIOStateVar Variable;
  std::string Name, Old, New;
  double Wanted = 0;
  bool Asked = false;
  std::optional<std::string> ReadBack;
  bool Taken = true;
};

// Every setting whose value in the user-interface state differs from what
// the unit holds, section by section.
std::vector<TChange> Changes(TModuleAIO& Module, const std::vector<TAssignment>& Items) {
  const TUIStateAIO& ui = Module.UIStateAIO();
  const TDevStateAIO& device = Module.DevStateAIO();
  std::vector<TChange> changes;
  for (TSectionName section : kSectionOrder)
    for (std::size_t i = 0; i < kAIOStateVars.size(); ++i) {
      const auto v = static_cast<TAIOStateVar>(i);
      if (kAIOStateVars[i].Section != section || !IsParameter(kAIOStateVars[i])) continue;
      // Skipped only when both the text and the value agree, so values that differ behind the same
      // text are still written.
      if (ui.Var(v).Formatted() == device.Var(v).Formatted() &&
          ui.Var(v).DoubleValue() == device.Var(v).DoubleValue())
        continue;
      // A change that nobody asked for is a consequence of the rules, such as a curve reset by a
      // new input mode.
      const bool asked = std::any_of(Items.begin(), Items.end(),
                                     [v](const TAssignment& A) { return A.Variable == v; });
      changes.push_back({v, BareOf(v), device.Var(v).Formatted(), ui.Var(v).Formatted(),
                         ui.Var(v).DoubleValue(), asked, std::nullopt, true});
    }
  return changes;
}

// Only the sections that hold a change are written; the read back covers all three.
TSectionNames TouchedSections(const std::vector<TChange>& Changes) {
  TSectionNames sections;
  for (const TChange& change : Changes) sections.Include(kAIOStateVars[change.Variable].Section);
  return sections;
}

std::string ChangeLines(const std::vector<TChange>& Changes) {
  std::string text;
  for (const TChange& change : Changes) {
    text += "  " + change.Name + ": " + change.Old + " -> " + change.New;
    if (!change.Asked) text += " (" + Tr("follows the change") + ")";
    text += "\n";
  }
  return text;
}

// read_back and taken are both null until the unit has been read back; taken appears only next to
// a read-back value.
json ChangesJson(const std::vector<TChange>& Changes) {
  json list = json::array();
  for (const TChange& change : Changes)
    list.push_back({{"name", change.Name},
                    {"old", change.Old},
                    {"new", change.New},
                    {"asked", change.Asked},
                    {"read_back", change.ReadBack ? json(*change.ReadBack) : json()},
                    {"taken", change.ReadBack ? json(change.Taken) : json()}});
  return list;
}

// The refusal of a 12 V mode the gas ECU's release does not have; without
// a gas ECU on the line there is no release to hold it against.
std::string Out12vRefusal(TModuleSet& Modules, TModuleAIO& Module,
                          const std::vector<TAssignment>& Items) {
  // Without a compatible gas ECU there is no release to compare with, so every 12 V mode passes.
  if (!Modules.ModuleTrel().ModuleCompatible()) return {};
  for (const TAssignment& item : Items) {
    if (item.Variable != avOut12vType) continue;
    // A mode that has no gate needs no minimum release and passes.
    const TAIOOut12vGate* gate = AIOOut12vGate(static_cast<int>(item.Value));
    if (gate && !Module.CheckMinReleaseTrel(gate->Release))
      return item.Name + " = " + item.Typed + " (" + AIOOut12vText(gate->Mode) +
             "): " + Tr("This option is available from version:") + " " + gate->Shown;
  }
  return {};
}

int WriteChanges(const TOptions& Options, TManager& Manager, TModuleSet& Modules,
                 TModuleAIO& Module, IUserInterface& UI, std::vector<TChange>& Changes) {
  // Each call of withChanges copies this base and adds the changes as they are at that moment,
  // read-back fields included.
  json report = {{"port", Manager.Port().ComDevice()}, {"host", AIOHostKey(Modules)}};
  auto withChanges = [&](bool Written) {
    json object = report;
    object["changes"] = ChangesJson(Changes);
    object["written"] = Written;
    return object;
  };
  // When the fitter declines, the exit reports written false and the unit is untouched.
  if (!ConfirmChange(Manager, UI, Tr("Write the analog in/out settings to the unit?"),
                     ChangeLines(Changes)))
    return FailWith(Options, withChanges(false), kExitNotConfirmed, "not-confirmed",
                    Tr("nothing was written: not confirmed (--yes writes it)"));
  const TSectionNames touched = TouchedSections(Changes);
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the analog in/out unit did not take the settings"),
                         {[&] { return Module.WriteConfig(touched); }});
      !problem.empty())
    return FailWith(Options, withChanges(false), kExitDeviceRefused, "device-error", problem);
  // A failure here still reports written true, because the write step itself succeeded.
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the settings could not be read back"),
                         {[&] { return Module.ReadConfig(kSettingsSections); }});
      !problem.empty())
    return FailWith(Options, withChanges(true), kExitDeviceRefused, "read-back",
                    FormatMessage(Tr("written, but not read back: %s"), {problem}));
  for (TChange& change : Changes) {
    const TVariable& variable = Module.UIStateAIO().Var(change.Variable);
    change.ReadBack = variable.Formatted();
    // Taken when the read-back text equals the planned text, or when the value holds the wanted
    // value within the last shown digit.
    change.Taken = variable.Formatted() == change.New || Holds(variable, change.Wanted);
  }
  // A single change that was not taken fails the whole command with kExitDifference after the
  // differences are printed.
  if (!std::all_of(Changes.begin(), Changes.end(), [](const TChange& c) { return c.Taken; })) {
    PrintNotTaken(Changes);
    return FailWith(Options, withChanges(true), kExitDifference, "not-taken",
                    Tr("the analog in/out unit reports other values than were written"));
  }
  if (Options.Json)
    std::cout << withChanges(true).dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << ChangeLines(Changes) << Tr("written and read back") << "\n";
  return kExitDone;
}

}  // namespace

// Assignments are checked before connecting, so a usage fault never needs the unit.
int RunAIOSet(const TOptions& Options, const std::vector<std::string>& Words) {
  std::vector<TAssignment> items;
  if (const std::string problem = ParseAssignments(Words, items); !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  return WithAIOUnit(
      Options, "set",
      [&](TManager& manager, TModuleSet& modules, TModuleAIO& aio, IUserInterface& ui) {
        // The release check comes before any read, so an unsupported 12 V mode is refused without
        // touching the settings.
        if (const std::string refusal = Out12vRefusal(modules, aio, items); !refusal.empty())
          return Fail(Options, kExitDeviceRefused, "not-supported", refusal);
        if (const std::string problem =
                RunDeviceSteps(manager, Tr("the analog in/out unit could not be read"),
                               {[&] { return aio.ReadConfig(kSettingsSections); }});
            !problem.empty())
          return Fail(Options, kExitDeviceRefused, "device-error", problem);
        // Applied after the read, so every setting not named keeps the unit's value, except where
        // a rule changes it.
        Apply(aio.UIStateAIO(), items);
        // A value the curve order held back is a usage failure, and nothing is written.
        if (const std::string problem = NotKept(aio.UIStateAIO(), items); !problem.empty())
          return Fail(Options, kExitUsage, "usage", problem);
        std::vector<TChange> changes = Changes(aio, items);
        // Nothing differs: the message goes to stderr, and with --json the report has no changes
        // and written false; the exit still counts as done.
        if (changes.empty()) {
          std::cerr << Tr("nothing to change: the unit holds these values already") << "\n";
          if (Options.Json)
            std::cout << json{{"port", manager.Port().ComDevice()},
                              {"host", AIOHostKey(modules)},
                              {"changes", json::array()},
                              {"written", false}}
                             .dump(2, ' ', false, kInvalidUtf8)
                      << "\n";
          return kExitDone;
        }
        return WriteChanges(Options, manager, modules, aio, ui, changes);
      });
}

}  // namespace trel::ctl
