/*
 * Turns command-line words into configuration sections, parameter names and NAME=VALUE
 * assignments, checked against a catalogue built once from the descriptor tables. Once connected,
 * it reads the settings blocks, picks the parameters the release has and renders them as text or
 * JSON. TConfigEdit snapshots every parameter's text and value when it is constructed. Set then
 * changes variables one at a time, CollectChanges compares them with the snapshot, Write sends
 * each touched block once, and ReadBack rereads both blocks to mark what the ECU took.
 * CollectChanges has to run before Write, whose choice of blocks comes from FChanges. Each
 * exchange is judged by its return value and by new session errors on the manager.
 */
#include "Config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "Names.h"
#include "Output.h"
#include "app/core/Manager.h"
#include "app/files/OptionRefusal.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Formatting.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel::ctl {

namespace {

std::string InSection(const TVariable& Variable) {
  // Gives the "Section:Name" form the catalogue uses, so it can be looked up in the parameter set.
  return Variable.Section() + ":" + Variable.Name();
}

std::string Join(const std::vector<std::string>& Items) {
  std::string list;
  // The separator goes only between items: {"a", "b"} gives "a, b", and no items gives an empty
  // string.
  for (const std::string& item : Items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

std::string SectionList() {
  std::vector<std::string> names;
  for (TSectionName section : ConfigSections()) names.emplace_back(SectionName(section));
  return Join(names);
}

// The section a word names: its full name or the name without "App", in
// any case.
std::optional<TSectionName> SectionOfWord(std::string_view Word) {
  const std::string word = Lower(Word);
  for (TSectionName section : ConfigSections()) {
    const std::string name = Lower(SectionName(section));
    // After lowering, "basic" and "appbasic" both match "AppBasic": the name "appbasic" minus its
    // first three letters is "basic".
    if (word == name || (name.starts_with("app") && word == name.substr(3))) return section;
  }
  return std::nullopt;
}

std::optional<TSectionName> SectionOfVariable(const TVariable& Variable) {
  for (TSectionName section : ConfigSections())
    if (Variable.Section() == SectionName(section)) return section;
  return std::nullopt;
}

// Up to Limit parameters whose names contain Typed (in any case), or the
// first Limit when none does.
std::string Suggestions(std::string_view Typed, std::size_t Limit) {
  // An empty typed name matches nothing here, so the fallback below offers the first Limit
  // writable names.
  const std::string typed = Lower(BareName(Typed));
  std::vector<std::string> names;
  // Read-only entries are never offered, and the list stops growing at Limit.
  for (const TConfigName& name : ConfigCatalogue())
    if (!name.ReadOnly && !typed.empty() && names.size() < Limit &&
        Lower(BareName(name.Name)).find(typed) != std::string::npos)
      names.push_back(name.Name);
  if (names.empty())
    for (const TConfigName& name : ConfigCatalogue())
      if (!name.ReadOnly && names.size() < Limit) names.push_back(name.Name);
  return Join(names);
}

// The catalogue's entry for Typed ("Name" or "Section:Name", the section
// also in its short form): exact first, else the one that matches in any
// case. Elsewhere tells that the name is the catalogue's, but of another
// section (a reading, a map, a correction table).
const TConfigName* FindConfigName(std::string_view Typed, bool& Elsewhere) {
  // Cleared first, so every return that does not set it leaves it false.
  Elsewhere = false;
  const std::string_view bare = BareName(Typed);
  const std::size_t colon = Typed.find(':');
  std::optional<TSectionName> section;
  if (colon != std::string_view::npos) {
    section = SectionOfWord(Typed.substr(0, colon));
    // An unknown prefix still restricts the search to snUnknown instead of being ignored, so
    // "foo:X" does not find X of another section.
    if (!section) section = snUnknown;  // a section of no configuration block
  }
  const TConfigName* folded = nullptr;
  int foldedCount = 0;
  bool inAnotherSection = false;
  for (const TConfigName& name : ConfigCatalogue()) {
    // same compares exactly; sameFolded ignores case.
    const bool same = BareName(name.Name) == bare;
    const bool sameFolded = Lower(BareName(name.Name)) == Lower(bare);
    if (section && name.Section != *section) {
      // Outside the typed section, the loop only notes whether the name exists there.
      inAnotherSection = inAnotherSection || sameFolded;
      continue;
    }
    // An exact match wins at once, even over a case-folded match seen earlier.
    if (same) return &name;
    if (sameFolded) {
      folded = &name;
      ++foldedCount;
    }
  }
  // A case-folded match counts only when it is unique: "x" against entries "X" in two sections
  // gives a count of 2 and finds nothing.
  if (foldedCount == 1) return folded;
  // A parameter put in the wrong section is mistyped, not out of place.
  if (inAnotherSection) return nullptr;
  auto known = [&](const auto& Rows) {
    for (const TVariableDescriptor& row : Rows)
      if (Lower(BareName(DescriptorName(row))) == Lower(bare)) return true;
    return false;
  };
  // The full descriptor tables are searched, not only the catalogue, so readings and maps outside
  // the configuration sections set Elsewhere.
  Elsewhere = known(kTrelStateVars) || known(kTrelUIVars);
  return nullptr;
}

// The refusal of a name that is no parameter of the configuration blocks.
std::string NotAParameter(const std::string& Typed, bool Elsewhere) {
  // A name known elsewhere gets the list of sections; a fully unknown one gets up to six suggested
  // names.
  if (Elsewhere)
    return FormatMessage(
        Tr("'%s' is not a parameter of the configuration or calibration (sections: %s)"),
        {Typed, SectionList()});
  return FormatMessage(Tr("unknown parameter '%s' (parameters are named like %s)"),
                       {Typed, Suggestions(Typed, 6)});
}

// Runs one exchange with the ECU; an error text when it failed or left a
// session error (a value sent other than asked is one).
std::string Exchange(TManager& Manager, const std::function<bool()>& Step,
                     const std::string& Failed) {
  // Errors are counted before the step, so only the ones it adds are judged.
  const std::size_t before = static_cast<std::size_t>(Manager.GetSessionCommandErrorsCount());
  const bool done = Step();
  const std::vector<std::string> errors = Manager.SessionCommandErrors();
  if (done && errors.size() <= before) return {};
  // The first new error is reported: with 2 errors before and one added, the text is "Failed: "
  // plus errors[2]. A step that returned true but logged an error still fails.
  return errors.size() > before ? Failed + ": " + errors[before] : Failed;
}

// A number as typed: whole numbers also in hexadecimal ("0x1F", for the
// option bytes), others in decimal with a point.
std::optional<double> ParseNumber(const std::string& Text, bool Whole) {
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  if (Whole) {
    long long value = 0;
    int base = 10;
    // The hex prefix needs at least one digit after it: "0x1F" gives 31, while "0x" alone is read
    // in base 10 and refused at the 'x'.
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
      first += 2;
      base = 16;
    }
    const auto [end, error] = std::from_chars(first, last, value, base);
    // The whole text must be consumed: "12a" and "1.5" are refused, and a number beyond long long
    // gives an error.
    if (Text.empty() || error != std::errc() || end != last) return std::nullopt;
    return static_cast<double>(value);
  }
  double value = 0;
  // std::from_chars takes no leading '+' or spaces, so "+5" is refused. It does read "inf" and
  // "nan", which the isfinite check then refuses.
  const auto [end, error] = std::from_chars(first, last, value);
  if (Text.empty() || error != std::errc() || end != last || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string NumberText(double Value) {
  // Variable limits can be infinite, and they appear in the range message.
  if (std::isinf(Value)) return Value < 0 ? "-inf" : "inf";
  return FloatToText(Value);
}

}  // namespace

// --- Before connecting ---------------------------------------------------------

const std::vector<TSectionName>& ConfigSections() {
  // Built once, on the first call, as a function-local static: configuration sections first, then
  // calibration.
  static const std::vector<TSectionName> sections = [] {
    std::vector<TSectionName> list;
    kTrelConfigurationSections.ForEach([&list](TSectionName s) { list.push_back(s); });
    kTrelCalibrationSections.ForEach([&list](TSectionName s) { list.push_back(s); });
    return list;
  }();
  return sections;
}

bool IsCalibrationSection(TSectionName Section) {
  return kTrelCalibrationSections.Contains(Section);
}

TConfigSectionSelection SelectConfigSections(const std::vector<std::string>& Given) {
  TConfigSectionSelection selection;
  for (const std::string& word : Given) {
    const std::optional<TSectionName> section = SectionOfWord(word);
    // The first unknown word stops the selection with a Problem; words before it stay included.
    if (!section) {
      selection.Problem =
          FormatMessage(Tr("unknown section '%s' (sections: %s)"), {word, SectionList()});
      return selection;
    }
    selection.Sections.Include(*section);
  }
  // Only an empty command line selects every section.
  if (Given.empty())
    for (TSectionName section : ConfigSections()) selection.Sections.Include(section);
  return selection;
}

const std::vector<TConfigName>& ConfigCatalogue() {
  // The device state's parameters, then what the user-interface state adds
  // to the same sections (views of option bytes, values of the program).
  static const std::vector<TConfigName> catalogue = [] {
    std::vector<TConfigName> names;
    auto add = [&names](const auto& Rows) {
      for (const TVariableDescriptor& row : Rows) {
        // Rows of sections outside the two blocks are not part of the catalogue.
        if (std::find(ConfigSections().begin(), ConfigSections().end(), row.Section) ==
            ConfigSections().end())
          continue;
        // A parameter is an int or double parameter kind that is not a view of another variable;
        // everything else is entered as ReadOnly.
        const bool parameter =
            row.ViewOf < 0 && (row.Kind == vtypeIntParam || row.Kind == vtypeDoubleParam);
        // The descriptor's MinRelease becomes Release, and Whole is true only for the int kind.
        names.push_back({DescriptorName(row), row.Section, row.MinRelease, !parameter,
                         row.Kind == vtypeIntParam});
      }
    };
    add(kTrelStateVars);
    add(kTrelUIVars);
    return names;
  }();
  return catalogue;
}

TConfigSelection SelectConfigNames(const std::vector<std::string>& Given) {
  TConfigSelection selection;
  for (const std::string& typed : Given) {
    bool elsewhere = false;
    const TConfigName* name = FindConfigName(typed, elsewhere);
    // A read-only name passes `elsewhere || name` as true, so its message lists the sections
    // instead of suggesting names.
    if (!name || name->ReadOnly) {
      selection.Problem = NotAParameter(typed, elsewhere || name);
      // Cleared, so a Problem never comes with a partial list.
      selection.Names.clear();
      return selection;
    }
    // Repeats are dropped by catalogue name: "basic:X" and "x" can resolve to the same entry and
    // appear once.
    if (std::find(selection.Names.begin(), selection.Names.end(), name->Name) ==
        selection.Names.end())
      selection.Names.push_back(name->Name);
  }
  return selection;
}

TConfigAssignments ParseConfigAssignments(const std::vector<std::string>& Given) {
  TConfigAssignments result;
  // Clears every item accepted so far and returns a copy holding only the Problem.
  auto refuse = [&result](std::string Problem) {
    result.Items.clear();
    result.Problem = std::move(Problem);
    return result;
  };
  for (const std::string& word : Given) {
    const std::size_t equals = word.find('=');
    // Refuses a word with no '=', with an empty name ("=5") or with an empty value ("X="). "X=1=2"
    // passes here, but its value "1=2" fails to parse.
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
      return refuse(FormatMessage(Tr("'%s' is not NAME=VALUE"), {word}));
    const std::string typed = word.substr(0, equals);
    const std::string text = word.substr(equals + 1);
    bool elsewhere = false;
    const TConfigName* name = FindConfigName(typed, elsewhere);
    if (!name) return refuse(NotAParameter(typed, elsewhere));
    if (name->ReadOnly)
      return refuse(FormatMessage(
          Tr("%s is read-only: the ECU reports it or the program works it out"), {name->Name}));
    const std::optional<double> value = ParseNumber(text, name->Whole);
    if (!value)
      return refuse(FormatMessage(
          name->Whole ? Tr("%s takes a whole number, not '%s'") : Tr("%s takes a number, not '%s'"),
          {name->Name, text}));
    // Duplicates are found by catalogue name, so "X=1" together with "basic:x=2" counts as set
    // twice.
    for (const TConfigAssignment& item : result.Items)
      if (item.Name == name->Name)
        return refuse(FormatMessage(Tr("%s is set twice"), {name->Name}));
    // The typed text is kept for later messages, next to the parsed value.
    result.Items.push_back({name->Name, text, *value});
  }
  // An empty argument list is refused as well.
  if (result.Items.empty()) return refuse(Tr("config set needs NAME=VALUE"));
  return result;
}

// --- Once connected ----------------------------------------------------------------

std::string ReadSettingsBlocks(TManager& Manager, TModuleTrel& Module) {
  // Calibration is read only after the configuration succeeded; the first problem is returned.
  if (std::string problem = Exchange(
          Manager, [&] { return Module.ReadConfiguration(kTrelConfigurationSections); },
          Tr("the configuration could not be read"));
      !problem.empty())
    return problem;
  return Exchange(
      Manager, [&] { return Module.ReadCalibrationParams(kTrelCalibrationSections); },
      Tr("the calibration parameters could not be read"));
}

std::string ReadFactoryGroups(TManager& Manager, TModuleTrel& Module) {
  if (std::string problem = ReadSettingsBlocks(Manager, Module); !problem.empty()) return problem;
  // What the factory settings write besides the two blocks, with the same
  // release gates; anything not read would go out as the program's
  // defaults instead of what the ECU holds.
  std::vector<std::function<bool()>> steps = {
      [&] { return Module.ReadModel(); },
      [&] { return Module.ReadCorrections(); },
      [&] { return Module.ReadDiagnosticParams(kTrelDiagnosticSections); },
      [&] { return Module.ReadActualEepromErrors(); },
      [&] { return Module.ReadAdaptCorrsB1(); },
  };
  // Steps that need firmware release B or C are added only when the connected release has it.
  if (Module.CheckMinReleaseVersion("B")) {
    steps.push_back([&] { return Module.ReadMapCorrsRanges(); });
    steps.push_back([&] { return Module.ReadMapCorrsValuesB1(); });
    steps.push_back([&] { return Module.ReadMapCorrsValuesB2(); });
  }
  if (Module.CheckMinReleaseVersion("C")) {
    steps.push_back([&] { return Module.ReadOBDAdaptTableB1(); });
    steps.push_back([&] { return Module.ReadOBDAdaptTableB2(); });
  }
  // Steps run in order, and the first failure ends the read with its text.
  for (const std::function<bool()>& step : steps)
    if (std::string problem = Exchange(Manager, step, Tr("the settings could not be read"));
        !problem.empty())
      return problem;
  return {};
}

std::vector<TVariable*> SectionParameters(TModuleTrel& Module, const TSectionNames& Sections) {
  // The catalogue decides what is a parameter: values the program works
  // out for its pages share the sections but are never written.
  static const std::unordered_set<std::string> parameters = [] {
    std::unordered_set<std::string> names;
    for (const TConfigName& name : ConfigCatalogue())
      if (!name.ReadOnly) names.insert(name.Name);
    return names;
  }();
  std::vector<TVariable*> found;
  // The result follows the order of ConfigSections, not the order of Sections; within a section it
  // follows the user-interface state.
  for (TSectionName section : ConfigSections()) {
    if (!Sections.Contains(section)) continue;
    const std::string name(SectionName(section));
    for (TVariable* variable : Module.UIStateTrel())
      if (variable->Section() == name && parameters.contains(InSection(*variable)) &&
          Module.CheckMinReleaseVersion(variable->MinimumVersion()))
        found.push_back(variable);
  }
  return found;
}

TConfigVariables FindConfigVariables(TModuleTrel& Module, const std::vector<std::string>& Names) {
  TConfigVariables found;
  for (const std::string& name : Names) {
    // The lookup uses the bare name, without the section.
    TVariable* variable = Module.UIStateTrel().VariableByName(BareName(name));
    if (!variable) {
      found.Problem = NotAParameter(name, false);
      break;
    }
    // Older firmware has no place for it in its blocks: a value shown or
    // set would be the program's alone.
    if (std::string lacks = ReleaseLacks(Module, *variable, name); !lacks.empty()) {
      found.Problem = std::move(lacks);
      break;
    }
    found.Variables.push_back(variable);
  }
  // A Problem leaves no variables, even those found before it.
  if (!found.Problem.empty()) found.Variables.clear();
  return found;
}

nlohmann::ordered_json ConfigJson(const std::string& Port, const std::string& Release,
                                  const std::vector<TVariable*>& Variables) {
  nlohmann::ordered_json sections = nlohmann::ordered_json::object();
  for (const TVariable* variable : Variables) {
    // ordered_json keeps insertion order, so sections and names appear as the variables come.
    const TWatchValue value = WatchValueOf(*variable);
    sections[variable->Section()][variable->Name()] = {
        {"value", value.Value}, {"text", value.Text}, {"unit", value.Unit}};
  }
  return {{"port", Port}, {"release", Release}, {"sections", std::move(sections)}};
}

std::string ConfigText(const std::vector<TVariable*>& Variables) {
  std::size_t width = 0;
  // The width is the longest name, so values line up: with "A" and "Abc", "A" gets two extra
  // spaces.
  for (const TVariable* variable : Variables) width = std::max(width, variable->Name().size());
  std::string text, section;
  for (const TVariable* variable : Variables) {
    // A header is printed whenever the section changes; a section whose variables are not together
    // is printed twice.
    if (variable->Section() != section) {
      section = variable->Section();
      text += section + "\n";
    }
    std::string line = "  " + variable->Name() + std::string(width - variable->Name().size(), ' ') +
                       "  " + variable->Formatted();
    if (!variable->VarUnit().empty()) line += " " + variable->VarUnit();
    text += line + "\n";
  }
  return text;
}

// --- Changes -------------------------------------------------------------------------

TConfigEdit::TConfigEdit(TModuleTrel& Module) : FModule(Module) {
  // The snapshot covers every section, whatever was named, so CollectChanges also sees values that
  // rules changed elsewhere.
  TSectionNames all;
  for (TSectionName section : ConfigSections()) all.Include(section);
  for (TVariable* variable : SectionParameters(Module, all))
    FStart.push_back({variable, variable->Formatted(), variable->DoubleValue()});
}

std::string TConfigEdit::Set(const TConfigAssignment& Assignment) {
  // The lookup also refuses a parameter the connected release lacks.
  const TConfigVariables found = FindConfigVariables(FModule, {Assignment.Name});
  if (!found.Problem.empty()) return found.Problem;
  TVariable& variable = *found.Variables.front();
  // What a page would offer for this ECU: its lists, firmware gates and
  // injector outputs.
  if (const TOptionList* list = FindOptionList(variable.Name()))
    if (std::string refused = OptionRefusal(*list, variable, Assignment.Value, Assignment.Name,
                                            Assignment.Typed, OptionContextOf(FModule));
        !refused.empty())
      return refused;
  // The range message is built once and used both when the limits refuse the value and when
  // setting it throws.
  const std::string range = FormatMessage(Tr("%s takes a value from %s to %s, not %s"),
                                          {Assignment.Name, NumberText(variable.Minimum()),
                                           NumberText(variable.Maximum()), Assignment.Typed});
  // Checked before the variable is touched: a variable that clamps would
  // otherwise take the nearest limit without a word.
  if (!variable.WithinLimits(Assignment.Value)) return range;
  // A value within the limits can still be refused by the variable with EVariableError; it is
  // reported as out of range.
  try {
    variable.SetDoubleValue(Assignment.Value);
  } catch (const EVariableError&) {
    return range;
  }
  // A value only later releases know is turned into one this release takes
  // by the variable's own rule; the user asked for something else.
  if (const auto& validate = variable.OnValidateValue(); validate && validate(variable))
    return FormatMessage(
        Tr("%s cannot be %s with release %s of the gas ECU firmware"),
        {Assignment.Name, Assignment.Typed, FModule.DeviceInfo().AppReleaseVersion().Formatted()});
  // Only names whose value was taken count as asked.
  FAsked.push_back(Assignment.Name);
  return {};
}

void TConfigEdit::CollectChanges(bool AllAsked) {
  FChanges.clear();
  for (const TStart& start : FStart) {
    const TVariable& variable = *start.Variable;
    // A parameter counts as changed when either its shown text or its value differs from the
    // snapshot.
    if (variable.Formatted() == start.Text && variable.DoubleValue() == start.Value) continue;
    TConfigChange change;
    change.Name = InSection(variable);
    change.Section = SectionOfVariable(variable).value_or(snUnknown);
    change.Old = start.Text;
    change.New = variable.Formatted();
    change.Wanted = variable.DoubleValue();
    // A change that only follows from a rule is not asked unless AllAsked is set.
    change.Asked = AllAsked || std::find(FAsked.begin(), FAsked.end(), change.Name) != FAsked.end();
    FChanges.push_back(std::move(change));
  }
}

bool TConfigEdit::WritesConfiguration() const {
  // Decides from FChanges, so it stays false until CollectChanges has run.
  return std::any_of(FChanges.begin(), FChanges.end(), [](const TConfigChange& c) {
    return kTrelConfigurationSections.Contains(c.Section);
  });
}

bool TConfigEdit::WritesCalibration() const {
  return std::any_of(FChanges.begin(), FChanges.end(),
                     [](const TConfigChange& c) { return IsCalibrationSection(c.Section); });
}

std::string TConfigEdit::Write(TManager& Manager) {
  // Each block goes once, whole: the ECU takes a block only as a whole.
  if (WritesConfiguration()) {
    // The configuration block is written before calibration, and a failure stops before
    // calibration is tried.
    if (std::string problem = Exchange(
            Manager, [&] { return FModule.WriteConfiguration(kTrelConfigurationSections); },
            Tr("the configuration could not be written"));
        !problem.empty())
      return problem;
    // A block is noted only after its write succeeded, so a failed calibration write still reports
    // the configuration as written.
    NoteWritten("configuration");
  }
  if (WritesCalibration()) {
    if (std::string problem = Exchange(
            Manager, [&] { return FModule.WriteCalibrationParams(kTrelCalibrationSections); },
            Tr("the calibration parameters could not be written"));
        !problem.empty())
      return problem;
    NoteWritten("calibration");
  }
  return {};
}

std::string TConfigEdit::ReadBack(TManager& Manager) {
  // The write already went out, so a failed read is reported as written but not read back.
  if (std::string problem = ReadSettingsBlocks(Manager, FModule); !problem.empty())
    return FormatMessage(Tr("written, but not read back: %s"), {problem});
  for (TConfigChange& change : FChanges) {
    const TVariable* variable = FModule.UIStateTrel().VariableByName(BareName(change.Name));
    // A change whose variable is not found gets no ReadBack and keeps Taken at its default of
    // true.
    if (!variable) continue;
    // Taken allows a difference of half the last digit shown, times 1+1e-9 so that a gap of
    // exactly that size survives float rounding: with a tolerance of 0.05, 12.34 read back for
    // 12.3 counts as taken.
    change.ReadBack = variable->Formatted();
    // The text as shown, or the value within what the text shows of it: a
    // value stored in finer steps than shown may come back a step away.
    change.Taken =
        variable->Formatted() == change.New || std::fabs(variable->DoubleValue() - change.Wanted) <=
                                                   HalfLastDigit(change.New) * (1 + 1e-9);
  }
  return {};
}

bool TConfigEdit::AllTaken() const {
  // No changes counts as all taken.
  return std::all_of(FChanges.begin(), FChanges.end(),
                     [](const TConfigChange& c) { return c.Taken; });
}

std::string ConfigChangeLines(const std::vector<TConfigChange>& Changes) {
  // The lines show old and new only; nothing read back appears here.
  std::string text;
  for (const TConfigChange& change : Changes)
    text += "  " + change.Name + ": " + change.Old + " -> " + change.New + "\n";
  return text;
}

std::string ConfigChangesText(const std::vector<TConfigChange>& Changes) {
  std::string text;
  for (const TConfigChange& change : Changes) {
    text += change.Name + ": " + change.Old + " -> " + change.New;
    // What was read back is added only when ReadBack has a value.
    if (change.ReadBack)
      text += " (" + FormatMessage(Tr("reads back %s"), {*change.ReadBack}) + ")";
    text += "\n";
  }
  return text;
}

nlohmann::ordered_json ConfigChangesJson(const std::string& Port, const std::string& Release,
                                         const TConfigEdit& Edit) {
  // Without a read back, read_back and taken are null, so taken's default of true is never
  // reported.
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const TConfigChange& change : Edit.Changes())
    changes.push_back({{"name", change.Name},
                       {"old", change.Old},
                       {"new", change.New},
                       {"asked", change.Asked},
                       {"read_back", change.ReadBack ? nlohmann::ordered_json(*change.ReadBack)
                                                     : nlohmann::ordered_json(nullptr)},
                       {"taken", change.ReadBack ? nlohmann::ordered_json(change.Taken)
                                                 : nlohmann::ordered_json(nullptr)}});
  // "written" lists the blocks in the order they were noted.
  return {{"port", Port},
          {"release", Release},
          {"changes", std::move(changes)},
          {"written", Edit.Written()}};
}

}  // namespace trel::ctl
