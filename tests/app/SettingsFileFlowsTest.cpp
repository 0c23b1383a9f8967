// The fitter's settings-file flows without a device: what is asked before
// off-line work is left, the save dialog with its note and its failures,
// the guards that refuse with a beep, and the save-and-restore pair around
// a firmware update. The window is a fake host that answers the file
// dialogs; the boxes are answered by a script.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedUserInterface.h"
#include "TempDir.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/files/SettingsFileFlows.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

namespace fs = std::filesystem;

// One recorded file-dialog call: the folder the dialog opened in and the file name it proposed.
// Tests check both to see where a save or a load began.
struct TDialogCall {
  fs::path InitialDir;
  std::string Name;
};

// Stands in for the window. Each file dialog is recorded and answered with the preset SaveAnswer
// or OpenAnswer. Counters record how often the flows asked the host to send changes, to set a safe
// baud rate or to reset to factory settings.
class TFakeHost : public ISettingsFileHost {
 public:
  // The call is logged before the answer, so a dialog that was shown and cancelled (one entry,
  // nullopt) can be told apart from a dialog that was never shown (no entry).
  std::optional<fs::path> AskSaveFileName(const fs::path& InitialDir,
                                          const std::string& DefaultName) override {
    SaveDialogs.push_back({InitialDir, DefaultName});
    return SaveAnswer;
  }
  std::optional<fs::path> AskOpenFileName(const fs::path& InitialDir,
                                          const std::string& PresetName) override {
    OpenDialogs.push_back({InitialDir, PresetName});
    return OpenAnswer;
  }
  // Counts the request, then runs the test's hook. The hook decides whether the changes count as
  // sent by clearing or keeping the modified flag.
  void WriteAllChangedSettingsToDevice() override {
    ++ChangeWrites;
    if (WriteChanges) WriteChanges();
  }
  // Only counted. Tests compare the count with the number of flows that got past their guards.
  void SetSafeBaudRate() override { ++SafeBaudRates; }
  // Records the flag's value at each refresh. With the flag set while the work runs and cleared
  // afterwards, the first entry is true and the last is false. With no flag set, nothing is
  // recorded.
  void ShowStatusLabel() override {
    if (StatusFlag) Labels.push_back(StatusFlag->load());
  }
  // Both page checks always answer true, so the flows never take a path for inactive pages here.
  bool OBDPagesActive() const override { return true; }
  bool InOutPagesActive() const override { return true; }
  // ResetAnswer is true by default. The built-in file test sets it to false to see a declined
  // reset stop the load.
  bool ResetFactorySettings() override {
    ++Resets;
    return ResetAnswer;
  }

  // A nullopt answer means the fitter closed that dialog without choosing a file.
  std::optional<fs::path> SaveAnswer, OpenAnswer;
  std::vector<TDialogCall> SaveDialogs, OpenDialogs;
  // If this is left empty, ChangeWrites is still counted but the modified flag is left as it was.
  std::function<void()> WriteChanges;
  int ChangeWrites = 0;
  int SafeBaudRates = 0;
  int Resets = 0;
  bool ResetAnswer = true;
  // The manager flag whose state each status-label refresh records.
  const std::atomic<bool>* StatusFlag = nullptr;
  std::vector<bool> Labels;
};

// Builds the application objects with every folder under a temporary directory and no device port.
// The members are destroyed in reverse order of declaration, so Flows goes first and the objects
// it references go after it.
struct TFlowsRig {
  TFlowsRig() {
    TAppFolderRoots roots;
    // The program folders point inside the temporary directory, so the program folder paths do not
    // reach the real installation.
    roots.ProgramDir = roots.ProgramFilesDir = Dir.Path() / "prog";
    roots.ProgramName = "trelmorlo";
    Common = std::make_unique<TCommon>(UI, Shell, roots);
    Logic = std::make_unique<TLogic>(Manager, *Common);
    Config = std::make_unique<TConfig>(*Common, roots);
    // The data folder starts at the temporary root. Tests compare the save dialog's starting
    // folder with it, and a successful save moves it to the saved file's folder.
    Config->SetDataDir(Dir.Path());
    Flows = std::make_unique<TSettingsFileFlows>(*Logic, *Config, Host);
    // Flows that refuse to run do so with a beep, so counting beeps tells a refusal from a
    // cancelled dialog.
    Logic->OnBeep = [this] { ++Beeps; };
  }

  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }
  TModuleAdapter& Adapter() { return Logic->Modules().ModuleAdapter(); }
  // A gas ECU identified once: what off-line work after a connection, or
  // after loading a file, knows.
  void IdentifyGasEcu() {
    // Giving the gas ECU a main and release version makes it count as identified. The values are
    // only required to be set.
    Trel().DeviceInfo().AppMainVersion().SetIntValue(0x44);
    Trel().DeviceInfo().AppReleaseVersion().SetIntValue('K');
    // The device's own answers are no edit of the fitter's.
    Logic->UIState().SetModified(false);
  }
  // Off-line mode with an identified ECU is the state in which work can be lost, so the question
  // before leaving is asked here.
  void OffLineWithIdentity() {
    Manager.SetOffLineMode(true);
    IdentifyGasEcu();
  }
  // The gas ECU answers (no port behind it: nothing may be exchanged).
  void ConnectGasEcu() {
    IdentifyGasEcu();
    // Marking the module compatible makes it count as answering, although no port stands behind
    // it.
    Trel().SetModuleCompatible(true);
  }
  void ConnectAdapter() {
    // Both flags are needed for the adapter to count as answering after an update.
    Adapter().SetEnabled(true);
    Adapter().SetModuleCompatible(true);
  }
  // Keeps the texts of the recorded boxes of one type, in the order they were shown. This lets a
  // test check warnings or errors while ignoring questions.
  std::vector<std::string> Texts(TMsgDlgType Type) const {
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& box : UI.Shown)
      if (box.Type == Type) texts.push_back(box.Text);
    return texts;
  }
  // Saves File through the save dialog (off-line work allowed).
  void SaveTo(const fs::path& File) {
    // After the save, the dialog and box records are cleared so the calling test sees only what
    // follows. A failed ASSERT returns only from this helper: the test is marked failed, but the
    // caller goes on.
    Host.SaveAnswer = File;
    ASSERT_TRUE(Flows->PerformSaveConfigFile());
    Host.SaveDialogs.clear();
    UI.Shown.clear();
  }

  // Declared first, so it is destroyed after every object that may write into it.
  TTempDir Dir;
  TScriptedUserInterface UI;
  TNullSystemShell Shell;
  std::unique_ptr<TCommon> Common;
  // Declared before Logic, which keeps a reference to it.
  TManager Manager;
  std::unique_ptr<TLogic> Logic;
  std::unique_ptr<TConfig> Config;
  TFakeHost Host;
  std::unique_ptr<TSettingsFileFlows> Flows;
  int Beeps = 0;
};

// Binary mode returns the bytes exactly as written, with no line-end translation. A missing file
// yields an empty string.
std::string ReadText(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- The question before off-line work is left.

struct TQueryCase {
  const char* Name;
  // Brings the rig into the case's state before the scripted answers are set.
  std::function<void(TFlowsRig&)> Setup;
  bool Force;
  std::deque<TModalResult> Answers;
  bool DialogAnswers;  // the save dialog returns a file
  // Expected is the return value. Asked tells whether the save question was the first box shown.
  // FileWritten tells whether car.xsf exists afterwards.
  bool Expected;
  bool Asked;
  bool FileWritten;
};

// Worked case "off-line, Yes, dialog cancelled": the fitter answers Yes, the save dialog returns
// nothing, and the call returns false, because leaving without the chosen save would lose work.
TEST(SettingsFileFlows, QuerySaveSettingsFileAsksOnlyWhenOffLineWorkCouldBeLost) {
  const auto offLine = [](TFlowsRig& Rig) { Rig.OffLineWithIdentity(); };
  // Without off-line mode and an identity, nothing is asked and the call returns true. Force makes
  // a connected ECU ask as well. Cancel, a refused box, or a Yes whose save fails each return
  // false.
  const TQueryCase cases[] = {
      {"nothing identified",
       [](TFlowsRig& Rig) { Rig.Manager.SetOffLineMode(true); },
       false,
       {},
       true,
       true,
       false,
       false},
      {"adapter alone",
       [](TFlowsRig& Rig) {
         Rig.OffLineWithIdentity();
         Rig.Logic->SetAdapterStandalone(true);
       },
       false,
       {},
       true,
       true,
       false,
       false},
      {"connected",
       [](TFlowsRig& Rig) { Rig.ConnectGasEcu(); },
       false,
       {},
       true,
       true,
       false,
       false},
      {"connected, forced, No",
       [](TFlowsRig& Rig) { Rig.ConnectGasEcu(); },
       true,
       {mrNo},
       true,
       true,
       true,
       false},
      {"off-line, Cancel", offLine, false, {mrCancel}, true, false, true, false},
      {"off-line, default button", offLine, false, {}, true, true, true, false},
      {"off-line, No", offLine, false, {mrNo}, true, true, true, false},
      {"off-line, Yes, dialog cancelled", offLine, false, {mrYes}, false, false, true, false},
      {"off-line, Yes, saved", offLine, false, {mrYes}, true, true, true, true},
      {"off-line, box refused", offLine, false, {mrRefused}, true, false, true, false},
  };
  for (const TQueryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlowsRig rig;
    c.Setup(rig);
    // With no scripted answers, the box returns its default button, so "off-line, default button"
    // behaves like No.
    rig.UI.Answers = c.Answers;
    const fs::path file = rig.Dir / "car.xsf";
    if (c.DialogAnswers) rig.Host.SaveAnswer = file;
    // The question is the only box expected first, so its text identifies it.
    EXPECT_EQ(rig.Flows->QuerySaveSettingsFile(c.Force), c.Expected);
    const bool asked = !rig.UI.Shown.empty() &&
                       rig.UI.Shown.front().Text == "Do you want to save settings to file?";
    EXPECT_EQ(asked, c.Asked);
    if (asked) {
      EXPECT_EQ(rig.UI.Shown.front().Buttons, TMsgDlgButtons::mbYesNoCancel);
      // With No as the default, a fitter who just presses Enter leaves without saving but is never
      // taken into a save dialog.
      EXPECT_EQ(rig.UI.Shown.front().DefaultButton, mrNo) << "leaving unsaved is not the default";
    }
    const bool saveOffered = !rig.Host.SaveDialogs.empty();
    // The save dialog must appear exactly when the only answer given was Yes.
    EXPECT_EQ(saveOffered, c.Answers == std::deque<TModalResult>{mrYes});
    EXPECT_EQ(fs::exists(file), c.FileWritten);
  }
}

// Loading replaces the current settings, so the same question comes first. Cancel ends the load
// before the open dialog is shown.
TEST(SettingsFileFlows, LoadSettingsAsksAboutOffLineWorkBeforeTheOpenDialog) {
  TFlowsRig rig;
  rig.OffLineWithIdentity();
  rig.UI.Answers = {mrCancel};
  EXPECT_FALSE(rig.Flows->LoadConfig());
  EXPECT_TRUE(rig.Host.OpenDialogs.empty());
}

// --- Saving.

TEST(SettingsFileFlows, SaveRemembersTheFileAndShowsTheFlagWhileWriting) {
  TFlowsRig rig;
  rig.OffLineWithIdentity();
  // Each label refresh records the manager's writing flag, showing it set during the save.
  rig.Host.StatusFlag = &rig.Manager.FWritingSettingsToFile;
  fs::create_directories(rig.Dir / "cars");
  const fs::path file = rig.Dir / "cars" / "golf.xsf";
  rig.Host.SaveAnswer = file;

  ASSERT_TRUE(rig.Flows->PerformSaveConfigFile());
  // The dialog starts in the data folder set by the rig. After the save, that folder becomes the
  // saved file's folder ("cars").
  EXPECT_EQ(rig.Host.SaveDialogs.at(0).InitialDir, rig.Dir.Path());
  // An "[Info]" section in the file shows that real settings content was written.
  EXPECT_NE(ReadText(file).find("[Info]"), std::string::npos);
  EXPECT_EQ(rig.Flows->LastOpenSaveConfigPath(), file);
  EXPECT_EQ(rig.Flows->LastOpenSaveConfigFileName(), "golf.xsf");
  EXPECT_EQ(rig.Config->DataDir(), rig.Dir / "cars");
  // The link is set to a safe baud rate once for each flow that passes its guards.
  EXPECT_EQ(rig.Host.SafeBaudRates, 1);
  ASSERT_FALSE(rig.Host.Labels.empty());
  EXPECT_TRUE(rig.Host.Labels.front());
  EXPECT_FALSE(rig.Host.Labels.back()) << "the flag is cleared when the save ends";
  EXPECT_FALSE(rig.Manager.FWritingSettingsToFile);
}

// The file is written in every case. The warning comes only when the gas ECU never answered after
// a connection and the adapter is not working alone.
TEST(SettingsFileFlows, SaveWithoutTheBasicGasEcuSettingsWritesTheFileAndWarns) {
  struct TCase {
    const char* Name;
    bool GasEcuAnswered;
    bool AdapterAlone;
    bool Note;
  };
  const TCase cases[] = {
      {"gas ECU settings", true, false, false},
      {"no gas ECU settings", false, false, true},
      {"adapter working alone", false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlowsRig rig;
    rig.OffLineWithIdentity();
    rig.Trel().SetModuleWasCompatibleAfterConnect(c.GasEcuAnswered);
    rig.Logic->SetAdapterStandalone(c.AdapterAlone);
    const fs::path file = rig.Dir / "car.xsf";
    rig.Host.SaveAnswer = file;
    EXPECT_TRUE(rig.Flows->PerformSaveConfigFile());
    EXPECT_TRUE(fs::exists(file));
    const std::vector<std::string> warnings = rig.Texts(TMsgDlgType::mtWarning);
    EXPECT_EQ(warnings, c.Note ? std::vector<std::string>{"Saved file is probably invalid"}
                               : std::vector<std::string>{});
  }
}

// The old file is saved first, so the remembered path has a value that a failed save must keep.
TEST(SettingsFileFlows, AFailedSaveKeepsTheOldFileAndIsNotRemembered) {
  TFlowsRig rig;
  rig.OffLineWithIdentity();
  const fs::path old = rig.Dir / "old.xsf";
  rig.SaveTo(old);
  // A folder stands where the new file should go: the rename fails.
  const fs::path blocked = rig.Dir / "blocked.xsf";
  fs::create_directories(blocked / "inside");
  rig.Host.SaveAnswer = blocked;

  // The save fails with exactly one error box. The remembered path stays at old.xsf, and the
  // folder in the way is left intact.
  EXPECT_FALSE(rig.Flows->PerformSaveConfigFile());
  EXPECT_EQ(rig.Texts(TMsgDlgType::mtError).size(), 1u);
  EXPECT_EQ(rig.Flows->LastOpenSaveConfigPath(), old);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  // No name starting with a dot is left in the folder, which is how the test checks that no
  // temporary file stayed behind.
  for (const fs::directory_entry& entry : fs::directory_iterator(rig.Dir.Path()))
    EXPECT_NE(entry.path().filename().string().front(), '.')
        << "no temporary file is left: " << entry.path();
  EXPECT_FALSE(rig.Manager.FWritingSettingsToFile);
}

// Unsent changes are written to the device first. If the modified flag is still set afterwards,
// the save stops before its dialog and returns false. The send is tried exactly once in both
// cases.
TEST(SettingsFileFlows, UnsentChangesThatStayUnsentStopTheSave) {
  for (const bool sent : {true, false}) {
    SCOPED_TRACE(sent ? "changes sent" : "changes stay");
    TFlowsRig rig;
    rig.ConnectGasEcu();
    rig.Logic->UIState().SetModified(true);
    rig.Host.WriteChanges = [&rig, sent] { rig.Logic->UIState().SetModified(!sent); };
    rig.Host.SaveAnswer = rig.Dir / "car.xsf";
    EXPECT_EQ(rig.Flows->PerformSaveConfigFile(), sent);
    EXPECT_EQ(rig.Host.ChangeWrites, 1);
    EXPECT_EQ(rig.Host.SaveDialogs.size(), sent ? 1u : 0u);
  }
}

// --- Guards.

TEST(SettingsFileFlows, FileFlowsAreRefusedWithABeepWhileTheDeviceIsBusyOrLocked) {
  struct TCase {
    const char* Name;
    std::function<void(TFlowsRig&)> Setup;
    bool SaveRefused;
    bool LoadRefused;
  };
  // A work type of 3, an update in progress, or a locked ECU refuse both flows. A work type of 1
  // lets both flows through to their dialogs.
  const TCase cases[] = {
      {"injector test",
       [](TFlowsRig& Rig) { Rig.Trel().UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(3); },
       true, true},
      {"firmware update",
       [](TFlowsRig& Rig) { Rig.Logic->Modules().ModuleBootloader().SetUpdateInProgress(true); },
       true, true},
      {"locked gas ECU",
       [](TFlowsRig& Rig) { Rig.Trel().UIStateTrel().UIVar(tuRealDeviceIsLocked).SetIntValue(1); },
       true, true},
      {"calibration running",
       [](TFlowsRig& Rig) { Rig.Trel().UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(1); },
       false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlowsRig rig;
    rig.ConnectGasEcu();
    c.Setup(rig);
    rig.Logic->UIState().SetModified(false);  // the device's answers
    rig.Host.SaveAnswer = std::nullopt;
    rig.Host.OpenAnswer = std::nullopt;

    // Returns false in every case: either the flow is refused, or the dialog answers nothing.
    // Beeps and dialog records tell which.
    EXPECT_FALSE(rig.Flows->PerformSaveConfigFile());
    EXPECT_EQ(rig.Beeps, c.SaveRefused ? 1 : 0);
    EXPECT_EQ(rig.Host.SaveDialogs.empty(), c.SaveRefused);

    rig.Beeps = 0;
    EXPECT_FALSE(rig.Flows->LoadConfigFile(true));
    EXPECT_EQ(rig.Beeps, c.LoadRefused ? 1 : 0);
    EXPECT_EQ(rig.Host.OpenDialogs.empty(), c.LoadRefused);
    // Worked numbers: when both flows are refused the count is 0, and for "calibration running" it
    // is 2, one per flow that reached its dialog.
    EXPECT_EQ(rig.Host.SafeBaudRates, (c.SaveRefused ? 0 : 1) + (c.LoadRefused ? 0 : 1))
        << "a refused flow leaves the link alone";
  }
}

// --- Loading.

TEST(SettingsFileFlows, OffLineLoadTakesTheFileAndRemembersIt) {
  TFlowsRig rig;
  rig.OffLineWithIdentity();
  fs::create_directories(rig.Dir / "cars");
  const fs::path file = rig.Dir / "cars" / "golf.xsf";
  rig.SaveTo(file);
  // The data folder is reset to the root after the save moved it. The "cars" start in the open
  // dialog therefore comes from the remembered file, not from the data folder.
  rig.Config->SetDataDir(rig.Dir.Path());
  rig.Host.OpenAnswer = file;
  rig.Host.StatusFlag = &rig.Manager.FReadingSettingsFromFile;

  EXPECT_TRUE(rig.Flows->LoadConfigFile(true));
  ASSERT_EQ(rig.Host.OpenDialogs.size(), 1u);
  EXPECT_EQ(rig.Host.OpenDialogs[0].InitialDir, rig.Dir / "cars")
      << "the open dialog starts where the last file was";
  EXPECT_EQ(rig.Host.OpenDialogs[0].Name, "") << "a fitter's own load presets no name";
  EXPECT_EQ(rig.Texts(TMsgDlgType::mtInformation).size(), 1u) << "the off-line notice";
  EXPECT_EQ(rig.Flows->LastOpenSaveConfigPath(), file);
  ASSERT_FALSE(rig.Host.Labels.empty());
  EXPECT_TRUE(rig.Host.Labels.front());
  EXPECT_FALSE(rig.Manager.FReadingSettingsFromFile);
}

TEST(SettingsFileFlows, BuiltInFilesAreRefusedWhenMissingOrNotAllowed) {
  struct TCase {
    const char* Name;
    std::string FileName;
    bool Present;
    bool ResetFirmware;
    int Beeps;
    int Resets;
    std::vector<std::string> Warnings;
  };
  // Every case fails. An empty name beeps. A missing file warns with its name. An off-line load
  // without a firmware reset beeps. A declined reset is asked once and stops the load without a
  // beep.
  const TCase cases[] = {
      {"none configured", "", false, false, 1, 0, {}},
      {"missing",
       "lpg.xsf",
       false,
       true,
       0,
       0,
       {"Error while reading configuration file.\n\nlpg.xsf - file not found!"}},
      {"off-line, not authorised", "lpg.xsf", true, false, 1, 0, {}},
      {"factory reset declined", "lpg.xsf", true, true, 0, 1, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlowsRig rig;
    rig.OffLineWithIdentity();
    rig.Host.ResetAnswer = false;
    if (c.Present) {
      // The file is created at the path Common resolves for the resource name, so only the
      // authorisation and reset checks remain in its way.
      const fs::path file = rig.Common->AppRelativeResourcePath(c.FileName);
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "[Info]\n";
    }
    EXPECT_FALSE(rig.Flows->FileLoadConfigResource(c.FileName, c.ResetFirmware, dtoAllOptions));
    EXPECT_EQ(rig.Beeps, c.Beeps);
    EXPECT_EQ(rig.Host.Resets, c.Resets);
    EXPECT_EQ(rig.Texts(TMsgDlgType::mtWarning), c.Warnings);
    // A failed built-in load is never remembered as the fitter's file.
    EXPECT_EQ(rig.Flows->LastOpenSaveConfigFileName(), "");
  }
}

// --- Around a firmware update.

TEST(SettingsFileFlows, CancellingTheSaveBeforeAnUpdateKeepsTheRememberedFile) {
  // Yes is answered to the question, but the dialog is closed. The update must then be cancelled,
  // and nothing may be marked for restoring.
  TFlowsRig rig;
  rig.ConnectGasEcu();
  const fs::path old = rig.Dir / "old.xsf";
  rig.SaveTo(old);
  rig.Host.SaveAnswer = std::nullopt;
  rig.UI.Answers = {mrYes};

  int result = 0;
  rig.Flows->SaveSettingsFileQuestion(true, result);
  EXPECT_EQ(result, mrCancel) << "no file saved: the update must not run";
  ASSERT_EQ(rig.Host.SaveDialogs.size(), 1u);
  EXPECT_EQ(rig.Host.SaveDialogs[0].Name, "") << "the older file is not offered for this update";
  EXPECT_EQ(rig.Flows->LastOpenSaveConfigPath(), old);
  EXPECT_EQ(rig.Flows->LastOpenSaveConfigFileName(), "old.xsf");
  EXPECT_EQ(rig.Flows->RestoreConfigType(), TRestoreConfigType::rctNone);

  // After such an update nothing is offered back.
  result = 1;
  rig.Flows->RestoreSettingsFileQuestion(result);
  EXPECT_EQ(result, 1);
}

// The target folder does not exist, so the write fails. The result is Cancel and, as no save ever
// succeeded, no path is remembered.
TEST(SettingsFileFlows, AFailedSaveBeforeAnUpdateCancelsItAndLeavesNothingToRestore) {
  TFlowsRig rig;
  rig.ConnectGasEcu();
  rig.Host.SaveAnswer = rig.Dir / "no-such-folder" / "car.xsf";
  rig.UI.Answers = {mrYes};
  int result = 0;
  rig.Flows->SaveSettingsFileQuestion(true, result);
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(rig.Flows->RestoreConfigType(), TRestoreConfigType::rctNone);
  EXPECT_TRUE(rig.Flows->LastOpenSaveConfigPath().empty());
}

struct TUpdateCase {
  const char* Name;
  bool GasEcu;  // the update's target
  TModalResult SaveAnswer;
  // These fields choose which devices count as answering when the restore question is due.
  bool GasEcuBack, AdapterBack;  // who answers after the update
  bool RestoreAsked;
  TRestoreConfigType PendingAfter;
};

// Worked case "gas ECU not back": the gas ECU's settings were saved, and then only the adapter
// answers. No box is shown, the result stays 1, and rctDevice stays pending for a later call.
TEST(SettingsFileFlows, TheRestoreIsOfferedForTheDeviceWhoseSettingsWereSaved) {
  const TUpdateCase cases[] = {
      {"gas ECU back", true, mrYes, true, false, true, TRestoreConfigType::rctNone},
      {"gas ECU not back", true, mrYes, false, true, false, TRestoreConfigType::rctDevice},
      {"adapter back", false, mrYes, true, true, true, TRestoreConfigType::rctNone},
      {"adapter not back", false, mrYes, true, false, false, TRestoreConfigType::rctAdapter},
      {"not saved", true, mrNo, true, false, false, TRestoreConfigType::rctNone},
  };
  for (const TUpdateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlowsRig rig;
    rig.ConnectGasEcu();
    const fs::path file = rig.Dir / "before-update.xsf";
    rig.Host.SaveAnswer = file;
    rig.UI.Answers = {c.SaveAnswer};
    int result = 0;
    // The target decides the device named in the warning and which restore becomes pending.
    rig.Flows->SaveSettingsFileQuestion(c.GasEcu, result);
    EXPECT_EQ(result, c.SaveAnswer);
    const std::string target = c.GasEcu ? "Gas ECU." : "OBD Adapter.";
    EXPECT_EQ(rig.UI.Shown.at(0).Text,
              "Attention! Update process will write default settings into " + target +
                  "\nIt is recommended to save settings to a file and load them back after "
                  "update.\n\nSave current settings to file?");

    // The update: the target restarts; whoever answers afterwards.
    if (!c.GasEcuBack) rig.Trel().SetModuleCompatible(false);
    // The adapter answering matters only when it was the update's target.
    if (c.AdapterBack) rig.ConnectAdapter();
    rig.UI.Shown.clear();
    rig.UI.Answers = {mrNo};
    // Answering No to the restore box sets the result to mrNo, and the pending restore is dropped
    // either way.
    result = 1;
    rig.Flows->RestoreSettingsFileQuestion(result);
    EXPECT_EQ(result, c.RestoreAsked ? mrNo : 1);
    EXPECT_EQ(rig.Flows->RestoreConfigType(), c.PendingAfter);
    if (!c.RestoreAsked) {
      EXPECT_TRUE(rig.UI.Shown.empty());
      continue;
    }
    ASSERT_EQ(rig.UI.Shown.size(), 1u);
    EXPECT_EQ(rig.UI.Shown[0].Caption, "Load settings after update");
    EXPECT_EQ(rig.UI.Shown[0].Text,
              std::string("Update finished successfully.\n\nLoad settings saved before ") +
                  (c.GasEcu ? "Gas ECU" : "OBD Adapter") + " update?");
  }
}

// The restore is called back while the bootloader still reports an update in progress. Unlike the
// guard test, this flag must not refuse the load here.
TEST(SettingsFileFlows, TheRestoreOpensTheSavedFileWhileTheUpdateStillRuns) {
  TFlowsRig rig;
  rig.ConnectGasEcu();
  fs::create_directories(rig.Dir / "cars");
  const fs::path file = rig.Dir / "cars" / "before-update.xsf";
  rig.Host.SaveAnswer = file;
  rig.UI.Answers = {mrYes};
  int result = 0;
  rig.Flows->SaveSettingsFileQuestion(true, result);
  ASSERT_EQ(result, mrYes);
  ASSERT_TRUE(fs::exists(file));
  // The data folder is reset, so the open dialog's folder must come from the file saved before the
  // update.
  rig.Config->SetDataDir(rig.Dir.Path());

  // The update calls back before it clears its own flag.
  rig.Logic->Modules().ModuleBootloader().SetUpdateInProgress(true);
  rig.UI.Answers = {mrYes};
  // The dialog is closed without a choice, yet the restore still returns the Yes answered to its
  // box.
  rig.Host.OpenAnswer = std::nullopt;  // the fitter looks, and closes the dialog
  result = 1;
  rig.Flows->RestoreSettingsFileQuestion(result);
  EXPECT_EQ(result, mrYes);
  EXPECT_EQ(rig.Beeps, 0);
  ASSERT_EQ(rig.Host.OpenDialogs.size(), 1u);
  EXPECT_EQ(rig.Host.OpenDialogs[0].InitialDir, rig.Dir / "cars");
  // The open dialog proposes the name of the file saved before the update.
  EXPECT_EQ(rig.Host.OpenDialogs[0].Name, "before-update.xsf");
  // The pending restore is cleared after being offered, even though nothing was loaded.
  EXPECT_EQ(rig.Flows->RestoreConfigType(), TRestoreConfigType::rctNone) << "offered once";
}

}  // namespace
}  // namespace trel::test
