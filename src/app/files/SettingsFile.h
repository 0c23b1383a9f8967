#pragma once

// Device settings files (*.xsf): an INI text with the header section "Info"
// first and then one section per group of settings, "Key=Value" lines, CR LF
// line ends (LF alone is read too).
//
// This is the file's own part: which sections exist, composing the text
// from the user-interface state, reading a file into sections and lines
// without trusting it, and taking its values into the variables. The
// questions around a load are the logic's (TLogic::LoadConfig).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/files/SettingsValueText.h"
#include "model/SectionName.h"

namespace trel {

class TVariable;
class TVariableList;

inline constexpr const char* kSettingsInfoSection = "Info";
inline constexpr const char* kSettingsFileExtension = "xsf";

// --- The fixed section sets.
TSectionNames TrelSettingsSections();      // what the gas ECU contributes
TSectionNames OBDSettingsSections();       // OBDSettings
TSectionNames AIOSettingsSections();       // the analog in/out module's five
TSectionNames ModelSections();             // model from file
TSectionNames PetrolMapSections();         // petrol map from file
TSectionNames IdentitySections();          // reset before an off-line load
TSectionNames IdentityReadOnlySections();  // copied to the device side after it
TSectionNames FullLoadResetSections();     // reset to standard before a full load (60)

// The header's key lines in the order they are written.
using TSettingsHeader = std::vector<std::pair<std::string, std::string>>;

// One "Key=Value" line of a file, with its line number (from 1).
struct TSettingsFileLine {
  std::string Key;
  std::string Value;
  int LineNumber = 0;
};

struct TSettingsFileSection {
  std::string Name;
  std::vector<TSettingsFileLine> Lines;
};

// A settings file as read: sections in file order, each with its key lines
// in file order. Reading never fails on content: what is not a section line,
// a key line, a comment or blank is listed in Problems with its line number,
// and so are repeated keys (the first one counts) and control characters.
class TSettingsFileText {
 public:
  // Larger files are not settings files (a full one is about 60 kB).
  static constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxLineLength = 4096;

  static TSettingsFileText Parse(std::string_view Text);
  // Throws ESettingsFileError (translated text) when the file cannot be
  // read or is far too large to be a settings file.
  static TSettingsFileText Load(const std::filesystem::path& File);

  const std::vector<TSettingsFileSection>& Sections() const { return FSections; }
  // Section names compare without regard to case, as INI files do.
  const TSettingsFileSection* Find(std::string_view Section) const;
  std::optional<std::string> Value(std::string_view Section, std::string_view Key) const;
  // The header's lines as "Key=Value" texts.
  std::vector<std::string> InfoStrings() const;
  const std::vector<std::string>& Problems() const { return FProblems; }

 private:
  std::vector<TSettingsFileSection> FSections;
  std::vector<std::string> FProblems;
};

// Composes a file: the header, then every persistable variable of State
// whose section is in Sections and which Skip does not leave out, grouped
// in the order each section's first variable comes in State. Throws
// ESettingsFileError for a variable without a usable section or encoding.
std::string ComposeSettingsFile(const TSettingsHeader& Header, const TVariableList& State,
                                const TSectionNames& Sections,
                                const std::function<bool(const TVariable&)>& Skip);

// Whether a file may set this variable at all: a persistable parameter of
// the program's sections, not a reading, a constant or a program-side value.
bool SettableFromFile(const TVariable& Variable);

// What taking a file's values did.
struct TSettingsLoadReport {
  std::vector<std::string> Unrecognized;  // keys without a settable variable of a selected section
  std::vector<std::string> Invalid;       // "Key=Value" lines whose value was not taken
  std::vector<TVariable*> Loaded;         // in file order
  std::vector<TVariable*> Refused;        // variables whose line was not taken
  // Settings the file lacks that have no standard value: they keep what the
  // device holds.
  std::vector<std::string> Kept;
  // Sections of the device the file holds nothing for (a full load sets
  // them to their standard values).
  std::vector<std::string> Missing;
};

// Takes the values of the selected sections (in the order of the section
// names, each section's lines in file order) into State by key name. A
// variable takes only a value of its kind within its limits; otherwise it
// keeps its value and the line is reported.
TSettingsLoadReport ApplySettingsFile(const TSettingsFileText& File, TVariableList& State,
                                      const TSectionNames& Sections);

}  // namespace trel
