/*
 * Checks, compares and loads settings files through the program's own logic, with no widgets. A
 * scratch TSettingsCore, kept off-line, is what check and diff load a file into, so its variables
 * end up holding the file's values. On a connected core, TSettingsLoad must run Snapshot before
 * LoadConfig. CollectChanges then runs from the OnAfterLoadConfig hook, just before the question
 * that writes the device, and ReadBack runs after the write. TSettingsUI records the text of each
 * box and answers it according to its mode. Variables are read and changed only while the
 * TVariable::AtomicSection lock is held.
 */
#include "Settings.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>

#include "Names.h"
#include "app/files/SettingsLoadChecks.h"
#include "app/files/SettingsValueText.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/Variable.h"

namespace trel::ctl {

namespace {

// A box's text on one line: its line breaks and the blanks around them
// become one blank, and the closing "Continue?" of a question goes (the
// tool answers it by its policy).
std::string OneLine(std::string Text) {
  // Leading and trailing blanks vanish because a blank is added only before the next visible
  // character, and only once the line has text: "  A\r\n  B \n" becomes "A B".
  std::string line;
  bool blank = false;
  for (const char c : Text) {
    const bool space = c == '\r' || c == '\n' || c == ' ' || c == '\t';
    if (space) {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  const std::string ask = " " + Tr("Continue?");
  // The size test keeps a text that is nothing but the question from being cut to nothing.
  if (line.size() > ask.size() && line.ends_with(ask)) line.resize(line.size() - ask.size());
  return line;
}

// The section of a file's section name, when the program knows it (in any
// case, as INI files compare).
std::optional<TSectionName> KnownSection(std::string_view Name) {
  // Every known section is compared, so when several names match in lower case the last one wins;
  // no match gives nullopt.
  std::optional<TSectionName> found;
  FileSectionsKnown().ForEach([&](TSectionName Section) {
    if (Lower(SectionName(Section)) == Lower(Name)) found = Section;
  });
  return found;
}

std::string JoinSections(const TSectionNames& Sections) {
  std::string list;
  Sections.ForEach([&](TSectionName Section) {
    // ", " goes before every name except the first, so a single section gives just its name.
    list += (list.empty() ? "" : ", ") + std::string(SectionName(Section));
  });
  return list;
}

// The release a variable comes with ("" for every release); "A/B" holds the
// gas ECU's release first.
std::string FirstRelease(const TVariable& Variable) {
  // With no '/', find gives npos and substr keeps the whole text: "K/3" gives "K", "K" gives "K",
  // and "" stays "".
  const std::string& minimum = Variable.MinimumVersion();
  return minimum.substr(0, minimum.find('/'));
}

std::string InSection(const TVariable& Variable) {
  // This "Section:Name" form is the name that check, diff and load lists report.
  return Variable.Section() + ":" + Variable.Name();
}

// A setting the ECU keeps to itself is never written: what a file holds for
// it is no change.
bool Written(const TVariable& Variable) {
  // A variable with no option list counts as written.
  const TOptionList* list = FindOptionList(Variable.Name());
  return !list || list->Kind != TOptionKind::KeptByEcu;
}

// A setting as a fitter reads it. Off-line a text that needs the ECU
// ("?" for the fuel type until one answers) comes from the list the pages
// offer instead ("LPG").
std::string SettingText(const TVariable& Variable) {
  const std::string& text = Variable.Formatted();
  // Only texts starting with "?" are replaced, and the original stays when there is no list or the
  // option has no text.
  if (!text.starts_with("?")) return text;
  const TOptionList* list = FindOptionList(Variable.Name());
  const std::string option = list ? OptionText(*list, Variable.DoubleValue()) : std::string();
  return option.empty() ? text : Tr(option);
}

// A copy of the raw bytes; changes and read-backs are judged by comparing these bytes, not the
// formatted text.
std::vector<std::uint8_t> Bytes(const TVariable& Variable) {
  return {Variable.RawData().begin(), Variable.RawData().end()};
}

// Calls Line(section, line, variable) for every line of Text a load would
// take into State, in the order it takes them (sections in the program's
// order, lines in file order); the variable is null for a key the
// program does not know there.
void ForEachLoadLine(
    const TSettingsFileText& Text, TVariableList& State,
    const std::function<void(TSectionName, const TSettingsFileLine&, TVariable*)>& Line) {
  // Sections the file lacks are skipped, so one that appears in the file twice is still visited
  // once, in the program's order.
  FileSectionsKnown().ForEach([&](TSectionName Section) {
    const TSettingsFileSection* section = Text.Find(SectionName(Section));
    if (!section) return;
    for (const TSettingsFileLine& line : section->Lines) {
      TVariable* variable = State.VariableByName(line.Key);
      const std::optional<TSectionName> own =
          variable ? SectionFromName(variable->Section()) : std::nullopt;
      // The variable's own section is what gets checked here, not the file section that holds the
      // line, so a key placed under the wrong section still maps to its variable.
      if (!variable || !SettableFromFile(*variable) || !own || !FileSectionsKnown().Contains(*own))
        variable = nullptr;
      Line(Section, line, variable);
    }
  });
}

nlohmann::ordered_json Strings(const std::vector<std::string>& Items) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string& item : Items) list.push_back(item);
  return list;
}

// Absent becomes JSON null, so scripts can tell a missing value from an empty one.
nlohmann::ordered_json OrNull(const std::optional<std::string>& Text) {
  return Text ? nlohmann::ordered_json(*Text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// --- The core ------------------------------------------------------------------------

TModalResult TSettingsUI::ShowMessageBox(const TMessageBoxRequest& Request) {
  // The text is recorded in every mode before any answer, so Texts() holds each box a run showed.
  FTexts.push_back(OneLine(Request.Text));
  const std::vector<TModalResult> results = ButtonResults(Request.Buttons);
  auto has = [&](TModalResult r) {
    return std::find(results.begin(), results.end(), r) != results.end();
  };
  if (FMode == TMode::Policy) return FPolicy.ShowMessageBox(Request);
  if (FMode == TMode::Rehearse) {
    // A one-button box gets its only button. Before Stop a question gets yes if offered, else its
    // first button; after Stop it gets no if offered, else cancel, which declines the write
    // question.
    if (results.size() == 1) return results.front();
    if (!FStopped) return has(mrYes) ? mrYes : results.front();
    return has(mrNo) ? mrNo : mrCancel;
  }
  // Carriage returns are removed so that "\r\n" breaks print as plain newlines on stderr.
  std::string text = Request.Text;
  for (std::size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
  std::cerr << text << "\n";
  const TModalResult answer = FPolicy.ShowMessageBox(Request);
  // The answer is echoed only for a real choice; yes, ok and retry all count as yes.
  if (results.size() > 1) {
    const bool yes = answer == mrYes || answer == mrOk || answer == mrRetry;
    std::cerr << (yes ? Tr("answer: yes (--yes)") : Tr("answer: no (--yes loads the file)"))
              << "\n";
  }
  return answer;
}

// Must be called before each run, so that the texts and the stop of an earlier run do not carry
// over.
void TSettingsUI::Begin(TMode Mode) {
  FMode = Mode;
  FStopped = false;
  FTexts.clear();
}

// Common is built on UI and Shell, and Logic on Manager and Common.
TSettingsCore::TSettingsCore(TPolicyUserInterface::TPolicy Policy)
    : UI(Policy), Common(UI, Shell, TAppFolderRoots::FromSystem()), Logic(Manager, Common) {}

// --- Before connecting ---------------------------------------------------------

TSectionNames FileSectionsKnown() {
  // Sections of all three kinds count as sections a file may carry.
  return TrelSettingsSections() | OBDSettingsSections() | AIOSettingsSections();
}

// Splits at commas; because the loop runs while start <= size, a trailing comma gives a last empty
// word, which fails. A word is tried as given, then with "App" in front ("Foo", then "AppFoo").
// The first unknown word returns Problem, with the words before it already in Sections.
TFileSectionSelection SelectFileSections(const std::string& Given) {
  TFileSectionSelection selection;
  std::size_t start = 0;
  while (start <= Given.size()) {
    const std::size_t comma = std::min(Given.find(',', start), Given.size());
    const std::string word = Given.substr(start, comma - start);
    start = comma + 1;
    std::optional<TSectionName> found = KnownSection(word);
    if (!found && !word.empty()) found = KnownSection("App" + word);
    if (!found) {
      selection.Problem = FormatMessage(Tr("unknown section '%s' (sections: %s)"),
                                        {word, JoinSections(FileSectionsKnown())});
      return selection;
    }
    selection.Sections.Include(*found);
  }
  return selection;
}

std::string ReleaseLetter(const std::string& Given) {
  // Exactly one letter is accepted, upper-cased: "k" gives "K", while "4K" or "" gives an empty
  // string.
  if (Given.size() != 1 || !std::isalpha(static_cast<unsigned char>(Given[0]))) return {};
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(Given[0]))));
}

// A load error leaves Text default-built and puts the message on one line in Problem.
TLoadedFile ReadSettingsFile(const std::filesystem::path& File) {
  TLoadedFile loaded;
  try {
    loaded.Text = TSettingsFileText::Load(File);
  } catch (const ESettingsFileError& e) {
    loaded.Problem = OneLine(e.what());
  }
  return loaded;
}

// --- check -----------------------------------------------------------------------

bool TSettingsCheck::Clean() const {
  // A file without settings is no settings file, whatever its header says.
  const bool sectionsKnown =
      !Sections.empty() && std::all_of(Sections.begin(), Sections.end(),
                                       [](const TFileSectionFound& s) { return s.Known; });
  // Header notes do not count: a file the program only asks about can still be clean.
  return sectionsKnown && HeaderProblems.empty() && LineProblems.empty() && UnknownKeys.empty() &&
         InvalidValues.empty() && NotInRelease.empty() && MissingSections.empty();
}

TSettingsCheck CheckSettingsFile(TSettingsCore& Scratch, const std::string& File,
                                 const TSettingsFileText& Text, const std::string& Release) {
  // Each header key is looked up in the info section; a key that is absent stays empty and later
  // shows as "(missing)" or null.
  TSettingsCheck check;
  check.File = File;
  check.Release = Release;
  for (const char* key : {"Device", "Product", "SoftVersion", "SaveDate"})
    check.Header.emplace_back(key, Text.Value(kSettingsInfoSection, key));
  // The info section is left out of Sections (matched in any case); each other section reports
  // whether it is known and how many lines it has.
  for (const TSettingsFileSection& section : Text.Sections()) {
    if (Lower(section.Name) == Lower(kSettingsInfoSection)) continue;
    check.Sections.push_back(
        {section.Name, KnownSection(section.Name).has_value(), section.Lines.size()});
  }
  check.LineProblems = Text.Problems();

  // The program's own header checks; what they would ask a fitter about is
  // a note, what stops a load a problem.
  Scratch.Manager.SetOffLineMode(true);
  // Rehearse mode lets the header check go through its questions, and each text it shows becomes a
  // note when the header passes and a problem when it fails.
  Scratch.UI.Begin(TSettingsUI::TMode::Rehearse);
  std::vector<std::string> current, program, device;
  // device is filled by the header check; below, its second-to-last word serves as the firmware
  // word.
  const bool headerGood = Scratch.Logic.CheckConfigHeader(Text, current, program, device);
  (headerGood ? check.HeaderNotes : check.HeaderProblems) = Scratch.UI.Texts();

  // The file's values really go into the scratch core's variables, which is why a separate
  // off-line core is used.
  TSettingsLoadReport report;
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    report = ApplySettingsFile(Text, Scratch.Logic.UIState(), FileSectionsKnown());
  }
  check.UnknownKeys = report.Unrecognized;
  check.InvalidValues = report.Invalid;
  check.Taken = report.Loaded.size();
  // Releases compare as strings, so with single letters "L" > "K" marks a value that needs a later
  // release.
  if (!Release.empty())
    for (const TVariable* variable : report.Loaded)
      if (const std::string first = FirstRelease(*variable); !first.empty() && first > Release)
        check.NotInRelease.push_back({InSection(*variable), first});
  // The release the file was saved for: given, or its header's firmware word
  // ("4.4K"); unknown, every section counts.
  std::string release = Release;
  // The word must have at least two characters and start with a digit, and its last character must
  // be a letter: "4.4K" gives "K". Anything else leaves release empty, so every section counts.
  if (const std::string word = device.size() >= 2 ? device[device.size() - 2] : std::string();
      release.empty() && word.size() >= 2 && std::isdigit(static_cast<unsigned char>(word[0])))
    release = ReleaseLetter(word.substr(word.size() - 1));
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    // Only the Trel sections are checked for missing content, and variables that need a later
    // release than the file's do not count.
    check.MissingSections = MissingSettingsSections(
        Text, Scratch.Logic.UIState(), TrelSettingsSections(), [&](const TVariable& Variable) {
          const std::string first = FirstRelease(Variable);
          return release.empty() || first.empty() || first <= release;
        });
  }
  return check;
}

// ordered_json keeps the keys in the order written, and "clean" is computed afresh from the lists.
nlohmann::ordered_json CheckJson(const TSettingsCheck& Check) {
  nlohmann::ordered_json header = nlohmann::ordered_json::object();
  for (const auto& [key, value] : Check.Header) header[key] = OrNull(value);
  nlohmann::ordered_json sections = nlohmann::ordered_json::array();
  for (const TFileSectionFound& section : Check.Sections)
    sections.push_back({{"name", section.Name}, {"known", section.Known}, {"keys", section.Keys}});
  nlohmann::ordered_json lacks = nlohmann::ordered_json::array();
  for (const TReleaseLack& lack : Check.NotInRelease)
    lacks.push_back({{"name", lack.Name}, {"release", lack.Release}});
  return {{"file", Check.File},
          {"clean", Check.Clean()},
          {"header", std::move(header)},
          {"sections", std::move(sections)},
          {"header_problems", Strings(Check.HeaderProblems)},
          {"header_notes", Strings(Check.HeaderNotes)},
          {"line_problems", Strings(Check.LineProblems)},
          {"unknown_keys", Strings(Check.UnknownKeys)},
          {"invalid_values", Strings(Check.InvalidValues)},
          {"missing_sections", Strings(Check.MissingSections)},
          {"values_taken", Check.Taken},
          {"release", Check.Release.empty() ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(Check.Release)},
          {"not_in_release", std::move(lacks)}};
}

// A heading appears only when its list has items; the release block appears only when a release
// was given.
std::string CheckText(const TSettingsCheck& Check) {
  std::string text;
  for (const auto& [key, value] : Check.Header)
    text += key + ": " + value.value_or(Tr("(missing)")) + "\n";
  text += Tr("Sections:") + "\n";
  if (Check.Sections.empty()) text += "  " + Tr("(none: the file holds no settings)") + "\n";
  for (const TFileSectionFound& section : Check.Sections)
    text += "  " + section.Name + " (" +
            FormatMessage(section.Known ? Tr("keys: %s") : Tr("keys: %s; unknown to the program"),
                          {std::to_string(section.Keys)}) +
            ")\n";
  // Captures text by reference and adds the title, then each item indented by two blanks.
  auto list = [&text](const std::string& Title, const std::vector<std::string>& Items) {
    if (Items.empty()) return;
    text += Title + "\n";
    for (const std::string& item : Items) text += "  " + item + "\n";
  };
  list(Tr("The file would not be loaded:"), Check.HeaderProblems);
  list(Tr("A load asks first:"), Check.HeaderNotes);
  list(Tr("Lines that cannot be used:"), Check.LineProblems);
  list(Tr("Unknown or obsolete keys:"), Check.UnknownKeys);
  list(Tr("Values that cannot be used:"), Check.InvalidValues);
  list(Tr("Sections the file holds nothing for (a load sets them to their standard values):"),
       Check.MissingSections);
  if (!Check.Release.empty()) {
    std::vector<std::string> lacks;
    for (const TReleaseLack& lack : Check.NotInRelease)
      lacks.push_back(FormatMessage(Tr("%s (comes with release %s)"), {lack.Name, lack.Release}));
    list(FormatMessage(Tr("Not taken by release %s of the gas ECU firmware:"), {Check.Release}),
         lacks);
  }
  text += FormatMessage(Tr("values a load takes: %s"), {std::to_string(Check.Taken)}) + "\n";
  text += (Check.Clean() ? Tr("The file is clean.") : Tr("The file has problems.")) + "\n";
  return text;
}

// --- diff ----------------------------------------------------------------------

std::vector<TSettingValue> FileSettingValues(TSettingsCore& Scratch,
                                             const TSettingsFileText& Text) {
  // Each taken value is parsed into the scratch variable, so the whole walk holds the variable
  // lock.
  std::vector<TSettingValue> values;
  const std::lock_guard variables(TVariable::AtomicSection());
  ForEachLoadLine(Text, Scratch.Logic.UIState(),
                  [&](TSectionName, const TSettingsFileLine& Line, TVariable* Variable) {
                    if (!Variable) return;
                    // For a value the variable does not take, Text stays the raw file text and
                    // Canonical is that text behind a "\x01" prefix; for a taken value both are
                    // replaced from the variable.
                    TSettingValue value{InSection(*Variable), Line.Value, Variable->VarUnit(),
                                        "\x01" + Line.Value};
                    if (ReadSettingsValue(*Variable, Line.Value) == TSettingsValueRead::Taken) {
                      value.Text = SettingText(*Variable);
                      value.Canonical = SettingsValueText(*Variable);
                    }
                    // A key repeated in another section: the first counts, as
                    // in a load.
                    for (const TSettingValue& seen : values)
                      if (seen.Name == value.Name) return;
                    values.push_back(std::move(value));
                  });
  return values;
}

std::vector<std::optional<TSettingValue>> StateSettingValues(
    TLogic& Logic, const std::vector<std::string>& Names) {
  // One slot per name, in the same order; the slot is empty when the variable is unknown or the
  // device's release skips it on saving, so B lines up with A index by index.
  std::vector<std::optional<TSettingValue>> values;
  const TReleaseVersions versions = Logic.ReleaseVersions();
  const std::lock_guard variables(TVariable::AtomicSection());
  for (const std::string& name : Names) {
    TVariable* variable = Logic.UIState().VariableByName(BareName(name));
    if (!variable || Logic.SkipVariableWhileSaving(versions, *variable)) {
      values.emplace_back();
      continue;
    }
    values.push_back(TSettingValue{name, SettingText(*variable), variable->VarUnit(),
                                   SettingsValueText(*variable)});
  }
  return values;
}

std::vector<TSettingDifference> DiffSettings(const std::vector<TSettingValue>& A,
                                             const std::vector<std::optional<TSettingValue>>& B,
                                             const std::vector<TSettingValue>& OnlyB) {
  std::vector<TSettingDifference> differences;
  // A[i] pairs with B[i]. A B that is shorter or empty at i counts as missing, and only Canonical
  // is compared, so "1.0" against "1" is no difference when both read the same. OnlyB entries
  // follow with no A side.
  for (std::size_t i = 0; i < A.size(); ++i) {
    const std::optional<TSettingValue>& b = i < B.size() ? B[i] : std::nullopt;
    if (b && b->Canonical == A[i].Canonical) continue;
    differences.push_back(
        {A[i].Name, A[i].Text, b ? std::optional<std::string>(b->Text) : std::nullopt, A[i].Unit});
  }
  for (const TSettingValue& b : OnlyB)
    differences.push_back({b.Name, std::nullopt, b.Text, b.Unit});
  return differences;
}

nlohmann::ordered_json DiffJson(const std::string& A, const std::string& B,
                                const std::optional<std::string>& Port,
                                const std::vector<TSettingDifference>& Differences) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TSettingDifference& d : Differences)
    list.push_back({{"name", d.Name}, {"a", OrNull(d.A)}, {"b", OrNull(d.B)}, {"unit", d.Unit}});
  // "equal" is true exactly when there are no differences.
  return {{"a", A},
          {"b", B},
          {"port", OrNull(Port)},
          {"equal", Differences.empty()},
          {"differences", std::move(list)}};
}

std::string DiffText(const std::vector<TSettingDifference>& Differences) {
  std::string text;
  for (const TSettingDifference& d : Differences) {
    // A missing side prints as "(none)": "X: 5 -> (none) V".
    text += d.Name + ": " + d.A.value_or(Tr("(none)")) + " -> " + d.B.value_or(Tr("(none)"));
    if (!d.Unit.empty()) text += " " + d.Unit;
    text += "\n";
  }
  return text;
}

// --- Once connected ---------------------------------------------------------------

std::string StoppedAnswering(TSettingsCore& Core) {
  // A module that lost its device sends nothing and registers nothing: a
  // read or write that ran into a silent ECU shows only here.
  if (Core.Manager.DeviceCompatible() && Core.Logic.Modules().ModuleTrel().ModuleCompatible())
    return {};
  // Returned when either the manager no longer finds the device compatible or the Trel module has
  // dropped it.
  return Tr("the ECU stopped answering");
}

std::string ReadEverything(TSettingsCore& Core) {
  TManager& manager = Core.Manager;
  // Errors are counted first, so only errors from this read count: with 2 before and 3 after,
  // errors[2] is reported.
  const std::size_t before = static_cast<std::size_t>(manager.GetSessionCommandErrorsCount());
  manager.SetTesterSkipExecute(false);
  {
    // The whole parameter read runs under the manager's lock, and the screen state is refreshed
    // after it.
    const std::lock_guard lock(manager.AtomicSection());
    manager.ReadInitParameters();
  }
  Core.Logic.ForceRefreshUI();
  const std::vector<std::string> errors = manager.SessionCommandErrors();
  if (errors.size() > before)
    return Tr("the settings could not be read whole") + ": " + OneLine(errors[before]);
  if (std::string lost = StoppedAnswering(Core); !lost.empty())
    return Tr("the settings could not be read whole") + ": " + lost;
  return {};
}

TSettingsLoad::TSettingsLoad(TSettingsCore& Core, std::filesystem::path File)
    : FCore(Core), FFile(std::move(File)) {}

// Must run before LoadConfig: CollectChanges compares against these bytes, and only variables
// recorded here can show up as changes.
void TSettingsLoad::Snapshot() {
  FBefore.clear();
  TLogic& logic = FCore.Logic;
  const TReleaseVersions versions = logic.ReleaseVersions();
  // Only the sections of the modules that answered take a file's values.
  const TSectionNames loaded = logic.ConfigSections(true);
  const std::lock_guard variables(TVariable::AtomicSection());
  // The settings a file holds for this device; a value its release has no
  // place for never reaches it.
  for (TVariable* variable : logic.UIState()) {
    const std::optional<TSectionName> section = SectionFromName(variable->Section());
    if (SettableFromFile(*variable) && section && loaded.Contains(*section) &&
        !logic.SkipVariableWhileSaving(versions, *variable) && Written(*variable))
      FBefore.push_back({variable, variable->Formatted(), Bytes(*variable)});
  }
}

// Runs inside the hook: a variable whose bytes moved becomes a change, with New as the formatted
// text and Sent as the new bytes; ReadBack stays empty until ReadBack() runs.
void TSettingsLoad::CollectChanges() {
  FChanges.clear();
  const std::lock_guard variables(TVariable::AtomicSection());
  for (const TBefore& before : FBefore) {
    const TVariable& variable = *before.Variable;
    if (Bytes(variable) == before.Bytes) continue;
    FChanges.push_back({before.Variable, InSection(variable), before.Text, variable.Formatted(),
                        variable.VarUnit(), Bytes(variable), std::nullopt, true});
  }
  // What the file asks about before anything is written.
  const TSettingsLoadReport& report = FCore.Logic.LastLoadReport();
  // The file is read again only for its line problems; the report adds invalid values, unknown
  // keys and sections set to standard values.
  FProblems = ReadSettingsFile(FFile).Text.Problems();
  FProblems.insert(FProblems.end(), report.Invalid.begin(), report.Invalid.end());
  for (const std::string& key : report.Unrecognized)
    FProblems.push_back(FormatMessage(Tr("unknown or obsolete key %s"), {key}));
  FKept = report.Kept;
  for (const std::string& section : report.Missing)
    FProblems.push_back(FormatMessage(
        Tr("no settings for section %s: a load sets it to its standard values"), {section}));
}

// A dry load. The hook records the changes and then calls Stop, so the following write question is
// declined. When the hook never ran, the load ended earlier (for example at a refused header), and
// the box texts become the problems. Returns whether the hook ran.
bool TSettingsLoad::Rehearse() {
  TLogic& logic = FCore.Logic;
  Snapshot();
  bool reached = false;
  // Right before the question that writes the device the user-interface
  // state holds what would be written.
  logic.OnAfterLoadConfig = [&] {
    reached = true;
    CollectChanges();
    FCore.UI.Stop();
  };
  FCore.UI.Begin(TSettingsUI::TMode::Rehearse);
  logic.LoadConfig(FFile, logic.ConfigSections(true), {dtoAllOptions}, logic.ReleaseVersions());
  logic.OnAfterLoadConfig = nullptr;
  // Declining leaves the device's values on screen again; make sure.
  logic.ForceRefreshUI();
  if (!reached) {
    FChanges.clear();
    FProblems = FCore.UI.Texts();
  }
  return reached;
}

// A real load in Ask mode: the hook prints the changes to stderr before the write question, which
// the policy then answers. Reached tells whether the hook ran, and the return value is
// LoadConfig's result.
bool TSettingsLoad::Run(bool& Reached) {
  TLogic& logic = FCore.Logic;
  Snapshot();
  Reached = false;
  logic.OnAfterLoadConfig = [&] {
    Reached = true;
    CollectChanges();
    std::cerr << Tr("The file changes these settings:") << "\n" << LoadChangeLines(FChanges, "  ");
  };
  FCore.UI.Begin(TSettingsUI::TMode::Ask);
  const bool loaded =
      logic.LoadConfig(FFile, logic.ConfigSections(true), {dtoAllOptions}, logic.ReleaseVersions());
  logic.OnAfterLoadConfig = nullptr;
  return loaded;
}

// Meant for after Run; a failed or partial read returns its message and leaves each ReadBack
// empty.
std::string TSettingsLoad::ReadBack() {
  if (std::string problem = ReadEverything(FCore); !problem.empty()) return problem;
  const std::lock_guard variables(TVariable::AtomicSection());
  // What the device holds: the user-interface state keeps an edit the device
  // did not take, marked unsent, and would show it as taken.
  const TVariableList* device = FCore.Logic.UIState().DevState();
  for (TSettingChange& change : FChanges) {
    // The device copy is used when there is one; otherwise the screen variable is compared with
    // the sent bytes.
    const TVariable* held = device ? device->VariableByName(change.Variable->Name()) : nullptr;
    const TVariable& shown = held ? *held : *change.Variable;
    change.ReadBack = shown.Formatted();
    change.Taken = Bytes(shown) == change.Sent;
  }
  return {};
}

// With no changes, all_of gives true.
bool TSettingsLoad::AllTaken() const {
  return std::all_of(FChanges.begin(), FChanges.end(),
                     [](const TSettingChange& c) { return c.Taken; });
}

std::string LoadChangeLines(const std::vector<TSettingChange>& Changes, const std::string& Indent) {
  std::string text;
  for (const TSettingChange& change : Changes) {
    // One line per change: Indent, name, old -> new, then the unit if there is one.
    text += Indent + change.Name + ": " + change.Old + " -> " + change.New;
    if (!change.Unit.empty()) text += " " + change.Unit;
    text += "\n";
  }
  return text;
}

nlohmann::ordered_json LoadJson(const std::string& File, const std::string& Port,
                                const std::string& Release, bool DryRun, bool Written,
                                const TSettingsLoad& Load) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  // A change with no read-back reports "taken" as null rather than the true it starts with.
  for (const TSettingChange& change : Load.Changes())
    changes.push_back({{"name", change.Name},
                       {"old", change.Old},
                       {"new", change.New},
                       {"unit", change.Unit},
                       {"read_back", OrNull(change.ReadBack)},
                       // Unknown until read back.
                       {"taken", change.ReadBack ? nlohmann::ordered_json(change.Taken)
                                                 : nlohmann::ordered_json(nullptr)}});
  return {{"file", File},
          {"port", Port},
          {"release", Release},
          {"dry_run", DryRun},
          {"written", Written},
          {"changes", std::move(changes)},
          {"problems", Strings(Load.Problems())},
          {"kept", Strings(Load.Kept())}};
}

}  // namespace trel::ctl
