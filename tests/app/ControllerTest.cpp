// The controller without a device: its catalogue of actions, the guards and
// questions of the connection flows, the close query and the flags it
// hands the window.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LogicRig.h"
#include "app/controller/Controller.h"
#include "app/core/Config.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// The window as the controller sees it: records what it was asked to do.
struct TFakeMainForm : IOrvexMainForm {
  // Only the page name is kept; the action and flag arguments are dropped, so a test can compare
  // the sequence of requested pages directly.
  void ChangePage(const std::string& PageName, TAction*, bool) override {
    Pages.push_back(PageName);
  }
  void ShowStatusLabel() override {}
  void UpdateGUIToHardware() override { ++HardwareUpdates; }
  void UpdateCyclicValues() override {}
  void DevicePortUpdatePerform() override {}
  void DeviceListPorts(const std::vector<std::string>& Paths,
                       const std::vector<std::string>&) override {
    ListedPorts = Paths;
  }
  void SetStatusLabelDeviceSearching(const std::string&) override {}
  void RetranslateUI() override {}
  void UpdateUIReadingsPanel(const TUIActiveFlags&) override {}
  // The incoming answer is combined with AllowClose, so a test can make the window refuse to
  // close, and an answer that is already false stays false.
  void ApplicationCloseQuery(bool& CanClose) override { CanClose = CanClose && AllowClose; }
  void UpdateFormAfterShowWaitStatusPanel() override {}
  std::string Caption() const override { return FCaption; }
  void SetCaption(const std::string& Text) override { FCaption = Text; }
  // The action's name is recorded instead of running it, which lets the connect tests check that a
  // reconnect is posted for later rather than run while a message box is open.
  void InvokeLater(TAction& Action) override { Posted.push_back(Action.Name()); }
  void Repaint() override {}
  void ShowWaitPanel(const std::string& Text, std::uint32_t) override { WaitText = Text; }
  void Close() override {}
  void Terminate() override { Terminated = true; }

  // These records fill in call order and are read back by the tests; nothing clears them between
  // actions.
  std::vector<std::string> Pages;
  std::vector<std::string> Posted;
  std::vector<std::string> ListedPorts;
  std::string FCaption;
  std::string WaitText;
  int HardwareUpdates = 0;
  // Defaults to true, so the window agrees to close unless a test changes it.
  bool AllowClose = true;
  bool Terminated = false;
};

// Builds on TLogicRig, using its temporary folder, common object and logic, and adds a config
// rooted in that folder plus a controller wired to the fake window.
struct TControllerRig : TLogicRig {
  TControllerRig() {
    TAppFolderRoots roots;
    // The program folder and the program files folder share one path, which the documentation test
    // expects DocsDir to resolve to as prog/Docs.
    roots.ProgramDir = roots.ProgramFilesDir = Dir.Path() / "prog";
    roots.ConfigHome = Dir.Path() / "config";
    roots.ProgramName = "trelmorlo";
    // No serial port on this machine.
    std::filesystem::create_directories(Dir.Path() / "sys" / "class" / "tty");
    // Every port list root points into the temporary folder, where only an empty tty folder
    // exists, so the connect tests see no ports.
    Common->SetPortListRoots(
        {Dir.Path() / "sys" / "class" / "tty", Dir.Path() / "by-id", Dir.Path() / "dev"});
    // The config needs Common and the roots, and the controller needs both Logic and the config,
    // so the construction order is fixed.
    Config = std::make_unique<TConfig>(*Common, roots);
    Controller = std::make_unique<TController>(*Logic, *Config);
    // The window is attached before any test executes an action, so page changes, posts and
    // captions reach Form.
    Controller->SetMainForm(&Form);
  }
  // The controller's pointer to Form is cleared in the destructor body, which runs before any
  // member is destroyed.
  ~TControllerRig() { Controller->SetMainForm(nullptr); }

  TAction& Action(const std::string& Name) const { return Controller->Action(Name); }
  // Collects only the text of each message box the UI recorded, in the order the boxes were shown.
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& box : UI.Shown()) texts.push_back(box.Text);
    return texts;
  }

  // Form is declared before Controller, so in reverse destruction order it is destroyed after the
  // controller.
  TFakeMainForm Form;
  std::unique_ptr<TConfig> Config;
  std::unique_ptr<TController> Controller;
};

TEST(ControllerCatalogue, HoldsEveryActionOnceWithItsShortcut) {
  TControllerRig rig;
  // The catalogue size is fixed here, so adding or removing an action means changing this count.
  EXPECT_EQ(rig.Controller->Actions().Count(), 147u);
  const std::map<std::string, std::string> shortcuts = {
      {"ActFileLoadConfig", "Ctrl+O"},
      {"ActFileSaveConfig", "Ctrl+S"},
      {"ActFactorySettings", "Ctrl+D"},
      {"ActDeviceStatus", "F1"},
      {"ActDeviceConnect", "Ctrl+R"},
      {"ActDeviceOffLine", "Ctrl+E"},
      {"ActDeviceUpdate", "Ctrl+U"},
      {"ActUpdateDevice", "Ctrl+F1"},
      {"ActDiagnosticCodes", "F2"},
      {"ActDiagnosticOtherTests", "F3"},
      {"ActDiagnosticInjectorsTest", "F4"},
      {"ActDiagnosticWorkshop", "F5"},
      {"ActConfigAutoSetup", "F6"},
      {"ActConfigBasic", "F7"},
      {"ActConfigStrategies", "F8"},
      {"ActCalibrationModel", "F9"},
      {"ActCalibrationMap", "F10"},
      {"ActPageMultMap", "F10"},
      {"ActCalibrationCorrections", "F11"},
      {"ActDiagnosticClearErrors", "Alt+F2"},
      {"ActCalibrationSetModel", "Alt+F10"},
      {"ActSettingsRead", "Ctrl+J"},
      {"ActSettingsWrite", "Ctrl+K"},
      {"ActSettingsStandard", "Ctrl+L"},
      {"ActOBDLiveData", "Shift+F1"},
      {"ActOBDTroubleCodes", "Shift+F2"},
      {"ActOBDAdaptation", "Shift+F3"},
      {"ActPageLiveReadings", "Ctrl+F2"},
      {"ActGetCyclicLinPanelInfo", "Shift+Ctrl+F10"},
      {"ActGetLinPanelInfo", "Shift+Ctrl+F11"},
      {"ActShowDebugUI", "Shift+Ctrl+F12"},
  };
  // Every action is checked: one found in the map must carry that shortcut, and any other must
  // have an empty one, so a newly bound key also needs a map entry. ActCalibrationMap and
  // ActPageMultMap both expect F10.
  for (const auto& action : rig.Controller->Actions().Items()) {
    const auto it = shortcuts.find(action->Name());
    EXPECT_EQ(action->Shortcut(), it == shortcuts.end() ? "" : it->second) << action->Name();
  }
}

TEST(ControllerCatalogue, StartsWithTheDesignedStates) {
  TControllerRig rig;
  // English is checked at start, which is the state the radio group test below changes.
  EXPECT_TRUE(rig.Action("ActLanguageEnglish").Checked());
  EXPECT_TRUE(rig.Action("ActCheckVersionUpdate").Checked());
  for (const char* name :
       {"ActRecorderTwinView", "ActRecorderViewValuePanel", "ActRecorderViewDataStripes"})
    EXPECT_TRUE(rig.Action(name).Checked()) << name;
  // ActConfigExtended starts both disabled and hidden, unlike the debug and LIN panel actions
  // below, which are only checked as disabled.
  EXPECT_FALSE(rig.Action("ActConfigExtended").Enabled());
  EXPECT_FALSE(rig.Action("ActConfigExtended").Visible());
  for (const char* name : {"ActShowDebugUI", "ActGetCyclicLinPanelInfo", "ActGetLinPanelInfo"})
    EXPECT_FALSE(rig.Action(name).Enabled()) << name;
  EXPECT_EQ(rig.Action("ActOBDTroubleCodes").Page(), "PageOBDTroubleCodes");
}

TEST(ControllerCatalogue, LanguagesAreOneRadioGroup) {
  TControllerRig rig;
  // Checking German while English is checked must leave exactly one language checked.
  rig.Action("ActLanguageGerman").SetChecked(true);
  int checked = 0;
  // Every entry of the static LanguageActions table is counted, so no language may remain checked
  // beside German.
  for (const TController::TLanguageAction& language : TController::LanguageActions())
    checked += rig.Action(language.Action).Checked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(rig.Action("ActLanguageGerman").Checked());
}

TEST(ControllerCatalogue, PageActionsAskTheWindowForTheirPage) {
  TControllerRig rig;
  // The page name does not always follow the action name: ActQuickRecorder asks for PageRecorder.
  for (const char* name : {"ActConfigBasic", "ActQuickRecorder", "ActInOutEmulation2"})
    rig.Action(name).Execute();
  EXPECT_EQ(rig.Form.Pages,
            (std::vector<std::string>{"PageConfigBasic", "PageRecorder", "PageInOutEmulation2"}));
}

TEST(ControllerLock, CodeIsFourDigitsFromOneTo9999) {
  // Only four-digit strings count, and the value must not be zero: "0000" fails, "0001" passes.
  // Three or five digits, a sign, a leading space, a letter or an empty string all fail.
  const std::pair<const char*, bool> cases[] = {
      {"0000", false},  {"123", false},  {"12a4", false}, {"0001", true},  {"9999", true},
      {"12345", false}, {"+123", false}, {"-001", false}, {" 123", false}, {"", false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(TController::LockCodeValid(text), valid) << text;
}

TEST(ControllerLock, WithoutADeviceOnlyBeeps) {
  TControllerRig rig;
  rig.Action("ActDeviceLock").Execute();
  rig.Action("ActDeviceUnlock").Execute();
  // Lock and unlock without a device must not show any message box.
  EXPECT_TRUE(rig.UI.Shown().empty());
}

TEST(ControllerPanelSwitch, ClickSendsTheStatesCommand) {
  struct TCase {
    int State;
    bool ReleaseE, SwitchOn, Right;
    TDoActionTrel Expected;
  };
  // In state 1 with ReleaseE set, SwitchOn true leads to petrol (sequentially, or immediately on a
  // right click) and SwitchOn false leads to gas (with conditions, or immediately on a right
  // click). Without ReleaseE it is petrol immediately. State 2 gives gas immediately, 3 behaves
  // like state 1 switched off, 4 gives petrol sequentially, and 0 and 9 fall back to petrol
  // immediately.
  const TCase cases[] = {
      {1, true, true, false, doACT_APP_toPetrolSequentially},
      {1, true, true, true, doACT_APP_toPetrolImmediately},
      {1, true, false, false, doACT_APP_toGasWithConditions},
      {1, true, false, true, doACT_APP_toGasImmediately},
      {1, false, false, false, doACT_APP_toPetrolImmediately},
      {1, false, true, true, doACT_APP_toPetrolImmediately},
      {2, true, false, false, doACT_APP_toGasImmediately},
      {3, true, false, false, doACT_APP_toGasWithConditions},
      {3, true, false, true, doACT_APP_toGasImmediately},
      {4, true, false, false, doACT_APP_toPetrolSequentially},
      {5, true, false, true, doACT_APP_toPetrolImmediately},
      {0, true, false, false, doACT_APP_toPetrolImmediately},
      {9, true, true, true, doACT_APP_toPetrolImmediately},
  };
  // The state and the right-click flag are streamed so that a failure names its row.
  for (const TCase& c : cases)
    EXPECT_EQ(TController::PanelSwitchAction(c.State, c.ReleaseE, c.SwitchOn, c.Right), c.Expected)
        << c.State << " " << c.Right;
}

// The model page's keys: Esc and Enter for the model point, Space for the
// fuel; a page with only the fuel switch leaves Esc and Enter free.
TEST(ControllerHiddenActions, TheModelPageTakesItsKeysOnlyWhileItOffersThem) {
  struct TCase {
    bool Model, Fuel;
    // Empty when the read action must give up Esc.
    const char* ModelKey;  // the read action's shortcut
    bool ModelEnabled;
    const char* FuelKey;
  };
  // The shortcut is only removed when fuel is offered without the model: row three clears Esc,
  // while row four, with neither offered, keeps Esc on the read action but disables it.
  const TCase cases[] = {
      {true, true, "Esc", true, "Space"},
      {true, false, "Esc", true, ""},
      {false, true, "", false, "Space"},
      {false, false, "Esc", false, ""},
  };
  // One rig runs every row in turn, so each call must fully replace the previous state. For
  // example, row four must restore the Esc that row three removed.
  TControllerRig rig;
  for (const TCase& c : cases) {
    rig.Controller->EnableHiddenModelActions(c.Model, c.Fuel);
    // The bools are promoted to int, so the label reads, for example, "10" for model on and fuel
    // off.
    const std::string label = std::to_string(c.Model) + std::to_string(c.Fuel);
    EXPECT_EQ(rig.Action("ActHiddenModelManualRead").Shortcut(), c.ModelKey) << label;
    // The write action gets Return exactly when the read action has a key.
    EXPECT_EQ(rig.Action("ActHiddenModelManualWrite").Shortcut(),
              std::string(c.ModelKey).empty() ? "" : "Return")
        << label;
    EXPECT_EQ(rig.Action("ActHiddenModelManualRead").Enabled(), c.ModelEnabled) << label;
    EXPECT_EQ(rig.Action("ActHiddenModelManualWrite").Enabled(), c.ModelEnabled) << label;
    EXPECT_EQ(rig.Action("ActHiddenSwitchFuel").Shortcut(), c.FuelKey) << label;
    EXPECT_EQ(rig.Action("ActHiddenSwitchFuel").Enabled(), c.Fuel) << label;
  }
  // Space without a gas ECU only beeps.
  rig.Action("ActHiddenSwitchFuel").Execute();
  // The action must not show any message box.
  EXPECT_TRUE(rig.UI.Shown().empty());
}

TEST(ControllerDialogs, TheReadingsWindowWaitsForTheInjectorTest) {
  TControllerRig rig;
  int opened = 0;
  // The callback counts how often the controller actually opens the readings window.
  rig.Controller->OnShowLiveReadingsDialog = [&opened] { ++opened; };
  TModuleTrel& trel = rig.Logic->Modules().ModuleTrel();
  trel.SetModuleCompatible(true);
  // With work type 3 the dialog must not open.
  trel.UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(3);  // the injector test
  rig.Controller->ShowLiveReadingsDialog();
  EXPECT_EQ(opened, 0);
  // Back to work type 0, the same call now opens the dialog exactly once.
  trel.UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(0);
  rig.Controller->ShowLiveReadingsDialog();
  EXPECT_EQ(opened, 1);
}

TEST(ControllerConnect, WithoutAnyPortGoesOffLineAndOffersRetryAfterTheBox) {
  TControllerRig rig;
  // The default policy answers each box with its default button, which here is Retry.
  rig.UI.SetPolicy(TPolicyUserInterface::TPolicy::Default);  // Retry is the default
  rig.Action("ActDeviceConnect").Execute();
  ASSERT_EQ(rig.UI.Shown().size(), 1u);
  EXPECT_EQ(rig.UI.Shown()[0].Text,
            "No COM ports found. Switching to OFF-LINE mode.\n\nPress Retry to reconnect.");
  // The failed search leaves the manager offline and the offline action checked.
  EXPECT_TRUE(rig.Manager.OffLineMode());
  EXPECT_TRUE(rig.Action("ActDeviceOffLine").Checked());
  // The new connect is posted, not run inside the box.
  EXPECT_EQ(rig.Form.Posted, std::vector<std::string>{"ActDeviceConnect"});
}

TEST(ControllerConnect, CancelLeavesItOffLineWithNothingPosted) {
  TControllerRig rig;
  // Answering No to the box stops the retry.
  rig.UI.SetPolicy(TPolicyUserInterface::TPolicy::No);
  rig.Action("ActDeviceConnect").Execute();
  EXPECT_TRUE(rig.Manager.OffLineMode());
  EXPECT_TRUE(rig.Form.Posted.empty());
}

TEST(ControllerOffLine, RefusedSettingsQuestionKeepsTheProgramOffLine) {
  TControllerRig rig;
  // The program is put offline before the test, so executing the offline action unchecks it.
  rig.Controller->MarkDeviceOffline(true, false);
  // Refusing the save-settings question must cancel going online.
  rig.Controller->OnQuerySaveSettingsFile = [](bool) { return false; };
  // Unchecking toggles first; the refused question checks it again.
  rig.Action("ActDeviceOffLine").Execute();
  EXPECT_TRUE(rig.Action("ActDeviceOffLine").Checked());
  EXPECT_TRUE(rig.Manager.OffLineMode());
  EXPECT_TRUE(rig.Form.Posted.empty());
}

TEST(ControllerOffLine, UncheckingPostsAConnect) {
  TControllerRig rig;
  // No settings question callback is set here, and the action still goes online.
  rig.Controller->MarkDeviceOffline(true, false);
  rig.Action("ActDeviceOffLine").Execute();
  EXPECT_FALSE(rig.Manager.OffLineMode());
  // The offline flag stored in the config is cleared as well as the manager's mode.
  EXPECT_FALSE(rig.Config->FOfflineMode);
  EXPECT_EQ(rig.Form.Posted, std::vector<std::string>{"ActDeviceConnect"});
}

TEST(ControllerViews, OffLineEveryViewIsOfferedAndTheStoredOneChecked) {
  TControllerRig rig;
  rig.Controller->MarkDeviceOffline(true, false);
  // Both wvDevicePro_G and wvDeviceProPlus check ActViewDevicePro, yet GetWindowView must still
  // return the exact view that was stored.
  const std::pair<TWindowView, const char*> cases[] = {
      {wvDeviceStandard, "ActViewDeviceStandard"},
      {wvDevicePlus, "ActViewDevicePlus"},
      {wvDevicePro_G, "ActViewDevicePro"},
      {wvDeviceProPlus, "ActViewDevicePro"},
  };
  for (const auto& [view, checked] : cases) {
    rig.Controller->SetWindowView(view);
    for (const char* name : {"ActViewDeviceStandard", "ActViewDevicePlus", "ActViewDevicePro"}) {
      EXPECT_TRUE(rig.Action(name).Enabled()) << name;
      // Exactly one of the three view actions is checked for each stored view.
      EXPECT_EQ(rig.Action(name).Checked(), std::string(name) == checked) << name << " " << view;
    }
    EXPECT_EQ(rig.Controller->GetWindowView(), view);
  }
}

TEST(ControllerFlags, OffLineTheViewDecidesTheTabs) {
  TControllerRig rig;
  rig.Controller->MarkDeviceOffline(true, false);
  struct TCase {
    TWindowView View;
    bool InOut, OBD;
  };
  // Standard shows neither tab, Plus shows In/Out only, and both Pro views show In/Out and OBD.
  const TCase cases[] = {
      {wvDeviceStandard, false, false},
      {wvDevicePlus, true, false},
      {wvDevicePro_G, true, true},
      {wvDeviceProPlus, true, true},
  };
  for (const TCase& c : cases) {
    rig.Controller->SetWindowView(c.View);
    const TUIActiveFlags flags = rig.Controller->PrepareUIActiveFlags();
    EXPECT_EQ(flags[uiTabInOut], c.InOut) << c.View;
    // The AIO Plus panel follows the In/Out tab in every row.
    EXPECT_EQ(flags[uiPnlAIOPlus], c.InOut) << c.View;
    EXPECT_EQ(flags[uiTabOBD], c.OBD) << c.View;
    // uiOBDAdapt stays on and uiLambdaEmul stays off for all four views.
    EXPECT_TRUE(flags[uiOBDAdapt]);
    EXPECT_FALSE(flags[uiLambdaEmul]);
  }
}

TEST(ControllerFlags, HiddenTabsTakeTheirActionsAlong) {
  TControllerRig rig;
  // Only two flags are set here; the rest keep whatever a fresh TUIActiveFlags holds.
  TUIActiveFlags flags;
  flags[uiTabOBD] = false;
  flags[uiTabInOut] = true;
  rig.Controller->ShowOrHideActionsGUIToHardware(flags);
  // With the In/Out tab shown, ActInOutControl stays visible while ActInOutEmulation1 is hidden
  // under these flags.
  EXPECT_TRUE(rig.Action("ActInOutControl").Visible());
  EXPECT_FALSE(rig.Action("ActInOutEmulation1").Visible());
  for (const char* name : {"ActOBDLiveData", "ActOBDTroubleCodes", "ActOBDAutoClear"}) {
    // A hidden OBD tab makes its actions both invisible and disabled, so their shortcuts cannot
    // fire either.
    EXPECT_FALSE(rig.Action(name).Visible()) << name;
    EXPECT_FALSE(rig.Action(name).Enabled()) << name;
  }
}

TEST(ControllerCloseQuery, OffLineAsksOnlyTheSettingsQuestion) {
  TControllerRig rig;
  rig.Controller->MarkDeviceOffline(true, false);
  bool answer = false;
  rig.Controller->OnQuerySaveSettingsFile = [&answer](bool) { return answer; };
  // With the question asked and answered false, the close is refused.
  EXPECT_FALSE(rig.Controller->FormCloseQuery(true));
  // A settings dialog closes without the question.
  EXPECT_TRUE(rig.Controller->FormCloseQuery(false));
  answer = true;
  // The same question answered true lets the program close.
  EXPECT_TRUE(rig.Controller->FormCloseQuery(true));
}

TEST(ControllerWaitPanel, TheLastFlagThatAppliesNamesTheWork) {
  TControllerRig rig;
  // Starts at 1, so the test can see WaitStatusText overwrite it with 0.
  std::uint32_t rgb = 1;
  // With no work flag set, the text is empty.
  EXPECT_EQ(rig.Controller->WaitStatusText(rgb), "");
  rig.Manager.FResettingDeviceSettings = true;
  EXPECT_EQ(rig.Controller->WaitStatusText(rgb), "Factory settings...");
  // With both flags set, the text for writing to a file wins over factory settings.
  rig.Manager.FWritingSettingsToFile = true;
  EXPECT_EQ(rig.Controller->WaitStatusText(rgb), "Writing settings to file...");
  EXPECT_EQ(rgb, 0u);
  rig.Controller->ShowWaitStatusPanel();
  // ShowWaitStatusPanel passes the same text on to the window's wait panel.
  EXPECT_EQ(rig.Form.WaitText, "Writing settings to file...");
}

TEST(ControllerFast, WithoutADeviceNothingBlocks) {
  TControllerRig rig;
  // Without a device, fast communication and a device update are both allowed.
  EXPECT_TRUE(rig.Controller->CanPerformFastCommunication());
  EXPECT_TRUE(rig.Controller->CanPerformFastUpdate(upDevice));
  // No adapter: nothing to update over the adapter's link.
  EXPECT_FALSE(rig.Controller->CanPerformFastUpdate(upAdapter));
  EXPECT_EQ(rig.Controller->PrepareWarningHintForFastCommunication(), "");
  // No warning is shown before changing the baud rate for a fast update.
  EXPECT_FALSE(rig.Controller->ShowWarningsBeforeChangeBaudRate(brwFastUpdate));
}

TEST(ControllerCaption, OffLineEndsWithBothPlaceholders) {
  TControllerRig rig;
  rig.Controller->MarkDeviceOffline(true, false);
  rig.Controller->UpdateFormCaption();
  const std::string tail = "  |  GAS ECU: ---  |  OBD Adapter: ---";
  // This guard stops substr from throwing std::out_of_range when the caption is shorter than the
  // tail.
  ASSERT_GE(rig.Form.FCaption.size(), tail.size());
  EXPECT_EQ(rig.Form.FCaption.substr(rig.Form.FCaption.size() - tail.size()), tail);
}

// Documentation › Manuals and Schemas: the file in the program's language,
// else the English one, else the warning naming the English one.
TEST(ControllerDocumentation, OpensTheShippedFileInTheLanguageOrEnglish) {
  struct TCase {
    const char* What;
    const char* Action;
    const char* Language;
    bool AdapterOnly;
    std::vector<std::string> Shipped;  // below the program's Docs folder
    std::string Expected;              // "" when nothing may be opened
    std::string Warned;                // the path the warning names
  };
  // Manuals look for manual/<language>/index.html and then the English one. Schemas look for
  // _<language>_schema.pdf, and the adapter alone looks for _<language>_schemaAdapter.pdf and then
  // the English adapter file, never the plain schema. A folder named index.html is not opened, and
  // the warning names the English path.
  const TCase cases[] = {
      {"manual in the language",
       "ActInstallManual",
       "de",
       false,
       {"manual/en/index.html", "manual/de/index.html"},
       "manual/de/index.html",
       ""},
      {"manual from the quick bar",
       "ActQuickInstallManual",
       "pl",
       false,
       {"manual/en/index.html", "manual/pl/index.html"},
       "manual/pl/index.html",
       ""},
      {"manual falls back to English",
       "ActInstallManual",
       "de",
       false,
       {"manual/en/index.html", "manual/pl/index.html"},
       "manual/en/index.html",
       ""},
      {"a folder is not the manual",
       "ActInstallManual",
       "de",
       false,
       {"manual/de/index.html/x"},
       "",
       "manual/en/index.html"},
      {"no manual at all", "ActInstallManual", "de", false, {}, "", "manual/en/index.html"},
      {"schema in the language",
       "ActInstallSchemas",
       "de",
       false,
       {"_en_schema.pdf", "_de_schema.pdf", "_de_schemaAdapter.pdf"},
       "_de_schema.pdf",
       ""},
      {"schema falls back to English",
       "ActQuickInstallSchemas",
       "pl",
       false,
       {"_en_schema.pdf", "_de_schema.pdf"},
       "_en_schema.pdf",
       ""},
      {"adapter alone has its own schema",
       "ActInstallSchemas",
       "pl",
       true,
       {"_en_schema.pdf", "_pl_schema.pdf", "_pl_schemaAdapter.pdf"},
       "_pl_schemaAdapter.pdf",
       ""},
      {"adapter schema falls back to English",
       "ActInstallSchemas",
       "de",
       true,
       {"_en_schemaAdapter.pdf", "_de_schema.pdf"},
       "_en_schemaAdapter.pdf",
       ""},
      {"no schema at all",
       "ActInstallSchemas",
       "de",
       false,
       {"manual/en/index.html"},
       "",
       "_en_schema.pdf"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh rig per case keeps the files shipped by one case from being found by the next.
    TControllerRig rig;
    // Init runs before DocsDir is read and before any file is written under it.
    rig.Config->Init("VESK_S1");
    const std::filesystem::path docs = rig.Config->DocsDir();
    ASSERT_EQ(docs, rig.Dir.Path() / "prog" / "Docs");
    for (const std::string& file : c.Shipped) WriteText(docs / file, "x");
    // The open is allowed to succeed, so any box shown can only come from a missing file.
    rig.Shell.Opens = true;
    rig.Common->SetLanguage(c.Language);
    rig.Logic->SetAdapterStandalone(c.AdapterOnly);
    rig.Action(c.Action).Execute();
    rig.Common->SetLanguage("en");
    if (c.Expected.empty()) {
      EXPECT_TRUE(rig.Shell.Opened.empty());
      ASSERT_EQ(rig.ShownTexts().size(), 1u);
      // The warning must contain the full path of the English file it looked for.
      EXPECT_NE(rig.ShownTexts()[0].find((docs / c.Warned).string()), std::string::npos)
          << rig.ShownTexts()[0];
    } else {
      EXPECT_EQ(rig.Shell.Opened, std::vector<std::filesystem::path>{docs / c.Expected});
      EXPECT_TRUE(rig.ShownTexts().empty());
    }
  }
}

TEST(ControllerDocumentation, WarnsWhenTheDesktopCannotOpenTheManual) {
  TControllerRig rig;
  rig.Config->Init("VESK_S1");
  const std::filesystem::path manual =
      rig.Dir.Path() / "prog" / "Docs" / "manual" / "en" / "index.html";
  WriteText(manual, "x");
  // The desktop refuses to open the file.
  rig.Shell.Opens = false;
  rig.Action("ActInstallManual").Execute();
  // The open was still attempted on the English manual before the warning was shown.
  EXPECT_EQ(rig.Shell.Opened, std::vector<std::filesystem::path>{manual});
  ASSERT_EQ(rig.ShownTexts().size(), 1u);
  EXPECT_NE(rig.ShownTexts()[0].find("Problem while opening: " + manual.string()),
            std::string::npos);
}

}  // namespace
}  // namespace trel::test
