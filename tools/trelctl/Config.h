#pragma once

// trelctl config: the gas ECU's configuration and calibration parameters,
// shown, set by name, or put back to the standard or factory settings.
//
// Everything the tool changes goes through the user-interface state, as the
// program's settings pages do: a value is checked by setting it on the
// variable (its limits and the release's rules refuse what the ECU must not
// get), the rules that follow a change run as they do there, and a write
// copies the state to the device. So what this tool sends is what the
// program would send for the same edit.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Watch.h"
#include "model/SectionName.h"

namespace trel {
class TManager;
class TModuleTrel;
class TVariable;
}  // namespace trel

namespace trel::ctl {

// --- Before connecting ---------------------------------------------------------

// The sections of the configuration block, then those of the calibration
// block, in the order they are shown.
const std::vector<TSectionName>& ConfigSections();
bool IsCalibrationSection(TSectionName Section);

// The sections named on the command line ("AppBasic" or "basic", any case);
// none given: all of them. Problem names a word that is no such section.
struct TConfigSectionSelection {
  TSectionNames Sections;
  std::string Problem;
};
TConfigSectionSelection SelectConfigSections(const std::vector<std::string>& Given);

// A variable of the configuration and calibration sections the catalogue
// knows, in its "Section:Name" form, and the release that brings it.
struct TConfigName {
  std::string Name;
  TSectionName Section = snUnknown;
  char Release = 'A';
  bool ReadOnly = false;  // a view or a value the program works out: never written
  bool Whole = false;     // takes whole numbers only
};
const std::vector<TConfigName>& ConfigCatalogue();

// The parameters named for get, each in its catalogue form (repeats
// dropped); a name may come without its section, in any case.
struct TConfigSelection {
  std::vector<std::string> Names;
  std::string Problem;
};
TConfigSelection SelectConfigNames(const std::vector<std::string>& Given);

// NAME=VALUE as typed for set, checked against the catalogue: the syntax,
// the name, whether it can be written and whether VALUE is a number of the
// kind it takes. The ranges depend on the ECU and are checked once
// connected.
struct TConfigAssignment {
  std::string Name;   // catalogue form
  std::string Typed;  // the value as typed
  double Value = 0;
};
struct TConfigAssignments {
  std::vector<TConfigAssignment> Items;
  std::string Problem;
};
TConfigAssignments ParseConfigAssignments(const std::vector<std::string>& Given);

// --- Once connected ----------------------------------------------------------------

// Reads the configuration (with the RGB panel block where the release has
// it) and the calibration parameters; an error text when either failed or
// left a session error.
std::string ReadSettingsBlocks(TManager& Manager, TModuleTrel& Module);
// Reads everything the factory settings write, so that they are written as
// the ECU holds them; an error text as above.
std::string ReadFactoryGroups(TManager& Manager, TModuleTrel& Module);

// The parameters of Sections the connected release has, section by section
// in the order of ConfigSections.
std::vector<TVariable*> SectionParameters(TModuleTrel& Module, const TSectionNames& Sections);

// The user-interface state's variables for Names (catalogue form); Problem
// names one the release lacks and the release that brings it.
struct TConfigVariables {
  std::vector<TVariable*> Variables;
  std::string Problem;
};
TConfigVariables FindConfigVariables(TModuleTrel& Module, const std::vector<std::string>& Names);

// {"port", "release", "sections": {section: {name: {"value", "text", "unit"}}}}
nlohmann::ordered_json ConfigJson(const std::string& Port, const std::string& Release,
                                  const std::vector<TVariable*>& Variables);
// A line with the section's name, then "  name  value unit" lines.
std::string ConfigText(const std::vector<TVariable*>& Variables);

// One parameter an edit changed in the user-interface state.
struct TConfigChange {
  std::string Name;  // "AppBasic:ConfigCylindersCount"
  TSectionName Section = snUnknown;
  std::string Old, New;
  double Wanted = 0;   // the value New stands for
  bool Asked = false;  // named by the user (not a value a rule changed with it)
  std::optional<std::string> ReadBack;
  bool Taken = true;  // what was read back is what was sent
};

// An edit of the configuration and calibration parameters: what the state
// held when it began, the values set since, the blocks to write, and what
// the ECU holds afterwards.
class TConfigEdit {
 public:
  explicit TConfigEdit(TModuleTrel& Module);

  // Sets one value on its variable; an error text (the allowed range, a
  // value the release refuses) when the variable does not take it, and the
  // variable is left as it was.
  std::string Set(const TConfigAssignment& Assignment);
  // Every parameter whose value differs from the start, in catalogue order.
  // Values set by name count as asked; with AllAsked every change does (the
  // standard settings).
  void CollectChanges(bool AllAsked);
  const std::vector<TConfigChange>& Changes() const { return FChanges; }
  bool WritesConfiguration() const;
  bool WritesCalibration() const;
  // Writes the blocks the changes lie in, each once; an error text when a
  // write failed or left a session error.
  std::string Write(TManager& Manager);
  // The blocks a write reached the ECU with ("configuration",
  // "calibration"), in order; the factory settings note theirs.
  const std::vector<std::string>& Written() const { return FWritten; }
  void NoteWritten(std::string Block) { FWritten.push_back(std::move(Block)); }
  // Reads both blocks again and compares each change with what the ECU now
  // holds; an error text when the read failed. The changes not taken are
  // marked.
  std::string ReadBack(TManager& Manager);
  bool AllTaken() const;

 private:
  struct TStart {
    TVariable* Variable;
    std::string Text;
    double Value;
  };
  TModuleTrel& FModule;
  std::vector<TStart> FStart;
  std::vector<std::string> FAsked;
  std::vector<TConfigChange> FChanges;
  std::vector<std::string> FWritten;
};

// "  name: old -> new" lines for the question.
std::string ConfigChangeLines(const std::vector<TConfigChange>& Changes);
// The changes as done: "name: old -> new" with what was read back.
std::string ConfigChangesText(const std::vector<TConfigChange>& Changes);
// {"port", "release", "changes": [{"name", "old", "new", "asked", "read_back",
// "taken"}], "written": ["configuration", "calibration"]}
nlohmann::ordered_json ConfigChangesJson(const std::string& Port, const std::string& Release,
                                         const TConfigEdit& Edit);

}  // namespace trel::ctl
