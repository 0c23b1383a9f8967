#pragma once

// trelctl settings: settings files (*.xsf) saved from the gas ECU, checked
// without a device, compared with each other or with the device, and loaded
// into it.
//
// Everything goes through the program's own logic (TLogic): a save writes
// the file the window would write, a load asks the questions the window
// asks, and a check takes the file's values into the variables of a logic
// that is connected to nothing, so that a value is judged by the same
// limits and rules that a load uses.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/files/SettingsFile.h"

namespace trel::ctl {

// Answers the logic's boxes and keeps their texts. Policy answers by the
// tool's policy without a word (connecting). Rehearse says Yes to every
// question until Stop() and No after it: a rehearsal of a load goes through
// all the file's questions and stops at the one that would write the
// device. Ask prints every box on stderr and answers by the policy.
class TSettingsUI : public IUserInterface {
 public:
  enum class TMode { Policy, Rehearse, Ask };

  explicit TSettingsUI(TPolicyUserInterface::TPolicy Policy) : FPolicy(Policy) {}

  TModalResult ShowMessageBox(const TMessageBoxRequest& Request) override;
  std::optional<std::string> ShowInputBox(const TInputBoxRequest&) override { return {}; }

  // Starts afresh in Mode: no texts kept, not stopped.
  void Begin(TMode Mode);
  void Stop() { FStopped = true; }
  // The texts shown since Begin, each on one line.
  const std::vector<std::string>& Texts() const { return FTexts; }

 private:
  TPolicyUserInterface FPolicy;
  TMode FMode = TMode::Policy;
  bool FStopped = false;
  std::vector<std::string> FTexts;
};

// The program's core as the window holds it, without the window.
struct TSettingsCore {
  explicit TSettingsCore(TPolicyUserInterface::TPolicy Policy);
  TSettingsUI UI;
  TNullSystemShell Shell;
  TCommon Common;
  TManager Manager;
  TLogic Logic;
};

// --- Before connecting ---------------------------------------------------------

// The sections a file can hold: the gas ECU's, the OBD module's and the
// analog module's.
TSectionNames FileSectionsKnown();

// --sections: names separated by commas, each the full section name or an
// "App" section without "App", in any case.
struct TFileSectionSelection {
  TSectionNames Sections;
  std::string Problem;
};
TFileSectionSelection SelectFileSections(const std::string& Given);

// --release: one letter of a gas ECU firmware release, in any case; empty
// when it is none.
std::string ReleaseLetter(const std::string& Given);

// Reads a settings file; Problem holds the reason when it cannot be read.
struct TLoadedFile {
  TSettingsFileText Text;
  std::string Problem;
};
TLoadedFile ReadSettingsFile(const std::filesystem::path& File);

// --- check -----------------------------------------------------------------------

struct TFileSectionFound {
  std::string Name;
  bool Known = false;
  std::size_t Keys = 0;
};

// A setting of the file that the release asked about does not have.
struct TReleaseLack {
  std::string Name;     // "AppBasic:ConfigHotStartTemp"
  std::string Release;  // the first release that has it
};

struct TSettingsCheck {
  std::string File;
  // Device, Product, SoftVersion and SaveDate as the file gives them.
  std::vector<std::pair<std::string, std::optional<std::string>>> Header;
  std::vector<TFileSectionFound> Sections;  // in file order, without the header
  std::vector<std::string> HeaderProblems;  // the file would not be loaded
  std::vector<std::string> HeaderNotes;     // a load would ask about these first
  std::vector<std::string> LineProblems;
  std::vector<std::string> UnknownKeys;
  std::vector<std::string> InvalidValues;  // "Key=Value (why)"
  std::string Release;                     // empty: not asked
  std::vector<TReleaseLack> NotInRelease;
  // Gas ECU sections a file of its release holds that this one lacks (cut
  // short, or saved in part): a full load sets them to standard values.
  std::vector<std::string> MissingSections;
  std::size_t Taken = 0;  // values a load would take

  bool Clean() const;
};

// Checks File (already read) in Scratch, a core connected to nothing; its
// user-interface state takes the values.
TSettingsCheck CheckSettingsFile(TSettingsCore& Scratch, const std::string& File,
                                 const TSettingsFileText& Text, const std::string& Release);

// {"file", "clean", "header": {"Device", "Product", "SoftVersion", "SaveDate"}
// (null when missing), "sections": [{"name", "known", "keys"}],
// "header_problems": [text], "header_notes": [text], "line_problems": [text],
// "unknown_keys": [key], "invalid_values": [text], "missing_sections": [name],
// "values_taken",
// "release": letter | null, "not_in_release": [{"name", "release"}]}
nlohmann::ordered_json CheckJson(const TSettingsCheck& Check);
std::string CheckText(const TSettingsCheck& Check);

// --- diff ----------------------------------------------------------------------

// A parameter's value as the user sees it.
struct TSettingValue {
  std::string Name;  // "AppBasic:ConfigCylindersCount"
  std::string Text;  // as shown (the file's text when it is no value)
  std::string Unit;
  std::string Canonical;  // what compares: the value as a file writes it
};

// The values of File's parameters (keys of a settable variable in a known
// section), in the order a load takes them, judged in a fresh Scratch.
std::vector<TSettingValue> FileSettingValues(TSettingsCore& Scratch, const TSettingsFileText& Text);
// The values the logic's user-interface state holds for Names; nothing for
// a name the connected release lacks.
std::vector<std::optional<TSettingValue>> StateSettingValues(TLogic& Logic,
                                                             const std::vector<std::string>& Names);

struct TSettingDifference {
  std::string Name;
  std::optional<std::string> A, B;  // nothing: the parameter is missing on that side
  std::string Unit;
};
// Every parameter whose value differs, or which one side lacks; A's order
// first, then what only B has.
std::vector<TSettingDifference> DiffSettings(const std::vector<TSettingValue>& A,
                                             const std::vector<std::optional<TSettingValue>>& B,
                                             const std::vector<TSettingValue>& OnlyB = {});

// {"a", "b", "port" | null, "equal", "differences": [{"name", "a", "b", "unit"}]}
// ("a"/"b" of a difference null where missing).
nlohmann::ordered_json DiffJson(const std::string& A, const std::string& B,
                                const std::optional<std::string>& Port,
                                const std::vector<TSettingDifference>& Differences);
// "name: a -> b unit" lines.
std::string DiffText(const std::vector<TSettingDifference>& Differences);

// --- Once connected ---------------------------------------------------------------

// Reads everything the connection's first read would (the tool connects
// without it) and puts it into the user-interface state; an error text when
// the device left a session error.
std::string ReadEverything(TSettingsCore& Core);
// "the ECU stopped answering" when the gas ECU was lost (its module then
// sends nothing and registers no error), or nothing.
std::string StoppedAnswering(TSettingsCore& Core);

// One setting a load changes.
struct TSettingChange {
  TVariable* Variable = nullptr;
  std::string Name;
  std::string Old, New, Unit;
  std::vector<std::uint8_t> Sent;
  std::optional<std::string> ReadBack;
  bool Taken = true;
};

// A load of File into the connected device.
class TSettingsLoad {
 public:
  TSettingsLoad(TSettingsCore& Core, std::filesystem::path File);

  // Goes through the load up to the question that writes the device and
  // says No to it: the changes the file makes, the file's problems. False
  // when the file would not be loaded at all (Problems says why).
  bool Rehearse();
  // Loads with the questions asked and answered by the policy. Reached
  // tells whether the last question (the one that writes) was asked.
  bool Run(bool& Reached);
  // Reads everything back and marks the changes the device did not take;
  // an error text when the read failed.
  std::string ReadBack();

  const std::vector<TSettingChange>& Changes() const { return FChanges; }
  // The file's problems a load asks about (line problems, values not
  // taken, unknown keys), or why the file is not loaded, one per line.
  const std::vector<std::string>& Problems() const { return FProblems; }
  // Settings the file lacks that have no standard value: the ECU keeps its
  // own ("Section:Name").
  const std::vector<std::string>& Kept() const { return FKept; }
  bool AllTaken() const;

 private:
  void Snapshot();
  void CollectChanges();

  TSettingsCore& FCore;
  std::filesystem::path FFile;
  struct TBefore {
    TVariable* Variable;
    std::string Text;
    std::vector<std::uint8_t> Bytes;
  };
  std::vector<TBefore> FBefore;
  std::vector<TSettingChange> FChanges;
  std::vector<std::string> FProblems;
  std::vector<std::string> FKept;
};

// "name: old -> new unit" lines, each after Indent.
std::string LoadChangeLines(const std::vector<TSettingChange>& Changes,
                            const std::string& Indent = {});
// {"file", "port", "release", "dry_run", "written", "changes": [{"name", "old",
// "new", "unit", "read_back" | null, "taken"}], "problems": [text]}
nlohmann::ordered_json LoadJson(const std::string& File, const std::string& Port,
                                const std::string& Release, bool DryRun, bool Written,
                                const TSettingsLoad& Load);

}  // namespace trel::ctl
