// The checks after a connection, with the identity a connected gas ECU or
// adapter would have left in its record, a scripted user and a clock the
// test moves.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionCheckFakes.h"
#include "TempDir.h"
#include "app/controller/ConnectionChecks.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// A view whose every hook does nothing. Registering it with the logic is the "open dialog" case of
// the upgrade test, which expects no question while it is registered.
class TFakeView : public IBaseView {
 public:
  void InitDependencies() override {}
  void CleanDependencies() override {}
  void PrepareControls(IControlResizer*) override {}
  void UpdateControlColors() override {}
  void UpdateControlSize(IBindControl*) override {}
  void RetranslateUI() override {}
  void SetThreadOptions(bool) override {}
  void UpdateCyclicValues() override {}
  bool SettingsAction(TSettingsButton, bool) override { return false; }
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool) override {}
};

// These identity values pass the checks. Tests write other numbers, such as 77 for a product or 9
// for an application type, to make one field unsupported.
constexpr int kValidProduct = 1;
constexpr int kValidAdapterProduct = 2;
constexpr int kStandardType = 1;

class ConnectionChecksTest : public ::testing::Test {
 protected:
  // The manager's clock is a lambda that reads the fixture's Clock member. A test therefore moves
  // time just by assigning Clock, which TickAt does. The logic, config and checks are then built
  // on top of the UI, shell, manager and host members.
  ConnectionChecksTest() {
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = Dir.Path() / "prog";
    roots.ProgramName = "trelmorlo";
    Common = std::make_unique<TCommon>(UI, Shell, roots);
    TVersionInfo version;
    version.FileVersion = "4.0.10.4";
    Common->SetVersionInfo(version);
    // The lambda captures this, so each time the checks read the clock they get whatever Clock
    // holds at that moment, not a copy taken here.
    Manager.SetClock([this] { return Clock; });
    Logic = std::make_unique<TLogic>(Manager, *Common);
    ConfigStore = std::make_unique<TConfig>(*Common, roots);
    Checks = std::make_unique<TConnectionChecks>(*Logic, Config(), Host);
  }

  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }
  TModuleAdapter& Adapter() { return Logic->Modules().ModuleAdapter(); }
  TConfig& Config() { return *ConfigStore; }

  // A gas ECU of the given release has just been identified.
  void ConnectGasEcu(char Release) {
    // Online mode and the compatible flag make the checks treat the gas ECU as connected. The
    // record then gets main version 0x40 and the given release letter.
    Manager.SetOffLineMode(false);
    Trel().SetModuleCompatible(true);
    FillRecord(Trel().DeviceInfo(), Release, 0x40);
  }
  void ConnectAdapter(char Release) {
    Adapter().SetModuleCompatible(true);
    FillRecord(Adapter().DeviceInfo(), Release, 0x10, kValidAdapterProduct);
  }
  // Fills the four identity fields the checks judge. Release is stored as its character code, so
  // 'J' is written as 74. Product defaults to the gas ECU's accepted value, and ConnectAdapter
  // passes the adapter's value instead.
  static void FillRecord(TDeviceInfo& Info, char Release, int Main, int Product = kValidProduct) {
    Info.AppMainVersion().SetIntValue(Main);
    Info.AppReleaseVersion().SetIntValue(Release);
    Info.TesterProductName().SetIntValue(Product);
    Info.TesterApplicationType().SetIntValue(kStandardType);
  }
  // A value of 1 in flags3 is what CheckForUnlockDevice reacts to in these tests. The upgrade
  // test's "locked gas ECU" case expects the question to be held back while it is set.
  void LockGasEcu() { Trel().UIStateTrel().Var(tvRealSystemStateFlags3).SetIntValue(1); }

  // The connection sequence's part, then ticks until At ms after it.
  void NewConnection() {
    // Clock is not reset here. Connected takes its current value as the new zero, so TickAt(100)
    // after a connection at 5000 sets Clock to 5100.
    Checks->ResetForNewConnection();
    Connected = Clock;
  }
  // Time only moves through this helper. The times are offsets from the last NewConnection, so
  // calling TickAt(100) twice runs two checks at the same moment.
  TConnectionCheckResult TickAt(std::uint32_t At, bool EmptyDevice = false) {
    Clock = Connected + At;
    return Checks->RunTickChecks(EmptyDevice);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& box : UI.Shown) texts.push_back(box.Text);
    return texts;
  }

  // Members are destroyed in reverse order, so Checks goes first, before the Host, ConfigStore and
  // Logic it refers to. Logic then goes before the Manager and Common it was built from.
  TTempDir Dir;
  TScriptedUserInterface UI;
  TNullSystemShell Shell;
  std::unique_ptr<TCommon> Common;
  TManager Manager;
  std::unique_ptr<TLogic> Logic;
  std::unique_ptr<TConfig> ConfigStore;
  TFakeHost Host;
  std::unique_ptr<TConnectionChecks> Checks;
  // The clock starts at 5000 and is never rewound. In a looped test, each case's NewConnection
  // starts from wherever the previous case left the clock.
  std::uint32_t Clock = 5000;
  std::uint32_t Connected = 0;
};

// These are the expected leading lines of the boxes. Most tests compare them with rfind(x, 0) ==
// 0, which is a starts-with test, so the rest of the text may vary.
const std::string kGasEcuUpgrade = "* A new firmware version for gas ECU is available.";
const std::string kAdapterUpgrade = "* A new firmware version for OBD adapter is available.";
const std::string kNewerSoftware = "More recent PC software is available";

// Letters compare by the letter itself, but the lowercase form of a letter counts as older than
// its uppercase form. So 'k' is upgradable against 'K' while 'l' is newer. A release of 0 is
// neither upgradable nor newer.
TEST(ReleaseRules, UpgradableAndNewerByTheNewestKnownLetter) {
  struct TCase {
    int Release;
    char Newest;
    bool Upgradable, Newer;
  };
  const TCase cases[] = {
      {'J', 'K', true, false},  {'A', 'K', true, false},  {'k', 'K', true, false},
      {'K', 'K', false, false}, {'L', 'K', false, true},  {'l', 'K', false, true},
      {'j', 'K', true, false},  {0, 'K', false, false},   {'D', 'E', true, false},
      {'e', 'E', true, false},  {'E', 'E', false, false}, {'F', 'E', false, true},
  };
  for (const TCase& c : cases) {
    // The release is streamed as a char so a failing row names its letter, not its code.
    EXPECT_EQ(ReleaseUpgradable(c.Release, c.Newest), c.Upgradable) << char(c.Release);
    EXPECT_EQ(ReleaseNewerThanProgram(c.Release, c.Newest), c.Newer) << char(c.Release);
  }
}

// Types 1, 2 and 4 have named detections. Types 3 and 5 have names starting with ".." and detect
// "Unknown". Out-of-range values such as 0, 9 and -1 are named and detected as "Unknown". The
// proposal is 4 for types 1 and 2, and 1 for every other row.
TEST(DriverPanel, NamesAndProposals) {
  struct TCase {
    int Selected;
    std::string SelectedName, Detected;
    int Proposal;
  };
  const TCase cases[] = {
      {1, "Lx4: square, 4 LEDs", "Lx7: round, RGB LEDs", 4},
      {2, "Lx5: round, 5 LEDs", "Lx7: round, RGB LEDs", 4},
      {4, "Lx7: round, RGB LEDs", "Lx4: square, 4 LEDs/Lx5: round, 5 LEDs", 1},
      {3, "..Lx6: uP, round, 5 LEDs", "Unknown", 1},
      {5, "..Lx7-RF: wireless, RGB LEDs", "Unknown", 1},
      {0, "Unknown", "Unknown", 1},
      {9, "Unknown", "Unknown", 1},
      {-1, "Unknown", "Unknown", 1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DriverPanelTypeName(c.Selected), c.SelectedName) << c.Selected;
    const TPanelProposal proposal = ProposePanelType(c.Selected);
    EXPECT_EQ(proposal.Detected, c.Detected) << c.Selected;
    EXPECT_EQ(proposal.Proposal, c.Proposal) << c.Selected;
  }
}

TEST_F(ConnectionChecksTest, TheReleaseDecidesTheBoxShownAHundredMillisecondsAfterConnecting) {
  struct TCase {
    char Release;
    // mbOK marks a release that is expected to show no box at all, not a box with an OK button.
    TMsgDlgButtons Buttons;  // mbOK: no box
    std::string Start, Caption;
  };
  const TCase cases[] = {
      {'J', TMsgDlgButtons::mbYesNoCancel, kGasEcuUpgrade, ""},
      {'k', TMsgDlgButtons::mbYesNoCancel, kGasEcuUpgrade, ""},
      {'K', TMsgDlgButtons::mbOK, "", ""},
      {'L', TMsgDlgButtons::mbOKCancel,
       "* This PC software does not support all the functionality for this gas ECU version.",
       kNewerSoftware},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Release);
    UI.Shown.clear();
    // Neither queued answer is Cancel, so the reminder stays on and the test expects a second box
    // after the interval. The fixture's Checks and clock carry over between cases; only the shown
    // boxes are cleared.
    UI.Answers = {mrNo, mrOk};
    ConnectGasEcu(c.Release);
    NewConnection();
    // At 50 ms nothing has been asked yet. The first box is expected exactly at 100 ms after the
    // connection.
    TickAt(50);
    EXPECT_TRUE(UI.Shown.empty());
    TickAt(100);
    if (c.Buttons == TMsgDlgButtons::mbOK) {
      EXPECT_TRUE(UI.Shown.empty());
      continue;
    }
    ASSERT_EQ(UI.Shown.size(), 1u);
    EXPECT_EQ(UI.Shown[0].Buttons, c.Buttons);
    // A starts-with check; the empty Start of the 'K' row never reaches here because that row
    // continues above.
    EXPECT_EQ(UI.Shown[0].Text.rfind(c.Start, 0), 0u) << UI.Shown[0].Text;
    if (!c.Caption.empty()) {
      EXPECT_EQ(UI.Shown[0].Caption, c.Caption);
    }
    // The next reminder waits its interval.
    TickAt(100 + TConnectionChecks::kCheckInterval - 1);
    EXPECT_EQ(UI.Shown.size(), 1u);
    TickAt(100 + TConnectionChecks::kCheckInterval);
    EXPECT_EQ(UI.Shown.size(), 2u);
  }
}

// Cancel clears FCheckVersionUpdate and the host hears "reminder off". After that, the same text
// comes back as UpdateHint instead of a box: at once, not at 200 ms, and again one interval later.
TEST_F(ConnectionChecksTest, CancelTurnsTheReminderOffAndLeavesOnlyTheHint) {
  ConnectGasEcu('J');
  NewConnection();
  UI.Answers = {mrCancel};
  TickAt(100);
  ASSERT_EQ(UI.Shown.size(), 1u);
  EXPECT_NE(UI.Shown[0].Text.find("(press CANCEL to disable update reminder)"), std::string::npos);
  EXPECT_FALSE(Config().FCheckVersionUpdate);
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"reminder off"});
  // The check comes again at once, now only as the hint.
  const TConnectionCheckResult next = TickAt(100);
  EXPECT_EQ(UI.Shown.size(), 1u);
  EXPECT_EQ(next.UpdateHint, kGasEcuUpgrade);
  EXPECT_FALSE(TickAt(200).UpdateHint.has_value());
  EXPECT_EQ(TickAt(100 + TConnectionChecks::kCheckInterval).UpdateHint, kGasEcuUpgrade);
  EXPECT_EQ(UI.Shown.size(), 1u);
}

// The newer-software box follows the same rule as the upgrade box: Cancel turns the reminder off,
// and the box's own text becomes the hint.
TEST_F(ConnectionChecksTest, CancelOnTheNewerSoftwareBoxTurnsTheReminderOffToo) {
  ConnectGasEcu('L');
  NewConnection();
  UI.Answers = {mrCancel};
  TickAt(100);
  ASSERT_EQ(UI.Shown.size(), 1u);
  EXPECT_FALSE(Config().FCheckVersionUpdate);
  EXPECT_EQ(TickAt(100).UpdateHint,
            "* This PC software does not support all the functionality for this gas ECU version.");
  EXPECT_EQ(UI.Shown.size(), 1u);
}

// Both devices are behind, so the box lists both upgrade lines, gas ECU first. The question then
// names the gas ECU. Yes posts only ActUpdateDevice and leaves the reminder on.
TEST_F(ConnectionChecksTest, YesOpensTheUpdateForTheGasEcuFirst) {
  ConnectGasEcu('J');
  ConnectAdapter('D');
  NewConnection();
  UI.Answers = {mrYes};
  TickAt(100);
  ASSERT_EQ(UI.Shown.size(), 1u);
  EXPECT_EQ(UI.Shown[0].Text.rfind(kGasEcuUpgrade + "\n" + kAdapterUpgrade + "\n\n" +
                                       "It is recommended to update the firmware of gas ECU. "
                                       "Update?\n(press CANCEL to disable update reminder)",
                                   0),
            0u)
      << UI.Shown[0].Text;
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"ActUpdateDevice"});
  EXPECT_TRUE(Config().FCheckVersionUpdate);
}

// Each case blocks the question one way, and ticks every 50 ms up to 1000 ms must show nothing.
// Once every block is cleared, the question must come within one interval.
TEST_F(ConnectionChecksTest, NoUpgradeQuestionWhileSomethingElseHasTheFitter) {
  struct TCase {
    const char* Name;
    bool UpdatePage, View, Locked, Calibrating;
  };
  const TCase cases[] = {
      {"update page", true, false, false, false},
      {"open dialog", false, true, false, false},
      {"locked gas ECU", false, false, true, false},
      {"calibration work type", false, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    UI.Shown.clear();
    ConnectGasEcu('J');
    Host.UpdatePage = c.UpdatePage;
    // The view is local to the iteration and is unregistered within the same iteration, before it
    // is destroyed.
    TFakeView view;
    if (c.View) Logic->RegisterView(view);
    Trel().UIStateTrel().Var(tvRealSystemStateFlags3).SetIntValue(c.Locked ? 1 : 0);
    Trel().UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(c.Calibrating ? 1 : 0);
    NewConnection();
    for (std::uint32_t at = 0; at <= 1000; at += 50) TickAt(at);
    EXPECT_TRUE(UI.Shown.empty()) << (UI.Shown.empty() ? "" : UI.Shown[0].Text);
    if (c.View) Logic->UnregisterView(view);
    // Once the fitter is free, the question comes.
    Host.UpdatePage = false;
    Trel().UIStateTrel().Var(tvRealSystemStateFlags3).SetIntValue(0);
    Trel().UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(0);
    UI.Answers = {mrNo};
    // The loop stops at the first box, or after one full interval past 1000 ms. The assert below
    // therefore fails if the question takes longer than kCheckInterval.
    for (std::uint32_t at = 1000;
         UI.Shown.empty() && at <= 1000 + TConnectionChecks::kCheckInterval; at += 50)
      TickAt(at);
    ASSERT_EQ(UI.Shown.size(), 1u);
    EXPECT_EQ(UI.Shown[0].Text.rfind(kGasEcuUpgrade, 0), 0u);
  }
}

// Releases 'K' and 'E' are used so no upgrade box interferes. Ticks at 0 and 50 ms yield exactly
// one warning box; when both devices are in service mode, their lines are joined by a newline in
// that box. Shown is not cleared before the second connection, so 2 means exactly one new warning.
TEST_F(ConnectionChecksTest, ServiceModeWarnsOncePerConnectionInOneBox) {
  struct TCase {
    bool GasEcu, Adapter;
    std::string First;
  };
  const std::string gasEcu = "* Connected with service Gas ECU, which has some options limited.";
  const std::string adapter =
      "* Connected with service OBD Adapter, which has some options limited.";
  const TCase cases[] = {
      {true, false, gasEcu}, {false, true, adapter}, {true, true, gasEcu + "\n" + adapter}};
  for (const TCase& c : cases) {
    UI.Shown.clear();
    ConnectGasEcu('K');
    ConnectAdapter('E');
    Trel().DeviceInfo().TesterServiceMode().SetIntValue(c.GasEcu ? 1 : 0);
    Adapter().DeviceInfo().TesterServiceMode().SetIntValue(c.Adapter ? 1 : 0);
    NewConnection();
    TickAt(0);
    TickAt(50);
    ASSERT_EQ(UI.Shown.size(), 1u) << c.First;
    EXPECT_EQ(UI.Shown[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(UI.Shown[0].Text,
              c.First +
                  "\n\nIt is a temporary substitute for customer, while original device is "
                  "serviced or repaired.\n\nRemember to remove such device from customer's "
                  "vehicle after repair!!!");
    // The test expects SemaphoreSessionWarning to read false once the warning has been shown.
    EXPECT_FALSE(Checks->SemaphoreSessionWarning());
    // A new connection warns again.
    NewConnection();
    TickAt(0);
    EXPECT_EQ(UI.Shown.size(), 2u);
  }
}

TEST_F(ConnectionChecksTest, AFirmwareAskingForANewerProgramIsToldOnce) {
  ConnectGasEcu('K');
  TDeviceInfo& info = Trel().DeviceInfo();
  info.MinSoftVer_Major().SetIntValue(9);
  info.MinSoftVer_Minor().SetIntValue(1);
  info.MinSoftVer_Release().SetIntValue(0);
  info.MinSoftVer_Build().SetIntValue(2);
  NewConnection();
  TickAt(0);
  TickAt(50);
  ASSERT_EQ(UI.Shown.size(), 1u);
  EXPECT_EQ(UI.Shown[0].Text,
            "* This PC software does not support all the functionality for this gas ECU "
            "version.\nRequired version: 9.1.0.2\n\nIt is recommended to download the new "
            "version.");
}

// Each case uses a fresh TConnectionChecks, because a second RunTickChecks on the same object
// reports nothing, as the end of the loop shows. The host hears "stop" with the failing check's
// name, then "terminate".
TEST_F(ConnectionChecksTest, AnUnsupportedIdentityEndsTheProgramOnce) {
  struct TCase {
    bool GasEcuProduct, GasEcuType, AdapterProduct;
    std::string Caller, Start;
  };
  const TCase cases[] = {
      {false, true, true, "CheckGasEcuProductName", "Incorrect version of Gas ECU\n\n(Software: "},
      {true, false, true, "CheckGasEcuApplicationType",
       "* Newer version of PC software is required for this Gas ECU type.\n\n(Software: "},
      {true, true, false, "CheckAdapterProductName",
       "Incorrect version of OBD Adapter\n\n(Software: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caller);
    TConnectionChecks checks(*Logic, Config(), Host);
    UI.Shown.clear();
    Host.Calls.clear();
    ConnectGasEcu('K');
    ConnectAdapter('E');
    // Exactly one field per case is set to a rejected value. The Caller column names the check
    // expected to stop the timers.
    Trel().DeviceInfo().TesterProductName().SetIntValue(c.GasEcuProduct ? kValidProduct : 77);
    Trel().DeviceInfo().TesterApplicationType().SetIntValue(c.GasEcuType ? kStandardType : 9);
    Adapter().DeviceInfo().TesterProductName().SetIntValue(c.AdapterProduct ? kValidAdapterProduct
                                                                            : 77);
    EXPECT_TRUE(checks.RunTickChecks(false).Terminated);
    ASSERT_EQ(UI.Shown.size(), 1u);
    EXPECT_EQ(UI.Shown[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(UI.Shown[0].Text.rfind(c.Start, 0), 0u) << UI.Shown[0].Text;
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"stop " + c.Caller, "terminate"}));
    // Ticks that still run while the program ends ask nothing more.
    EXPECT_FALSE(checks.RunTickChecks(false).Terminated);
    EXPECT_EQ(UI.Shown.size(), 1u);
  }
}

// There is no ConnectGasEcu here, so every identity field stays zero. Zero is not judged: the
// checks return true and show no box, and the host gets no call.
TEST_F(ConnectionChecksTest, AnIdentityThatCouldNotBeReadIsNotJudged) {
  Manager.SetOffLineMode(false);
  Trel().SetModuleCompatible(true);
  Adapter().SetModuleCompatible(true);
  // The information answers never came: the records hold zeros.
  EXPECT_FALSE(Checks->RunTickChecks(false).Terminated);
  EXPECT_TRUE(Checks->CheckGasEcuProductName());
  EXPECT_TRUE(Checks->CheckAdapterApplicationType());
  // The streamed front() is only evaluated when the expectation fails.
  EXPECT_TRUE(UI.Shown.empty()) << UI.Shown.front().Text;
  EXPECT_TRUE(Host.Calls.empty());
}

// The text shows the accepted product, 1 (kValidProduct), as Software and the value found, 77, as
// Firmware.
TEST_F(ConnectionChecksTest, TheProductNameMismatchNamesWhatWasFound) {
  ConnectGasEcu('K');
  Trel().DeviceInfo().TesterProductName().SetIntValue(77);
  EXPECT_FALSE(Checks->CheckGasEcuProductName());
  ASSERT_EQ(UI.Shown.size(), 1u);
  EXPECT_EQ(UI.Shown[0].Text, "Incorrect version of Gas ECU\n\n(Software: 1 | Firmware: 77)");
}

// Without the lock, no box appears. Once the gas ECU is locked, each call asks again: No posts
// nothing, and the following Yes posts ActDeviceUnlock, giving two boxes in all.
TEST_F(ConnectionChecksTest, ALockedGasEcuOffersTheUnlock) {
  ConnectGasEcu('K');
  Checks->CheckForUnlockDevice();
  EXPECT_TRUE(UI.Shown.empty());
  LockGasEcu();
  UI.Answers = {mrNo, mrYes};
  Checks->CheckForUnlockDevice();
  EXPECT_TRUE(Host.Calls.empty());
  Checks->CheckForUnlockDevice();
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"ActDeviceUnlock"});
  ASSERT_EQ(UI.Shown.size(), 2u);
  EXPECT_EQ(UI.Shown[0].Text,
            "Connected to a locked device.\n\nWould you like to unlock the device now?");
}

// With the configuration dialog closed, the box has Yes, No and Cancel; No opens the panel dialog
// and leaves the type unchanged. With the dialog already open, it has only OK and Cancel. The
// selected type stays as it was in every row.
TEST_F(ConnectionChecksTest, TheWrongPanelWarningOffersTheDetectedType) {
  struct TCase {
    int Selected;
    bool DialogOpen;
    TModalResult Answer;
    std::string Detected;
    bool PanelDialog;
  };
  const TCase cases[] = {
      {2, false, mrNo, "Lx7: round, RGB LEDs", true},
      {4, false, mrCancel, "Lx4: square, 4 LEDs/Lx5: round, 5 LEDs", false},
      {2, true, mrCancel, "Lx7: round, RGB LEDs", false},
  };
  ConnectGasEcu('K');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Selected);
    UI.Shown.clear();
    Host.Calls.clear();
    Host.PanelDialogOpen = c.DialogOpen;
    // The detected text expected for each selected type is the one ProposePanelType gives in the
    // DriverPanel table.
    Trel().UIStateTrel().Var(tvDriverPanelType).SetIntValue(c.Selected);
    UI.Answers = {c.Answer};
    Checks->ShowWrongPanelDialogWarning();
    ASSERT_EQ(UI.Shown.size(), 1u);
    const std::string options =
        c.DialogOpen ? "OK - Change to detected type\nCANCEL - No changes"
                     : "YES - Change to detected type and open configuration dialog\nNO - Open "
                       "driver panel configuration dialog\nCANCEL - No changes";
    EXPECT_EQ(UI.Shown[0].Text,
              "Selected driver panel type is different than connected\n\n"
              "  selected:     " +
                  DriverPanelTypeName(c.Selected) + "\n  detected:     " + c.Detected + "\n\n" +
                  options);
    EXPECT_EQ(UI.Shown[0].Buttons,
              c.DialogOpen ? TMsgDlgButtons::mbOKCancel : TMsgDlgButtons::mbYesNoCancel);
    EXPECT_EQ(Trel().UIStateTrel().Var(tvDriverPanelType).IntValue(), c.Selected);
    EXPECT_EQ(Host.Calls, c.PanelDialog ? std::vector<std::string>{"panel dialog"}
                                        : std::vector<std::string>{});
  }
}

// With auto-save off, Yes to changing the type brings a second box, the warranty warning. No there
// keeps type 2, but the panel dialog still opens.
TEST_F(ConnectionChecksTest, ChangingThePanelAsksTheWarrantyQuestionFirst) {
  ConnectGasEcu('K');
  Trel().UIStateTrel().Var(tvDriverPanelType).SetIntValue(2);
  Logic->SetAutoSaveChanges(false);
  UI.Answers = {mrYes, mrNo};
  Checks->ShowWrongPanelDialogWarning();
  ASSERT_EQ(UI.Shown.size(), 2u);
  EXPECT_EQ(UI.Shown[1].Text.rfind("Changing settings may invalidate warranty.", 0), 0u);
  EXPECT_EQ(Trel().UIStateTrel().Var(tvDriverPanelType).IntValue(), 2);
  // The dialog opens all the same: the fitter said Yes to the warning's box.
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"panel dialog"});
}

// CheckAdapterV1Connected is false until the first-generation adapter is compatible and present in
// the session. After that it returns true on each call while showing the box only once.
TEST_F(ConnectionChecksTest, AFirstGenerationAdapterIsToldEachTimeItAppears) {
  TModuleAdapterV1& v1 = Logic->Modules().ModuleAdapterV1();
  ConnectGasEcu('K');
  EXPECT_FALSE(Checks->CheckAdapterV1Connected());
  v1.SetModuleCompatible(true);
  ASSERT_TRUE(v1.ModuleCompatible());
  v1.SetPresentInSession(true);
  EXPECT_TRUE(Checks->CheckAdapterV1Connected());
  EXPECT_TRUE(Checks->CheckAdapterV1Connected());
  ASSERT_EQ(UI.Shown.size(), 1u);
  EXPECT_EQ(UI.Shown[0].Text,
            "Unsupported version of OBD Adapter.\n\nDisconnect this device or contact "
            "manufacturer for doing an upgrade.");
  EXPECT_EQ(UI.Shown[0].Caption, "Adapter OBD v1");
}

}  // namespace
}  // namespace trel::test
